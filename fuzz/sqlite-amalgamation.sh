#!/usr/bin/env bash
# Makes SQLite's amalgamation (sqlite3.c, sqlite3.h) from the same Debian source package the web
# build compiles (cmake/web/sources.txt: the orig tarball and Debian's patches, checked against
# their SHA-256), so the progress-store fuzzer can compile the library it tests with its own
# coverage instrumentation. Kept in the cache next to the web build's sources, under a key of the
# source checksums and this script; prints the folder holding the files, and options.txt (the
# compile options of Debian's own build), on its last line.
#   sqlite-amalgamation.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
web="$here/../cmake/web"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/whirl-arena"
sources="$cache/web/sources"  # shared with the web build: fetched and checked once for both

key="$( { grep '^sqlite3 ' "$web/sources.txt"; cat "$0"; } | sha256sum | cut -c1-16)"
out="$cache/fuzz/sqlite-$key"
if [ -f "$out/.complete" ]; then
  echo "$out"
  exit 0
fi
"$web/fetch-sources.sh" "$sources" >&2

work="$cache/fuzz/work-$key"
rm -rf "$work" "$out"
mkdir -p "$work" "$out"
orig="$(awk '$1 == "sqlite3" && $3 ~ /\.orig\.tar\./ {print $3}' "$web/sources.txt")"
debian="$(awk '$1 == "sqlite3" && $3 ~ /\.debian\.tar\./ {print $3}' "$web/sources.txt")"
tar xf "$sources/$orig" -C "$work" --strip-components=1
tar xf "$sources/$debian" -C "$work"
for p in $(sed -e 's/#.*//' "$work/debian/patches/series"); do
  patch -d "$work" -p1 -N -s --no-backup-if-mismatch <"$work/debian/patches/$p" >/dev/null
done
(cd "$work" && ./configure --disable-tcl >"$work/configure.log" 2>&1 && make sqlite3.c >"$work/make.log" 2>&1) ||
  { tail -20 "$work"/configure.log "$work"/make.log >&2; echo "sqlite-amalgamation: could not generate sqlite3.c" >&2; exit 1; }
# The options Debian's libsqlite3 is compiled with: its rules' CFLAGS, what its configure
# switches (--enable-fts4, --enable-fts5, math functions by default) add to them, and what
# configure found on this system (sqlite_cfg.h: usleep, fdatasync, pread and friends).
{
  sed -n '/^export CFLAGS += /,/[^\\]$/p' "$work/debian/rules" | grep -o -- '-DSQLITE_[A-Za-z0-9_]*\(=[^ \\]*\)\?'
  printf '%s\n' -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_MATH_FUNCTIONS -D_HAVE_SQLITE_CONFIG_H
} >"$out/options.txt"
cp "$work/sqlite3.c" "$work/sqlite3.h" "$work/sqlite_cfg.h" "$out/"
rm -rf "$work"
touch "$out/.complete"
echo "$out"
