#!/usr/bin/env bash
# What the idle program costs: CPU share and wake-ups a second, read from /proc.
#
#   scripts/idle-measure.sh [program [seconds [settle]]]
#   scripts/idle-measure.sh --timeline [--pedal] [--openbox] [--runs N] [--windows N] program [program ...]
#
# The timeline mode prints, for each run of each program, when its window
# showed (ms from the start) and the wake-ups a second of all its threads in
# consecutive 5 s windows from the start; the programs take turns run after
# run (A B A B ...), each under a virtual X server of its own and no window
# manager (with --openbox: openbox), so that two builds are compared side by
# side on the same machine.
# Then the mean of each window over the runs, per program. The programs are
# DaRidoraSim builds: run with --no-pedal, or with --pedal connected to the
# simulated pedal. Defaults: 5 runs, 6 windows (30 s).
#
# Starts the program (default: the Release DaRidoraSim without a pedal, else the
# Release program itself) under a virtual X server, leaves it alone for `settle`
# seconds (default 5), then counts over `seconds` (default 5) the CPU time
# (schedstat: nanoseconds on the CPU, finer than utime + stime's clock ticks)
# and the context switches (voluntary + involuntary) of all its threads.
# Prints the totals and each thread's share.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# all threads' context switches (voluntary + involuntary) of a process
switchesOf()
{
    local total=0 task n
    for task in /proc/"$1"/task/*; do
        n="$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null)" || continue
        total=$((total + ${n:-0}))
    done
    echo "$total"
}

# one run of a program under its own X server: "shown-ms rate rate ..."
timelineRun()
{
    local program="$1" pedal="$2" windows="$3"
    if [ "${IDLE_TIMELINE_INNER:-}" != 1 ]; then
        IDLE_TIMELINE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" --timeline-run "$program" "$pedal" "$windows"
        return
    fi
    local home args=() pid start shown="" w next now before after wm_pid=""
    home="$(mktemp -d)"
    if [ "${IDLE_WM:-none}" = openbox ]; then
        openbox >/dev/null 2>&1 &
        wm_pid=$!
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
    fi
    [ "$pedal" = 1 ] || args+=(--no-pedal)
    start=$(date +%s%N)
    HOME="$home" "$program" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    local rates=() last=0
    for ((w = 1; w <= windows; ++w)); do
        next=$((start + w * 5000000000))
        while now=$(date +%s%N); (( now < next )); do
            if [ -z "$shown" ]; then
                # the window by its title (not a hidden box's class), once it is viewable
                local id
                for id in $(xwininfo -root -tree 2>/dev/null | awk '/ "DA Ridora 1\.5\.3": \(/ { print $1 }'); do
                    if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
                        shown=$(( ($(date +%s%N) - start) / 1000000 ))
                        break
                    fi
                done
                [ -n "$shown" ] && continue
                sleep 0.05
            else
                sleep "$(bc -l <<< "($next - $now) / 1000000000")"
            fi
        done
        kill -0 "$pid" 2>/dev/null || { echo "the program ended early" >&2; rm -rf "$home"; return 1; }
        after=$(switchesOf "$pid")
        rates+=("$(bc -l <<< "($after - $last) / 5" | xargs printf "%.0f")")
        last=$after
    done
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null || true; }
    rm -rf "$home"
    echo "${shown:-none} ${rates[*]}"
}

if [ "${1:-}" = "--timeline-run" ]; then
    timelineRun "$2" "$3" "$4"
    exit
fi

if [ "${1:-}" = "--timeline" ]; then
    shift
    pedal=0 runs=5 windows=6 programs=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --pedal) pedal=1 ;;
            --runs) runs="$2"; shift ;;
            --windows) windows="$2"; shift ;;
            --openbox) export IDLE_WM=openbox ;;
            *) programs+=("$1") ;;
        esac
        shift
    done
    [ ${#programs[@]} -gt 0 ] || { echo "which programs?" >&2; exit 2; }
    for p in "${programs[@]}"; do [ -x "$p" ] || { echo "no program at $p" >&2; exit 1; }; done
    echo "wake-ups a second in 5 s windows from the start ($([ "$pedal" = 1 ] && echo "simulated pedal" || echo "no pedal"), $([ "${IDLE_WM:-none}" = openbox ] && echo "openbox" || echo "no window manager"))"
    results="$(mktemp)"
    for ((run = 1; run <= runs; ++run)); do
        for i in "${!programs[@]}"; do
            line="$(timelineRun "${programs[$i]}" "$pedal" "$windows")" || continue
            echo "$i $line" >> "$results"
            printf "run %d  %-60s window shown at %6s ms:" "$run" "${programs[$i]}" "${line%% *}"
            printf " %5s" ${line#* }
            echo
        done
    done
    for i in "${!programs[@]}"; do
        printf "mean    %-60s                         :" "${programs[$i]}"
        awk -v p="$i" '$1 == p { n++; for (k = 3; k <= NF; ++k) s[k] += $k; m = NF } END { for (k = 3; k <= m; ++k) printf " %5.0f", s[k] / n; print "" }' "$results"
    done
    rm -f "$results"
    exit
fi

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
