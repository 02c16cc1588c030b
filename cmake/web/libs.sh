#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, Bullet, SQLite, Dear ImGui, Recast/Detour) for
# wasm from their Debian source packages, once: the result lives in the cache under a key made of
# the source checksums, this script, the flags and the compiler, so a later build finds it ready.
# Prints the library prefix (include/, lib/, share/imgui/backends/) on its last line.
#   libs.sh            (WHIRL_JOBS=N compiles N files at once; default: cores, at most 8)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"

# Physics and navigation run every frame and are built as the game is (scripts/web's
# WHIRL_WEB_OPT, -O2 without it); the rest is built for size (-Oz), as it runs little per frame
# (SDL's events, Dear ImGui's few widgets) or seldom (SQLite's flushes), without their asserts
# (Dear ImGui's carry their text into the download). No multiply-adds fused,
# as in the game's own code and the desktop build of the same libraries (cmake/native/libs.sh):
# the same seed plays the same match on both.
read -r -a cflags <<<"${WHIRL_WEB_OPT:--O2}"
cflags+=(-ffp-contract=off)
small=(-Oz -DNDEBUG)
# SQLite without the SQL the game never speaks (it uses one table with CHECKs, upserts, prepared
# statements, WAL, a schema check through pragma_table_info and integrity_check). The parser and
# the keyword table are generated with the same options, as SQLite's own build does for them.
# New SQL that needs an omitted part fails to prepare on the web only: the page test fails on
# the error the game then logs.
sqlite_omit=(-DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_AUTHORIZATION
  -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_AUTOMATIC_INDEX -DSQLITE_OMIT_AUTOVACUUM
  -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_BLOB_LITERAL -DSQLITE_OMIT_CAST
  -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_COMPOUND_SELECT -DSQLITE_OMIT_CTE
  -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_DESERIALIZE
  -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_GENERATED_COLUMNS -DSQLITE_OMIT_GET_TABLE
  -DSQLITE_OMIT_INCRBLOB -DSQLITE_OMIT_JSON -DSQLITE_OMIT_LIKE_OPTIMIZATION -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_OMIT_LOCALTIME -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_REINDEX
  -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER
  -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_XFER_OPT
  -DSQLITE_OMIT_HEX_INTEGER
  -DSQLITE_OMIT_CASE_SENSITIVE_LIKE_PRAGMA -DSQLITE_OMIT_QUICKBALANCE -DSQLITE_UNTESTABLE -DSQLITE_MAX_MMAP_SIZE=0)
flags="${cflags[*]} ${small[*]} ${sqlite_omit[*]}"  # part of the cache key

key="$( { cat "$here/sources.txt" "$here/libs.sh" "$here/fetch-sources.sh" "$here/../debian-source.sh"; echo "$flags";
          emcc --version 2>/dev/null | sed -n 1p; } | sha256sum | cut -c1-16)"
prefix="$whirl_cache/libs-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs="${WHIRL_JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8
started=$SECONDS
echo "web libraries: building into $prefix (once; later builds reuse it)" >&2
"$here/fetch-sources.sh" "$whirl_cache/sources"

work="$whirl_cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"

sources="$whirl_cache/sources" ar=emar
. "$here/../debian-source.sh"

# SDL2: its own emscripten configuration header stands in for the configure step (which would
# spend minutes running emcc once per check), with the emscripten video, audio and joystick
# back ends and the generic stand-ins for threads, which the page does not use. Lean and mean:
# without the fast paths for software surface blits, YUV and RLE, which a GL game never takes.
sdl="$(unpack libsdl2)"
mapfile -t files < <(cd "$sdl" && ls src/*.c src/{atomic,audio,cpuinfo,dynapi,events,file,haptic,joystick,libm,locale,misc,power,render,sensor,stdlib,thread,timer,video}/*.c \
  src/render/*/*.c src/video/yuv2rgb/*.c src/audio/{disk,dummy,emscripten}/*.c src/joystick/{emscripten,virtual}/*.c \
  src/haptic/dummy/*.c src/sensor/dummy/*.c src/loadso/dlopen/*.c src/thread/generic/*.c src/timer/unix/*.c \
  src/video/emscripten/*.c src/power/emscripten/*.c src/filesystem/emscripten/*.c src/locale/emscripten/*.c \
  src/misc/emscripten/*.c | sed "s|^|$sdl/|")
compile SDL2 emcc "${small[@]}" -DSDL_LEAN_AND_MEAN=1 -I"$sdl/include" -Wno-everything -- "${files[@]}"
mkdir -p "$prefix/include/SDL2"
cp "$sdl"/include/*.h "$prefix/include/SDL2/"

# Bullet: the collision and dynamics libraries, single precision like Debian's libbullet.
bullet="$(unpack bullet)"
mapfile -t files < <(find "$bullet/src/LinearMath" "$bullet/src/BulletCollision" "$bullet/src/BulletDynamics" -name '*.cpp' | sort)
compile Bullet em++ "${cflags[@]}" -I"$bullet/src" -Wno-everything -- "${files[@]}"
(cd "$bullet/src" && find . -name '*.h' | while read -r h; do mkdir -p "$prefix/include/bullet/$(dirname "$h")"; cp "$h" "$prefix/include/bullet/$h"; done)

# Recast/Detour: Recast, Detour and DetourCrowd; headers flat in one folder, as Debian ships them.
# Baking a navigation mesh (Recast and Detour's mesh builder) happens once an arena, so it is built
# for size in a library of its own; the queries and the crowd run every frame.
recast="$(unpack recastnavigation)"
recast_includes=(-I"$recast/Recast/Include" -I"$recast/Detour/Include" -I"$recast/DetourCrowd/Include")
mapfile -t files < <(ls "$recast"/Recast/Source/*.cpp "$recast"/Detour/Source/DetourNavMeshBuilder.cpp)
compile RecastBake em++ "${small[@]}" -ffp-contract=off "${recast_includes[@]}" -Wno-everything -- "${files[@]}"
mapfile -t files < <(ls "$recast"/{Detour,DetourCrowd}/Source/*.cpp | grep -v /DetourNavMeshBuilder.cpp)
compile Recast em++ "${cflags[@]}" "${recast_includes[@]}" -Wno-everything -- "${files[@]}"
mkdir -p "$prefix/include/recastnavigation"
cp "$recast"/{Recast,Detour,DetourCrowd}/Include/*.h "$prefix/include/recastnavigation/"

# SQLite: Debian's source is the full tree; the amalgamation is generated with the host's tools,
# then compiled alone. No threads on the page.
sqlite="$(unpack sqlite3)"
(cd "$sqlite" && ./configure --disable-tcl CFLAGS="-O2 ${sqlite_omit[*]}" >"$work/sqlite-configure.log" 2>&1 &&
  make sqlite3.c >"$work/sqlite-make.log" 2>&1) ||
  { tail -20 "$work"/sqlite-*.log >&2; echo "web libraries: the SQLite amalgamation could not be generated" >&2; exit 1; }
compile sqlite3 emcc "${small[@]}" -DSQLITE_THREADSAFE=0 "${sqlite_omit[@]}" -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -Wno-everything -- "$sqlite/sqlite3.c"
cp "$sqlite/sqlite3.h" "$sqlite/sqlite3ext.h" "$prefix/include/"

# Dear ImGui: the core; the game compiles the SDL2 and OpenGL 3 back ends itself, as on the desktop.
imgui="$(unpack imgui)"
compile imgui em++ "${small[@]}" -I"$imgui" -Wno-everything -- "$imgui"/imgui{,_draw,_tables,_widgets,_demo}.cpp
mkdir -p "$prefix/include/imgui" "$prefix/share/imgui/backends"
cp "$imgui"/*.h "$prefix/include/imgui/"
cp "$imgui"/backends/imgui_impl_sdl.* "$imgui"/backends/imgui_impl_opengl3* "$prefix/share/imgui/backends/"

rm -rf "$work"
touch "$prefix/.complete"
echo "web libraries: ready in $((SECONDS - started)) s" >&2
echo "$prefix"
