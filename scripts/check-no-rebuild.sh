#!/usr/bin/env bash
# Configures a built Ninja build folder again, as each start of scripts/try.sh
# and scripts/run.sh does, builds the target and checks that nothing was
# rebuilt: a start with nothing changed builds nothing. Prints what was
# rebuilt, and why, when something was.
#
#   check-no-rebuild.sh BUILD_DIR [TARGET]      (TARGET: DaRidoraSim)
set -euo pipefail
build=$1 target=${2:-DaRidoraSim}
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[[ -n $source_dir ]] || { echo "FAIL: $build is no configured build folder"; exit 1; }
cmake -S "$source_dir" -B "$build" >/dev/null
# a real build (a dry run cannot tell: the check of the source globs always
# runs, and only running it shows that nothing changed), with ninja's reasons
done_steps=$(cmake --build "$build" --target "$target" -- -d explain 2>&1)
if ! grep -q "no work to do" <<<"$done_steps"; then
    echo "FAIL: configured again with nothing changed, $target was rebuilt:"
    grep -E "^ninja explain:|^\[" <<<"$done_steps" | grep -v "VerifyGlobs\|verify_globs\|globbed" | head -40
    exit 1
fi
echo "configured again with nothing changed: $target had nothing to rebuild"
