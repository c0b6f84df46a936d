#!/usr/bin/env bash
# The Release program with no pedal attached: time from launch to its window
# mapped, resident memory once it settled, then idle CPU and wake-ups a second
# (through scripts/idle-measure.sh).
#
#   scripts/measure-release.sh [runs]
#
# Build first: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRIDORA_TESTS=OFF
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/release/DaRidora_artefacts/Release/DA Ridora"
title="DA Ridora 1.5.3"
runs="${1:-5}"
[ -x "$program" ] || { echo "no program at $program: build the Release configuration first" >&2; exit 1; }

if [ "${MEASURE_RELEASE_INNER:-}" != 1 ]; then
    export MEASURE_RELEASE_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" "$@"
fi

launch=()
for ((run = 1; run <= runs; ++run)); do
    home="$(mktemp -d)"
    start=$(date +%s%N)
    HOME="$home" "$program" >/dev/null 2>&1 &
    pid=$!
    # the window by its title in the tree (the title is not in WM_NAME), then its map state
    mappedWindow()
    {
        local id
        id="$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\":" '$2 == "\"DA" && index($0, t) { print $1; exit }')"
        [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"
    }
    until mappedWindow; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
        (( ($(date +%s%N) - start) / 1000000 < 10000 )) || { echo "no window within 10 s" >&2; kill "$pid"; exit 1; }
        sleep 0.002
    done
    mapped=$(( ($(date +%s%N) - start) / 1000 ))
    launch+=("$mapped")
    sleep 3
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status)
    printf "run %d: window mapped after %.1f ms, resident %.1f MB\n" "$run" "$(bc -l <<< "$mapped / 1000")" "$(bc -l <<< "$rss / 1024")"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -rf "$home"
done
median=$(printf "%s\n" "${launch[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf "launch to window mapped, median of %d: %.1f ms\n" "$runs" "$(bc -l <<< "$median / 1000")"

# the idle figures of the same program, under this X server
IDLE_MEASURE_INNER=1 bash "$root/scripts/idle-measure.sh" "$program" 5 5
