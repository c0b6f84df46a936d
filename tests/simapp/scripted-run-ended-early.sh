#!/usr/bin/env bash
# A scripted run that ends before its last step fails, however well the steps
# before it went: the window's close is pressed a few seconds into the run.
#
#   scripted-run-ended-early.sh DaRidoraSim
program="$1"
out="$("$program" --scripted-run --close-after 3000 2>&1)"
code=$?
echo "$out"
echo "exit code $code"
[ "$code" -eq 1 ] && grep -q '^scripted run FAILED' <<< "$out"
