#!/usr/bin/env bash
# Builds and runs every fuzz target for a bounded time (libFuzzer, clang).
#   tests/fuzz/fuzz_<name>.cpp      the target (LLVMFuzzerTestOneInput)
#   tests/fuzz/fuzz_<name>.sources  the program's sources it needs, one path
#                                   per line, relative to the repository
#   tests/fuzz/fuzz_<name>.seconds  optional: the run's length for this target
# FUZZ_SECONDS (default 15) bounds each other target's run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
default_seconds="${FUZZ_SECONDS:-15}"
cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$cxx" ]; then echo "fuzz: no clang++ found" >&2; exit 1; fi
mkdir -p "$out"

shopt -s nullglob
for target in "$root"/tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$target" .cpp)"
    sources=()
    list="${target%.cpp}.sources"
    if [ -f "$list" ]; then
        while IFS= read -r line; do
            [ -n "$line" ] && [ "${line:0:1}" != "#" ] && sources+=("$root/$line")
        done < "$list"
    fi
    seconds="$default_seconds"
    if [ -z "${FUZZ_SECONDS:-}" ] && [ -f "${target%.cpp}.seconds" ]; then
        seconds="$(tr -dc 0-9 < "${target%.cpp}.seconds")"
    fi
    echo "== Fuzz $name (${seconds} s)"
    "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$root/src" -I"$root/tests" "$target" "${sources[@]}" -o "$out/$name"
    corpus="$out/$name.corpus"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/${name}.seeds"
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    "$out/$name" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}"
done
