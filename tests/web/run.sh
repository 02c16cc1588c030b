#!/usr/bin/env bash
# The web build's tests, after scripts/web has built it: a seeded match of the headless game
# under node with the soak checks after every frame, then the phone page in headless chromium
# (tests/web/page-test.mjs), three seeded matches played in the page in chromium with their event
# logs compared byte for byte with the native ones (tests/web/same-match.sh), three replays played
# natively and under node and compared the same way (tests/web/same-replay.sh), and the download
# checked against its 1.0 MB budget. Screenshots and figures land in build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
. scripts/lib/phase.sh
out=build/web-test
rm -rf "$out"
mkdir -p "$out"

# The download a phone makes on its first visit, compressed with brotli as the page's server
# sends it (gzip beside it, for hosts that only have that): checked against its budget after
# the plays (a build over it still gets played, so both are known).
budget=1048576  # 1.0 MB
: >"$out/sizes.txt"
for f in whirl.wasm whirl.js whirl.data; do
  printf '%s %d %d %d\n' "$f" "$(stat -c %s "build/web/$f")" "$(gzip -9 <"build/web/$f" | wc -c)" "$(brotli -q 11 -c "build/web/$f" | wc -c)" >>"$out/sizes.txt"
done
download=$(awk '{ total += $4 } END { print total }' "$out/sizes.txt")

echo "web test: the headless game under node, seed 7, with the soak checks"
phase "node test" node --no-experimental-fetch build/web-cmake/tools/whirl_soak.js 2 7

# The browser's simulation beside the native one (-O3 release build): the same seeded soak
# matches, simulated frames per real second, the best of three runs each, taken in turn (native,
# wasm, native, ...) so that a machine busy with something else weighs on both alike. No warm-up
# is needed: V8 has the hot functions out of its baseline compiler (Liftoff) within the first
# match, and node --no-liftoff times the same 20 matches within a few percent.
echo "web test: the simulation in wasm (node) beside native, 20 matches from seed 1"
CMAKE_BUILD_PARALLEL_LEVEL="${WHIRL_JOBS:-4}" scripts/build release whirl_soak >/dev/null
fps() {
  local line
  line="$("$@" 20 1 | sed -n 1p)"
  awk '{ for (i = 1; i <= NF; i++) { if ($(i+1) == "frames") f = $i; if ($(i+1) == "s" && $(i+2) == "real") s = $i } } END { printf "%.0f", f / s }' <<<"$line"
}
native_fps=0 wasm_fps=0
for _ in 1 2 3; do
  f="$(fps build/release/tools/whirl_soak)"; [ "$f" -gt "$native_fps" ] && native_fps=$f
  f="$(fps node --no-experimental-fetch build/web-cmake/tools/whirl_soak.js)"; [ "$f" -gt "$wasm_fps" ] && wasm_fps=$f
done
awk -v n="$native_fps" -v w="$wasm_fps" 'BEGIN { printf "web figures: simulation %d frames/s native, %d in wasm under node: the browser is %.2fx slower (goal 1.30 or less)\n", n, w, n / w }' |
  tee "$out/speed.txt"

echo "web test: the page in headless chromium, portrait and landscape, touch driven"
page_failed=0
phase "browser test" node --experimental-websocket tests/web/page-test.mjs build/web "$out" || page_failed=1

echo "web test: three seeds played natively, under node and in chromium, their event logs compared"
scripts/build dev whirl_soak whirl >/dev/null
phase "same matches in chromium" tests/web/same-match.sh --chromium 3 1 1
echo "web test: three kept matches replayed natively and under node, their event logs compared"
phase "same replays under node" tests/web/same-replay.sh

# Figures for the notes: the download, the time from navigation to the menu, and the frame
# during play (the game's step alone, and the whole frame under software WebGL).
figure() { /usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1]))
for k in sys.argv[2].split("."): d = d.get(k, {}) if isinstance(d, dict) else {}
print(d if d != {} else "?")' "$out/figures.json" "$1"; }
awk -v budget="$budget" -v menu="$(figure menuMs)" '
  { printf "web figures: %-10s %7.0f KB, %6.0f KB gzipped, %6.0f KB brotli\n", $1, $2 / 1024, $3 / 1024, $4 / 1024; total += $4; gz += $3 }
  END { printf "web figures: download %.2f MB with brotli, %.2f MB gzipped (goal %.2f or less); menu %s ms after navigation (headless chromium, loopback)\n",
               total / 1048576, gz / 1048576, budget / 1048576, menu }' "$out/sizes.txt" | tee "$out/figures.txt"
for view in portrait landscape; do
  echo "web figures: $view match: the game's step $(figure $view.stepMs) ms a frame, the whole frame $(figure $view.frameMs) ms ($(figure $view.frames) frames)"
  for rate in x1 x4 x1at60 x4at60; do
    echo "web figures: $view autopilot match, CPU ${rate%at60}$([ "${rate#*at}" = 60 ] && echo ", paced as a 60 Hz phone"): main thread $(figure frame.$view.$rate.mainThreadMs) ms a frame" \
      "(simulation $(figure frame.$view.$rate.parts.simulation), building the frame $(figure frame.$view.$rate.parts.build)," \
      "WebGL calls $(figure frame.$view.$rate.parts.scene), UI $(figure frame.$view.$rate.parts.ui), input $(figure frame.$view.$rate.parts.input)," \
      "sound $(figure frame.$view.$rate.parts.sound), page script $(figure frame.$view.$rate.parts.page), the browser's own $(figure frame.$view.$rate.browserMs)," \
      "at most $(figure frame.$view.$rate.maxDraws) draw calls; a frame every $(figure frame.$view.$rate.frameMs) ms," \
      "$(figure frame.$view.$rate.gameMsPerFrame) ms of game time each)"
  done
done | tee -a "$out/figures.txt"
for visit in "first visit" "repeat visit" "repeat visit, compiled game cached"; do
  echo "web figures: phone-like network and 4x CPU, $visit: loading picture $(figure "visits.$visit.pictureMs") ms, menu $(figure "visits.$visit.menuMs") ms"
done | tee -a "$out/figures.txt"
cat "$out/speed.txt" >>"$out/figures.txt"

if [ "$page_failed" != 0 ]; then
  echo "web test: FAIL the page test failed (its lines above say where), on:" >&2
  [ -f "$out/failures.txt" ] && sed 's/^/web test:   /' "$out/failures.txt" >&2
  exit 1
fi
if [ "$download" -gt "$budget" ]; then
  awk -v d="$download" -v b="$budget" 'BEGIN { printf "web test: FAIL the download is %.2f MB with brotli (%d bytes), over its budget of %.2f MB (%d bytes); the figures above say which file grew\n", d / 1048576, d, b / 1048576, b }' >&2
  exit 1
fi
