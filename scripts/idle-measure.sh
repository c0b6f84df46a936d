#!/usr/bin/env bash
# What the idle program costs: CPU share and wake-ups a second, read from /proc.
#
#   scripts/idle-measure.sh [program [seconds [settle]]]
#
# Starts the program (default: the Release DaRidoraSim without a pedal, else the
# Release program itself) under a virtual X server, leaves it alone for `settle`
# seconds (default 5), then counts over `seconds` (default 5) the CPU time
# (schedstat: nanoseconds on the CPU, finer than utime + stime's clock ticks)
# and the context switches (voluntary + involuntary) of all its threads.
# Prints the totals and each thread's share.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

program="${1:-}"
seconds="${2:-5}"
settle="${3:-5}"
if [ -z "$program" ]; then
    if [ -x "$root/build/release/tests/DaRidoraSim" ]; then
        program="$root/build/release/tests/DaRidoraSim --no-pedal"
    else
        program="$root/build/release/DaRidora_artefacts/Release/DA Ridora"
    fi
fi
[ -x "${program% --no-pedal}" ] || { echo "no program at $program: build the Release configuration first" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] || [ "${IDLE_MEASURE_INNER:-}" != 1 ]; then
    export IDLE_MEASURE_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" "$program" "$seconds" "$settle"
fi

home="$(mktemp -d)"
if [ "${program% --no-pedal}" != "$program" ]; then
    HOME="$home" "${program% --no-pedal}" --no-pedal >/dev/null 2>&1 &
else
    HOME="$home" "$program" >/dev/null 2>&1 &
fi
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT

sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }

# per thread: "tid name cpu-nanoseconds switches"
snapshot()
{
    for task in /proc/"$pid"/task/*; do
        local tid stat name cpu switches
        tid="${task##*/}"
        stat="$(cat "$task/stat" 2>/dev/null)" || continue
        name="$(sed -e 's/^[0-9]* (//' -e 's/) .*//' <<< "$stat" | tr ' ' '_')"
        cpu="$(awk '{ print $1 }' "$task/schedstat" 2>/dev/null)"
        switches="$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }' "$task/status" 2>/dev/null)"
        echo "$tid $name $cpu $switches"
    done
}

before="$(snapshot)"
start="$(date +%s.%N)"
sleep "$seconds"
after="$(snapshot)"
end="$(date +%s.%N)"

awk -v span="$(echo "$end - $start" | bc -l)" '
    NR == FNR { cpu[$1] = $3; sw[$1] = $4; next }
    {
        dc = $3 - ((($1) in cpu) ? cpu[$1] : 0); ds = $4 - ((($1) in sw) ? sw[$1] : 0)
        totalCpu += dc; totalSw += ds
        if (ds > 0 || dc > 0) printf "  thread %-8s %-16s %8.1f wake-ups/s %7.3f%% CPU\n", $1, $2, ds / span, 100 * dc / 1e9 / span
    }
    END {
        printf "idle over %.1f s: %.3f%% CPU, %.1f wake-ups/s\n", span, 100 * totalCpu / 1e9 / span, totalSw / span
    }' <(echo "$before") <(echo "$after")
