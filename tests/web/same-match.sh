#!/usr/bin/env bash
# Plays the same seeded matches natively and under node (the soak tool of both builds, with
# --events), and with --chromium in the page in headless chromium too (index.html?events=N), and
# compares their event logs byte for byte: prints, for each seed, "same" or the frame and line
# where a log parts from the native one. Exit status 0 only when every seed played the same match
# everywhere.
#   tests/web/same-match.sh [--chromium] [SEEDS [FIRST [MATCHES]]]   (default 20 seeds from 1, one match each)
# Needs build/dev (scripts/build dev) and build/web-cmake and build/web (scripts/web).
# WHIRL_JOBS=N plays N seeds at once (default 3). The logs land in build/same-match/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
chromium=0
[ "${1:-}" = --chromium ] && { chromium=1; shift; }
seeds=${1:-20}; first=${2:-1}; matches=${3:-1}
jobs=${WHIRL_JOBS:-3}
native=${WHIRL_NATIVE_SOAK:-build/dev/tools/whirl_soak}
web=${WHIRL_WEB_SOAK:-build/web-cmake/tools/whirl_soak.js}
out=build/same-match
rm -rf "$out"; mkdir -p "$out"
# Into files, not pipes: node leaves what a pipe has not taken yet unwritten when the program
# exits.
play() {  # seed
  "$native" --events "$matches" "$1" >"$out/native-$1.out" 2>&1 || true
  node --no-experimental-fetch "$web" --events "$matches" "$1" >"$out/node-$1.out" 2>&1 || true
}
export -f play; export native web out matches
all=$(seq "$first" $((first + seeds - 1)))
if [ $chromium = 1 ]; then
  # shellcheck disable=SC2086  # one seed a word
  node --experimental-websocket tests/web/chromium-events.mjs build/web "$out" "$matches" "$jobs" $all &
  browser=$!
fi
echo "$all" | xargs -P "$jobs" -n 1 bash -c 'play "$0"'
[ $chromium = 1 ] && { wait $browser || echo "same-match: the chromium run failed" >&2; }

builds=(node)
[ $chromium = 1 ] && builds+=(chromium)
# Where log B parts from log A: the line, the frame and both lines; nothing when they agree.
parts() {  # a b name
  cmp -s "$1" "$2" && return 0
  local n frame
  n=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
  [ -n "$n" ] || n=$(( $(wc -l <"$1") < $(wc -l <"$2") ? $(wc -l <"$1") + 1 : $(wc -l <"$2") + 1 ))
  frame=$( { sed -n "${n}p" "$1"; sed -n "${n}p" "$2"; } | sed -n 's/.*"frame":\([0-9]*\).*/\1/p' | sort -n | sed -n 1p)
  echo "  $3 parts at frame ${frame:-?} (line $n of $(wc -l <"$1") native, $(wc -l <"$2") $3)"
  echo "    native: $(sed -n "${n}p" "$1" | cut -c1-220)"
  echo "    $3: $(sed -n "${n}p" "$2" | cut -c1-220)"
  tail -1 "$out/$3-$s.out" | grep -v '^{' | sed 's/^/    last: /' || true
  return 1
}
same=0
declare -A agree=()
for s in $all; do
  for b in native "${builds[@]}"; do grep '^{' "$out/$b-$s.out" >"$out/$b-$s.jsonl" 2>/dev/null || true; done
  report="" ok=1
  for b in "${builds[@]}"; do
    if r=$(parts "$out/native-$s.jsonl" "$out/$b-$s.jsonl" "$b"); then
      agree[$b]=$(( ${agree[$b]:-0} + 1 ))
    else
      ok=0; report+="$r"$'\n'
    fi
  done
  if [ $ok = 1 ]; then
    same=$((same + 1)); echo "seed $s: same ($(wc -l <"$out/native-$s.jsonl") lines)"
  else
    echo "seed $s: differs"; printf '%s' "$report"
  fi
done
for b in "${builds[@]}"; do echo "same-match: $b: ${agree[$b]:-0} of $seeds seeds play the native match"; done
echo "same-match: $same of $seeds seeds play the same match natively$( [ $chromium = 1 ] && echo ", under node and in chromium" || echo " and under node")"
[ "$same" -eq "$seeds" ]
