#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#  1. Release build: the program and the benchmarks; the benchmarks run once.
#  2. Debug build with AddressSanitizer and UBSan: every GoogleTest executable,
#     run by CTest under a virtual X server.
#  3. Debug build with ThreadSanitizer (a build folder of its own): the link and
#     application tests, the ones whose code runs on several threads.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

jobs="$(nproc)"
# each stage says when it began, in seconds from here
SECONDS=0
stage() { echo "== $1 (at ${SECONDS} s)"; }
# In CI (a fresh clone, thrown away after) a build folder goes once its stage
# is done: the three builds together take about 7 GB of disk.
done_with() { if [ -n "${CI:-}" ]; then rm -rf "$1"; fi; }
# a fresh build: each target's sources compiled in batches (see RIDORA_UNITY)
batches="-DRIDORA_UNITY=ON"
# the sanitizer builds: line tables only, all their reports need (full debug information costs a quarter of the compile)
lines="-DCMAKE_CXX_FLAGS_DEBUG=-g1"
# ... and the framework's modules optimised (still instrumented; see
# RIDORA_FRAMEWORK_FLAGS): much of a test's own work is in the framework's
# strings, fonts and drawing, which then run two to three times faster, for
# about 40 s more of compiling (processor time)
framework="-DRIDORA_FRAMEWORK_FLAGS=-O1"

release="$root/build/release"
stage "Build (Release)"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIDORA_TESTS=OFF -DRIDORA_BENCH=ON "$batches"
cmake --build "$release" -j "$jobs"
stage "Benchmarks (Release)"
# under a virtual X server: the whole-window benchmarks build the main component
if [ -x "$release/tests/ridora_bench" ]; then
    xvfb-run -a -s "-screen 0 1280x800x24" "$release/tests/ridora_bench" --benchmark_min_time=0.05
fi
done_with "$release"

checks="$root/build/asan"
stage "Build (Debug, AddressSanitizer + UBSan)"
cmake -S "$root" -B "$checks" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRIDORA_TESTS=ON -DRIDORA_BENCH=OFF -DRIDORA_SANITIZE=ON "$batches" "$lines" "$framework"
cmake --build "$checks" -j "$jobs"

# A freed block waits in quarantine until 32 MB more were freed (256 MB by
# default), and a report shows 8 frames of where a block was allocated and
# freed (30): with the defaults each test process kept touching fresh memory,
# and about a third of the tests' processor time went in page faults and in
# unwinding the stack at every allocation.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:quarantine_size_mb=32:malloc_context_size=8"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
stage "Tests (Debug, AddressSanitizer + UBSan, under Xvfb)"
cd "$checks"
# three test processes a core: many of them spend their time waiting for the simulated pedal or a timer
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$((jobs * 3))"
cd "$root"
done_with "$checks"

stage "Build (Debug, ThreadSanitizer): link and application tests"
races="$root/build/tsan"
# Everything optimised a little (-O1, as ThreadSanitizer's own documentation
# advises; still a Debug build, its assertions on): unoptimised, every local
# variable is a memory access it checks and every small function a call it
# records, and the tests took about 560 s of processor time instead of 335,
# for about 70 s more of compiling.
cmake -S "$root" -B "$races" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRIDORA_TESTS=ON -DRIDORA_BENCH=OFF -DRIDORA_TSAN=ON "$batches" \
    "$lines -O1" "$framework"
cmake --build "$races" -j "$jobs" --target test_link test_app
stage "Data races (Debug, ThreadSanitizer): link and application tests, under Xvfb"
cd "$races"
# ThreadSanitizer reports races between threads: the suites below run on one
# thread alone (no thread of their own, no worker pool, no link or HID reader,
# no download, no simulated pedal) and so cannot give a report. They run under
# AddressSanitizer above. A suite that starts any thread does not belong here.
one_thread=(
    link.BackupFile link.BackupFileWrite   # the .bkp format and its file write
    link.FactoryPresetImage                # the built-in bank's bytes
    link.FirmwarePackage                   # the package parser over bytes
    link.HeldEdits                         # the held edits without HID
    link.OwedReplies link.OwedRepliesWalk  # the owed replies against a plain model, no HID
    app.LogLine                            # a log line's text
    app.MainLayout                         # the window's rectangles, computed
    app.PromptBase                         # a prompt panel's text
    app.StatusTimer                        # the timer's states, ticked by the test
    app.UpdatePanel                        # the update panel drawn, a package file read
    app.WindowContent app.WindowContentWheel app.WindowPlacement   # the window's place and its scrolling holder
)
# one CTest entry a suite, as above; only the two programs built here
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" xvfb-run -a -s "-screen 0 1280x800x24" \
    ctest --output-on-failure -j "$((jobs * 3))" -R '^(link|app)\.' -E "^($(IFS='|'; echo "${one_thread[*]}"))\$"
cd "$root"
done_with "$races"

stage "Fuzz targets (libFuzzer, bounded time)"
bash "$root/scripts/fuzz.sh"
stage "Done"
