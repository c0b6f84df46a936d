#!/bin/sh
# Makes the five TrueType files of the program's text face (Barlow, OFL 1.1)
# from the WOFF2 files of the npm package @fontsource/barlow 5.3.0.
#
# The results are committed under resources/fonts/, so neither the build nor
# the program needs npm; this script is only needed to make them again.
# Needs: npm, /usr/bin/python3 with python3-fonttools and python3-brotli.
set -eu

version=5.3.0
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/resources/fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent "@fontsource/barlow@$version" >/dev/null
tar xzf "fontsource-barlow-$version.tgz"

mkdir -p "$out"
for pair in 300:Light 400:Regular 500:Medium 700:Bold 900:Black; do
    weight=${pair%%:*}
    name=${pair#*:}
    /usr/bin/python3 - "package/files/barlow-latin-$weight-normal.woff2" "$out/Barlow-$name.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], recalcTimestamp=False)  # same bytes on every run
font.flavor = None
font.save(sys.argv[2])
PY
    echo "made $out/Barlow-$name.ttf"
done
cp package/LICENSE "$out/Barlow-OFL.txt"
