#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIDORA_TESTS=OFF -DRIDORA_BENCH=OFF
cmake --build "$build" --target DaRidora

exec "$build/DaRidora_artefacts/Release/DA Ridora" "$@"
