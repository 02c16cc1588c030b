#!/usr/bin/env bash
# Plays the same seeded matches natively and under node (the soak tool of both builds, with
# --events) and compares their event logs byte for byte: prints, for each seed, "same" or the
# frame and line where the two part. Exit status 0 only when every seed played the same match.
#   tests/web/same-match.sh [SEEDS [FIRST [MATCHES]]]   (default 20 seeds from 1, one match each)
# Needs build/dev (scripts/build dev) and build/web-cmake (scripts/web). WHIRL_JOBS=N plays N
# seeds at once (default 3). The logs land in build/same-match/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/web/env.sh
seeds=${1:-20}; first=${2:-1}; matches=${3:-1}
native=${WHIRL_NATIVE_SOAK:-build/dev/tools/whirl_soak}
web=${WHIRL_WEB_SOAK:-build/web-cmake/tools/whirl_soak.js}
out=build/same-match
rm -rf "$out"; mkdir -p "$out"
# Into files, not pipes: node leaves what a pipe has not taken yet unwritten when the program
# exits.
play() {  # seed
  "$native" --events "$matches" "$1" >"$out/native-$1.out" 2>&1 || true
  node --no-experimental-fetch "$web" --events "$matches" "$1" >"$out/node-$1.out" 2>&1 || true
  grep '^{' "$out/native-$1.out" >"$out/native-$1.jsonl" || true
  grep '^{' "$out/node-$1.out" >"$out/node-$1.jsonl" || true
}
export -f play; export native web out matches
seq "$first" $((first + seeds - 1)) | xargs -P "${WHIRL_JOBS:-3}" -n 1 bash -c 'play "$0"'
same=0
for s in $(seq "$first" $((first + seeds - 1))); do
  a="$out/native-$s.jsonl" b="$out/node-$s.jsonl"
  if cmp -s "$a" "$b"; then
    same=$((same + 1)); echo "seed $s: same ($(wc -l <"$a") lines)"
    continue
  fi
  n=$(cmp "$a" "$b" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
  [ -n "$n" ] || n=$(( $(wc -l <"$a") < $(wc -l <"$b") ? $(wc -l <"$a") + 1 : $(wc -l <"$b") + 1 ))
  frame=$( { sed -n "${n}p" "$a"; sed -n "${n}p" "$b"; } | sed -n 's/.*"frame":\([0-9]*\).*/\1/p' | sort -n | head -1)
  echo "seed $s: parts at frame ${frame:-?} (line $n of $(wc -l <"$a") native, $(wc -l <"$b") node)"
  echo "  native: $(sed -n "${n}p" "$a" | cut -c1-220)"
  echo "  node:   $(sed -n "${n}p" "$b" | cut -c1-220)"
done
echo "same-match: $same of $seeds seeds play the same match natively and under node"
[ "$same" -eq "$seeds" ]
