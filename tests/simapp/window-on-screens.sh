#!/usr/bin/env bash
# The real window on a screen of the given size, with or without a window
# manager: its own X server (Xvfb), openbox when asked, and the program against
# the simulated pedal in its window-check mode. The program checks the window's
# place, size and controls from inside; this script plays the user and the
# window manager: it asks the window to shrink (xdotool), reads the size it got
# (xwininfo) and takes a screenshot of the screen at the start and shrunk.
# A screen named WIDTHxHEIGHT-topN has a desktop panel N px high along its top
# (a dock window reserving the strip, as a desktop's panel does); the window's
# frame must open below it. The program shows its dialogs and boxes in turn
# and, on 1024x768, leaves a screenshot of each in SCREENSHOT_DIR.
#
# A plain 1366x768 screen is cut to 800 x 600 at the end (screen-size), and the
# window must follow it into the new work area; a 1280x800 screen gets a 168 px
# panel along its bottom after the start, which the window must leave (under
# openbox first one along its top over the title bar alone, which the frame must leave).
#
#   window-on-screens.sh DaRidoraSim WIDTHxHEIGHT[-topN] none|openbox SCREENSHOT_DIR [desktop-panel] [screen-size]
set -uo pipefail

sim=$1 screen=$2 wm=$3 shots=$4 panel_tool=${5:-} screen_tool=${6:-}
name="window-$screen-$wm"
size=${screen%%-*}
panel=0
[[ $screen == *-top* ]] && panel=${screen##*-top}
smallest_width=800 smallest_height=480   # WindowPlacement's smallest content
work=$(mktemp -d)
pids=()
mkdir -p "$shots"

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $name: $*"
    [[ -f $work/sim.log ]] && sed 's/^/  | /' "$work/sim.log"
    exit 1
}

# A pause of 50 ms without starting a process: a read that times out on a
# pipe nobody writes to. The waits below look 20 times a second for their
# event; a sleep and a grep each time were a third of the test's processor
# time, taken from the program under test on a busy machine.
mkfifo "$work/tick"
exec 8<>"$work/tick"
pause() { read -r -t 0.05 -u 8 _; true; }

# the program's output so far, in $log (read by the shell itself)
read_log() {
    log=""
    [[ -f $work/sim.log ]] && { IFS= read -r -d '' log < "$work/sim.log" || true; }
}

# until COMMAND succeeds, at most LIMIT seconds: a condition, not a guess of how long it takes
wait_for() {
    local what=$1 limit=$2
    shift 2
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || fail "no $what within $limit s"
        pause
    done
}

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "X server" 120 test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"

# The panel goes up before any manager: mapped by the server itself, it shows
# at once however busy the machine; a manager started afterwards takes the
# windows already on the screen, the panel among them, and publishes the work
# area below it (the event waited for).
if ((panel > 0)); then
    [[ -x $panel_tool ]] || fail "no desktop-panel program to draw the panel with"
    "$panel_tool" "$panel" >"$work/panel.log" 2>&1 &
    pids+=($!)
    wait_for "desktop panel" 120 grep -q "panel ready" "$work/panel.log"
fi

if [[ $wm == openbox ]]; then
    # a manager that ended before it took the screen (a loaded machine) is started again
    openbox_up() {
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        if ! kill -0 "$wm_pid" 2>/dev/null; then
            openbox >>"$work/openbox.log" 2>&1 &
            wm_pid=$!
            pids+=("$wm_pid")
        fi
        return 1
    }
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    wait_for "window manager" 120 openbox_up
    if ((panel > 0)); then
        wait_for "work area below the panel" 120 bash -c "xprop -root _NET_WORKAREA | grep -q '= 0, $panel,'"
    fi
fi

# against the simulated pedal: the settings dialogs read from it; a home of its
# own (the library's dialogs write a preset there), apart from runs beside it
mkdir -p "$work/home"
# a screenshot of every dialog on the two smallest screens (each costs a read of the whole screen)
[[ $size == 1024x768 || $size == 1024x600 ]] && touch "$work/screenshots"
# the helper programs as this script was given them (the check changes the screen and maps a panel itself)
[[ -n $panel_tool ]] && export WINDOW_CHECK_DESKTOP_PANEL=$(realpath "$panel_tool")
[[ -n $screen_tool ]] && export WINDOW_CHECK_SCREEN_SIZE=$(realpath "$screen_tool")
HOME="$work/home" "$sim" --window-check "$work" >"$work/sim.log" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
said() {
    local log
    read_log
    [[ $log == *"window-check: $1"* ]] || ! kill -0 "$sim_pid" 2>/dev/null
}

# limits far above what the steps take on a loaded 2-core machine: each waits for its event.
# The dialogs go one after the other before "ready": the limit counts from the last step's line.
steps_seen=-1 step_limit_end=0 window_check="window-check:"
progressing() {
    said ready && return 0
    local log rest n
    read_log
    # the lines said so far: each holds "window-check:" once
    rest=${log//"$window_check"/}
    n=$(( (${#log} - ${#rest}) / ${#window_check} ))
    if ((n != steps_seen)); then
        steps_seen=$n
        step_limit_end=$((SECONDS + 300))
    fi
    ((SECONDS < step_limit_end)) || fail "no step of the window check ended within 300 s (after line $n)"
    return 1
}
wait_for "window at its start with its dialogs" 100000 progressing
kill -0 "$sim_pid" 2>/dev/null || fail "the program ended before its window stood"
import -window root "$shots/$name-start.png"

win=$(xdotool search --name '^DA Ridora 1\.5\.3$' | head -1)
[[ -n $win ]] || fail "no window named DA Ridora 1.5.3"
# seen from outside: the frame (the window itself without a manager) clear of the panel and on the screen
read -r fx fy fw fh < <(xwininfo -frame -id "$win" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
echo "$name: the window's frame is at $fx $fy, $fw x $fh"
screen_height=${size##*x}
if ((fy < panel || fy + fh > screen_height)); then
    fail "the window's frame $fx $fy $fw x $fh is not inside the work area below the $panel px panel"
fi
# the program has said TEXT at least N times
said_times() {
    local log rest line="window-check: $1"
    read_log
    rest=${log//"$line"/}
    (( (${#log} - ${#rest}) / ${#line} >= $2 )) || ! kill -0 "$sim_pid" 2>/dev/null
}

# A panel mapped while the program runs (HEIGHT top|bottom; the Nth): the
# window leaves the strip it reserves, as it would open clear of it.
panel_after_start() {
    local height=$1 edge=$2 nth=$3
    [[ -x $panel_tool ]] || fail "no desktop-panel program to draw the panel with"
    touch "$work/panel-coming"
    wait_for "check waiting for the $edge panel" 300 said_times "waiting for a panel" "$nth"
    "$panel_tool" "$height" "$edge" >"$work/$edge-panel.log" 2>&1 &
    pids+=($!)
    wait_for "$edge panel" 120 grep -q "panel ready" "$work/$edge-panel.log"
    wait_for "window clear of the $edge panel" 300 said_times "followed the screen" "$nth"
}

# Under a manager, first a panel along the top of a 1280 x 800 screen that
# comes over the title bar alone, its strip ending above the content: the
# frame must leave it as the content would (a window that heeded its content
# only would stay under the panel).
panels=0
if [[ $screen == 1280x800 && $wm == openbox ]]; then
    content_y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y:/ { print $4 }')
    ((content_y > 10)) || fail "no room for a panel above the content at $content_y"
    panel_after_start $((content_y - 5)) top $((++panels))
    import -window root "$shots/$name-top-panel-added.png"
fi
# A 168 px panel mapped along the bottom of a 1280 x 800 screen while the
# program runs, with or without a manager.
if [[ $screen == 1280x800 ]]; then
    panel_after_start 168 bottom $((++panels))
    kill -0 "$sim_pid" 2>/dev/null || fail "the program ended after the panel came"
    import -window root "$shots/$name-panel-added.png"
fi

# under a manager: as small as it lets the window be; without one nothing holds
# the window's size but the program, so ask for about its smallest size
if [[ $wm == openbox ]]; then xdotool windowsize "$win" 100 100; else xdotool windowsize "$win" 810 510; fi
wait_for "shrunk window" 300 said shrunk
kill -0 "$sim_pid" 2>/dev/null || fail "the program ended while shrinking"
read -r width height < <(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
echo "$name: asked to shrink, the window is $width x $height"
if [[ $wm == openbox ]] && ((width < smallest_width || height < smallest_height)); then
    fail "the window manager let the window shrink to $width x $height, below $smallest_width x $smallest_height"
fi
import -window root "$shots/$name-shrunk.png"

# A screen of 1366 x 768 is cut to 800 x 600 while the program runs (a
# monitor unplugged): the window moves into the new work area as it would open there.
if [[ $screen == 1366x768 ]]; then
    [[ -x $screen_tool ]] || fail "no screen-size program to change the screen with"
    "$screen_tool" 800x600 >"$work/screen-size.log" 2>&1 || fail "the screen did not change: $(cat "$work/screen-size.log")"
    touch "$work/screen-changed"
    wait_for "window on the changed screen" 300 said "followed the screen"
    kill -0 "$sim_pid" 2>/dev/null || fail "the program ended after the screen changed"
    import -window root "$shots/$name-screen-changed.png"
fi

touch "$work/stop"
# the program's end itself; CTest's limit stands above it
wait "$sim_pid"
status=$?
for shot in "$work"/dialog-*.png; do
    [[ -f $shot ]] && mv "$shot" "$shots/$name-$(basename "$shot")"
done
grep -q "FAIL" "$work/sim.log" && fail "the window's checks failed"
grep -qE "killing thread by force|Leaked objects detected|JUCE Assertion failure|ERROR: AddressSanitizer|runtime error" "$work/sim.log" \
    && fail "the program reported an error"
((status == 0)) || fail "the program ended with $status"
grep "window-check:" "$work/sim.log"
echo "$name: passed"
