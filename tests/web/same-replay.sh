#!/usr/bin/env bash
# Plays the same replays natively and under node (the soak tool of both builds, --replay) and
# compares their event logs byte for byte: prints "same" or where a log parts for each replay,
# and exits 0 only when every replay played the same match in both.
#   tests/web/same-replay.sh [REPLAY ...]
# Without files it keeps seeded headless matches natively first (seeds 1 to 3, whirl --record).
# Needs build/dev (scripts/build dev) and build/web-cmake (scripts/web). Logs land in
# build/same-replay/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
native=${WHIRL_NATIVE_SOAK:-build/dev/tools/whirl_soak}
web=${WHIRL_WEB_SOAK:-build/web-cmake/tools/whirl_soak.js}
out=build/same-replay
rm -rf "$out"; mkdir -p "$out"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  for s in 1 2 3; do
    build/dev/src/app/whirl --headless --seed "$s" --record "$out/seed-$s.whirlreplay" >/dev/null
    files+=("$out/seed-$s.whirlreplay")
  done
fi
same=0 n=0
for f in "${files[@]}"; do
  n=$((n + 1))
  abs=$(realpath "$f")
  # Into files, not pipes: node leaves what a pipe has not taken yet unwritten when it exits.
  "$native" --events --replay "$abs" >"$out/native-$n.out" 2>&1 || true
  node --no-experimental-fetch "$web" --events --replay "$abs" >"$out/node-$n.out" 2>&1 || true
  grep '^{' "$out/native-$n.out" >"$out/native-$n.jsonl" || true
  grep '^{' "$out/node-$n.out" >"$out/node-$n.jsonl" || true
  lines=$(wc -l <"$out/native-$n.jsonl")
  if [ "$lines" -gt 0 ] && cmp -s "$out/native-$n.jsonl" "$out/node-$n.jsonl" &&
     [ "$(tail -1 "$out/native-$n.out")" = "$(tail -1 "$out/node-$n.out")" ]; then
    same=$((same + 1)); echo "replay $f: same ($lines lines; $(tail -1 "$out/native-$n.out"))"
  else
    echo "replay $f: differs"
    cmp "$out/native-$n.jsonl" "$out/node-$n.jsonl" | sed 's/^/  /' || true
    tail -1 "$out/node-$n.out" | sed 's/^/  node: /'
  fi
done
echo "same-replay: $same of $n replays play the same match natively and under node"
[ "$same" -eq "$n" ]
