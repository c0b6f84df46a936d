#!/usr/bin/env bash
# Tries the program without a pedal: installs what is missing, builds the
# program against a simulated pedal (DaRidoraSim, a test-only build that is
# never installed; Release, in build/release beside scripts/run.sh's build)
# and starts it. Every argument goes to DaRidoraSim:
#
#   (none)                    a pedal in application mode, firmware 1.6.2
#   --no-pedal                no pedal attached
#   --bootloader              the pedal waits in its bootloader (the firmware update page)
#   --firmware 1.2.9          the pedal's firmware version (below 1.3.0 the program asks
#                             for a firmware update at once)
#   --firmware-package DIR    writes a firmware package for the simulated pedal,
#                             DIR/QZ_firmware_v1.6.2.fdt, to choose with "I have the update file ready."
#   --close-after MS          after MS ms: prints the window's size, closes every
#                             dialog and presses the window's close button
#   --edit-script MS          after MS ms: knobs turned on the pedal, then in the editor
#   --scripted-run [--screenshots DIR]
#                             every workflow in the real window, each checked (works in
#                             $HOME/scripted-run, made afresh)
#
# The simulated pedal lives in the program's memory: what is written to it is
# gone when the program ends. The program's files are the real ones (the
# library, backups and remembered author under the documents folder).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -e '$d' -e 's/^# \{0,1\}//'
    exit 0
fi

bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIDORA_TESTS=ON -DRIDORA_BENCH=OFF
cmake --build "$build" --target DaRidoraSim

exec "$build/tests/DaRidoraSim" "$@"
