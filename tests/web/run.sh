#!/usr/bin/env bash
# The web build's tests, after scripts/web has built it: a seeded match of the headless game
# under node with the soak checks after every frame, then the phone page in headless chromium
# (tests/web/page-test.mjs), three seeded matches played in the page in chromium with their event
# logs compared byte for byte with the native ones (tests/web/same-match.sh), and the download
# checked against its 1.5 MB budget. Screenshots and figures land in build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
. scripts/lib/phase.sh
out=build/web-test
rm -rf "$out"
mkdir -p "$out"

# The download a phone makes on its first visit, gzipped as web hosts send it: checked
# against its budget after the plays (a build over it still gets played, so both are known).
budget=1572864  # 1.5 MB
: >"$out/sizes.txt"
for f in whirl.wasm whirl.js whirl.data; do
  printf '%s %d %d\n' "$f" "$(stat -c %s "build/web/$f")" "$(gzip -9 <"build/web/$f" | wc -c)" >>"$out/sizes.txt"
done
download=$(awk '{ total += $3 } END { print total }' "$out/sizes.txt")

echo "web test: the headless game under node, seed 7, with the soak checks"
phase "node test" node --no-experimental-fetch build/web-cmake/tools/whirl_soak.js 2 7

echo "web test: the page in headless chromium, portrait and landscape, touch driven"
phase "browser test" node --experimental-websocket tests/web/page-test.mjs build/web "$out"

echo "web test: three seeds played natively, under node and in chromium, their event logs compared"
scripts/build dev whirl_soak >/dev/null
phase "same matches in chromium" tests/web/same-match.sh --chromium 3 1 1

# Figures for the notes: the download, the time from navigation to the menu, and the frame
# during play (the game's step alone, and the whole frame under software WebGL).
figure() { /usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1]))
for k in sys.argv[2].split("."): d = d.get(k, {}) if isinstance(d, dict) else {}
print(d if d != {} else "?")' "$out/figures.json" "$1"; }
awk -v budget="$budget" -v menu="$(figure menuMs)" '
  { printf "web figures: %-10s %7.0f KB, %6.0f KB gzipped\n", $1, $2 / 1024, $3 / 1024; total += $3 }
  END { printf "web figures: download %.2f MB gzipped (goal %.2f or less); menu %s ms after navigation (headless chromium, loopback)\n",
               total / 1048576, budget / 1048576, menu }' "$out/sizes.txt" | tee "$out/figures.txt"
for view in portrait landscape; do
  echo "web figures: $view match: the game's step $(figure $view.stepMs) ms a frame, the whole frame $(figure $view.frameMs) ms ($(figure $view.frames) frames)"
done | tee -a "$out/figures.txt"

if [ "$download" -gt "$budget" ]; then
  awk -v d="$download" -v b="$budget" 'BEGIN { printf "web test: FAIL the download is %.2f MB gzipped (%d bytes), over its budget of %.2f MB (%d bytes); the figures above say which file grew\n", d / 1048576, d, b / 1048576, b }' >&2
  exit 1
fi
