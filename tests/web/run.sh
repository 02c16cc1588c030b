#!/usr/bin/env bash
# The web build's tests, after scripts/web has built it: a seeded match of the headless game
# under node with the soak checks after every frame, then the phone page in headless chromium
# (tests/web/page-test.mjs). Screenshots and figures land in build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
out=build/web-test
rm -rf "$out"
mkdir -p "$out"

echo "web test: the headless game under node, seed 7, with the soak checks"
node --no-experimental-fetch build/web-cmake/tools/whirl_soak.js 2 7

echo "web test: the page in headless chromium, portrait and landscape, touch driven"
node --experimental-websocket tests/web/page-test.mjs build/web "$out"

# Figures for the notes: the download, gzipped, and the time from navigation to the menu.
{
  for f in whirl.wasm whirl.js whirl.data; do
    printf '%s %d %d\n' "$f" "$(stat -c %s "build/web/$f")" "$(gzip -9 <"build/web/$f" | wc -c)"
  done
} | awk -v menu="$(sed -n 's/.*"menuMs": *\([0-9]*\).*/\1/p' "$out/figures.json")" '
  { printf "web figures: %-10s %7.0f KB, %6.0f KB gzipped\n", $1, $2 / 1024, $3 / 1024; total += $3 }
  END { printf "web figures: download %.2f MB gzipped (goal 1.50 or less); menu %s ms after navigation (headless chromium, loopback)\n", total / 1048576, menu }' |
  tee "$out/figures.txt"
