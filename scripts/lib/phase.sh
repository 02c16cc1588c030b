# Sourced by the scripts: phase NAME COMMAND... runs one phase of a build or test run and prints
# how long it took on one line ("phase: native build 312.4 s"), failed or not. Under scripts/test
# each phase is also added to the run's summary ($WHIRL_PHASES: name, seconds, exit status).
# The command runs in a subshell of its own, with -e on: a shell function stops at its first
# failing command, as a script would (under "cmd || ..." bash would run it to the end). So a
# variable it sets does not come back.
phase() {
  local name=$1 start status took errexit=0
  shift
  [[ $- == *e* ]] && errexit=1
  start=$(date +%s.%N)
  set +e
  (set -e; "$@")
  status=$?
  [ "$errexit" -eq 1 ] && set -e
  took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  if [ "$status" -eq 0 ]; then
    echo "phase: $name $took s"
  else
    echo "phase: $name FAILED (exit $status) after $took s"
  fi
  if [ -n "${WHIRL_PHASES:-}" ]; then printf '%s\t%s\t%s\n' "$name" "$took" "$status" >>"$WHIRL_PHASES"; fi
  return "$status"
}

# The summary of a scripts/test run so far: one line a phase, then the total.
phase_summary() {
  [ -s "${WHIRL_PHASES:-}" ] || return 0
  awk -F'\t' '{ printf "phases: %-13s %7.1f s%s\n", $1, $2, ($3 != 0 ? "  FAILED" : ""); total += $2 }
    END { printf "phases: %-13s %7.1f s\n", "total", total }' "$WHIRL_PHASES"
}

# cmake --build ARGS..., showing how far it is: on a terminal ninja's own status line,
# [done/total percent elapsed]; into a log (CI, a pipe) one such line at the start, at each tenth
# of the way and at the end, with whatever the compiler or ninja says passed through in full.
build_steps() {
  export NINJA_STATUS="[%f/%t %p %es] "
  if [ -t 1 ]; then
    cmake --build "$@"
    return
  fi
  cmake --build "$@" | awk '
    /^\[[0-9]+\/[0-9]+ / {
      split(substr($1, 2), n, "/")
      tenth = int(n[1] * 10 / n[2])
      if (seen++ == 0 || tenth > shown || n[1] == n[2]) { shown = tenth; print; fflush() }
      next
    }
    { print; fflush() }'
}
