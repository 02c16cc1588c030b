#!/bin/sh
# The C library's math functions and qsort stay the C library's for the shared libraries (SDL,
# Mesa, OpenAL) and are the game's own for the program's objects: a program that links the engine
# neither exports one of these names (which would hand the shared libraries ours) nor imports one
# (which would be a call of the program's, or of Bullet's or Recast's, that --wrap missed).
#   wrapped_calls_test.sh NM PROGRAM...
nm="$1"; shift
names='sin cos tan atan atan2 asin acos exp exp2 expm1 log log2 log10 pow tanh sincos'
pattern=""
for n in $names; do pattern="$pattern|${n}|${n}f"; done
pattern="^(${pattern#|}|qsort)(@.*)?\$"
status=0
for program in "$@"; do
  exported=$("$nm" -D --defined-only "$program" | awk '{print $NF}' | grep -E "$pattern" | tr "\n" " ")
  imported=$("$nm" -D --undefined-only "$program" | awk '{print $NF}' | grep -E "$pattern" | tr "\n" " ")
  wrapped=$("$nm" "$program" | awk '{print $NF}' | grep -c '^__wrap_')
  [ -z "$exported" ] || { echo "FAIL $program exports $exported"; status=1; }
  [ -z "$imported" ] || { echo "FAIL $program calls the C library's $imported"; status=1; }
  [ "$wrapped" -gt 0 ] || { echo "FAIL $program has none of the routed functions"; status=1; }
  [ $status = 0 ] && echo "ok   $program"
done
exit $status
