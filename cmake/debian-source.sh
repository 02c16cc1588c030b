# Sourced by the library builds (cmake/web/libs.sh, cmake/native/libs.sh): a Debian source
# package unpacked as dpkg-source would, and sources compiled in parallel into a static library.
# The caller sets: here (its folder, holding sources.txt), sources (the fetched files), work (a
# scratch folder), prefix (where lib/ goes), jobs, and ar (the archiver).

# Unpacks a source package (orig tarball plus Debian's patches) into $work/PKG and prints the folder.
unpack() {
  local pkg="$1" dir="$work/$1"
  mkdir -p "$dir"
  local orig debian
  orig="$(awk -v p="$pkg" '$1 == p && $3 ~ /\.orig\.tar\./ {print $3}' "$here/sources.txt")"
  debian="$(awk -v p="$pkg" '$1 == p && $3 ~ /\.debian\.tar\./ {print $3}' "$here/sources.txt")"
  tar xf "$sources/$orig" -C "$dir" --strip-components=1
  tar xf "$sources/$debian" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    local p
    for p in $(sed -e 's/#.*//' "$dir/debian/patches/series"); do
      patch -d "$dir" -p1 -N -s --no-backup-if-mismatch <"$dir/debian/patches/$p" >/dev/null
    done
  fi
  echo "$dir"
}

# Compiles the given sources in parallel (with ninja) into lib/lib$name.a:
#   compile NAME CC FLAGS... -- FILES...
compile() {
  local name="$1" cc="$2"; shift 2
  local opts=()
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  local dir="$work/obj-$name" n=0 objs=() src
  mkdir -p "$dir"
  {
    echo "rule cc"
    echo "  command = $cc ${opts[*]} -c \$in -o \$out"
    echo "  description = $name \$in"
    for src in "$@"; do
      n=$((n + 1))
      echo "build $n.o: cc $src"
      objs+=("$n.o")
    done
    echo "rule ar"
    echo "  command = rm -f \$out && $ar rcs \$out \$in"
    echo "build $prefix/lib/lib$name.a: ar ${objs[*]}"
  } >"$dir/build.ninja"
  ninja -C "$dir" -j "$jobs" >"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; echo "libraries: $name failed to compile" >&2; exit 1; }
}
