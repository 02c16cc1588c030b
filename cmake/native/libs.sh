#!/usr/bin/env bash
# Builds Bullet and Recast/Detour for the desktop from the same Debian source packages and with
# the same flags as the web build (cmake/web/libs.sh), once: the result lives in the cache under a
# key made of the source checksums, these scripts, the flags and the compiler, so a later
# configure finds it ready. Run by CMake when it configures (cmake/Dependencies.cmake).
# Debian's binary packages would do for playing, but their flags are Debian's, not ours (on arm64
# GCC fuses multiply-adds by default), and the same seed is meant to play the same match
# natively and in the browser.
# Prints the library prefix (include/bullet, include/recastnavigation, lib/) on its last line.
#   libs.sh CXX        (WHIRL_JOBS=N compiles N files at once; default: cores, at most 8)
set -euo pipefail
here="$(cd "$(dirname "$0")/../web" && pwd)"  # sources.txt and fetch-sources.sh live there
cxx="${1:-c++}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/whirl-arena"

cflags=(-O2 -ffp-contract=off -fPIC)
key="$( { grep -E '^(bullet|recastnavigation) ' "$here/sources.txt"; cat "$0" "$here/fetch-sources.sh" "$here/../debian-source.sh";
          echo "${cflags[*]}"; "$cxx" --version 2>/dev/null | sed -n 1p; uname -m; } | sha256sum | cut -c1-16)"
prefix="$cache/native/libs-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per key: two configures at once (two presets, two checkouts) wait for the
# first instead of building into the same folder.
mkdir -p "$cache/native"
exec 9>"$cache/native/lock-$key"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs="${WHIRL_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8
started=$SECONDS
echo "libraries: building Bullet and Recast/Detour into $prefix (once; later builds reuse it)" >&2
sources="$cache/sources"
"$here/fetch-sources.sh" "$sources" bullet recastnavigation
work="$cache/native/work-$key"
ar="$(command -v gcc-ar || echo ar)"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
. "$here/../debian-source.sh"

# Bullet: the collision and dynamics libraries, single precision like Debian's libbullet.
bullet="$(unpack bullet)"
mapfile -t files < <(find "$bullet/src/LinearMath" "$bullet/src/BulletCollision" "$bullet/src/BulletDynamics" -name '*.cpp' | sort)
compile Bullet "$cxx" "${cflags[@]}" -I"$bullet/src" -w -- "${files[@]}"
(cd "$bullet/src" && find . -name '*.h' | while read -r h; do mkdir -p "$prefix/include/bullet/$(dirname "$h")"; cp "$h" "$prefix/include/bullet/$h"; done)

# Recast/Detour: Recast, Detour and DetourCrowd; headers flat in one folder, as Debian ships them.
recast="$(unpack recastnavigation)"
mapfile -t files < <(ls "$recast"/{Recast,Detour,DetourCrowd}/Source/*.cpp)
compile Recast "$cxx" "${cflags[@]}" -I"$recast/Recast/Include" -I"$recast/Detour/Include" -I"$recast/DetourCrowd/Include" \
  -w -- "${files[@]}"
mkdir -p "$prefix/include/recastnavigation"
cp "$recast"/{Recast,Detour,DetourCrowd}/Include/*.h "$prefix/include/recastnavigation/"

rm -rf "$work"
touch "$prefix/.complete"
echo "libraries: Bullet and Recast/Detour ready in $((SECONDS - started)) s" >&2
echo "$prefix"
