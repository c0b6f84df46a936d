#!/usr/bin/env bash
# Builds and runs every fuzz target for a bounded time (libFuzzer, clang).
#   tests/fuzz/fuzz_<name>.cpp      the target (LLVMFuzzerTestOneInput)
#   tests/fuzz/fuzz_<name>.sources  the program's sources it needs, one path
#                                   per line, relative to the repository
#   tests/fuzz/fuzz_<name>.seconds  optional: the run's length for this target
# FUZZ_SECONDS (default 15) bounds each other target's run.
# Each target builds and runs in one process; FUZZ_JOBS (default: the cores)
# of them at once. Each target's output is shown whole when it ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
default_seconds="${FUZZ_SECONDS:-15}"
parallel="${FUZZ_JOBS:-$(nproc)}"
cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$cxx" ]; then echo "fuzz: no clang++ found" >&2; exit 1; fi
# the LLVM linker where it is installed, as the CMake builds take it
linker=()
if command -v ld.lld >/dev/null 2>&1; then linker=(-fuse-ld=lld); fi
mkdir -p "$out"

# builds and runs one target; its output goes to $out/<name>.log
fuzz_one() {
    local target="$1" name sources=() list seconds corpus seeds dirs
    name="$(basename "$target" .cpp)"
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
    "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined "${linker[@]}" \
        -I"$root/src" -I"$root/tests" "$target" "${sources[@]}" -o "$out/$name" || return 1
    corpus="$out/$name.corpus"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/${name}.seeds"
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    "$out/$name" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}"
}

shopt -s nullglob
declare -A running=()   # pid -> target name
failed=()
# waits for one target to end, shows its output and notes a failure
finish_one() {
    local pid status=0 name
    wait -n -p pid "${!running[@]}" || status=$?
    name="${running[$pid]}"
    unset "running[$pid]"
    cat "$out/$name.log"
    if [ "$status" -ne 0 ]; then
        echo "== Fuzz $name FAILED (exit $status)"
        failed+=("$name")
    fi
}
for target in "$root"/tests/fuzz/fuzz_*.cpp; do
    name="$(basename "$target" .cpp)"
    while [ "${#running[@]}" -ge "$parallel" ]; do finish_one; done
    fuzz_one "$target" > "$out/$name.log" 2>&1 &
    running[$!]="$name"
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done
if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
