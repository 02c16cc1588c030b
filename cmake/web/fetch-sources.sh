#!/usr/bin/env bash
# Fetches the Debian source files listed in sources.txt into DIR, each checked against its
# SHA-256 there and against the archive's own Sources index. apt does the fetching, with its own
# lists of the machine's archives as deb-src (nothing on the system changes). A file the archive
# cannot serve is taken from $WHIRL_SOURCE_CACHE when a copy with the same checksum is there.
#   fetch-sources.sh DIR [PACKAGE...]     (only the files of these packages; default all)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dest="$1"; shift
wanted=" $* "
mkdir -p "$dest"

sha_ok() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

missing=()
while read -r pkg version file sha; do
  case "$pkg" in ''|'#'*) continue ;; esac
  [ "$wanted" = "  " ] || [[ "$wanted" == *" $pkg "* ]] || continue
  sha_ok "$dest/$file" "$sha" || missing+=("$pkg $version $file $sha")
done <"$here/sources.txt"
[ ${#missing[@]} -eq 0 ] && exit 0

apt_dir="$(dirname "$dest")/apt"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Dir::State::Status=/var/lib/dpkg/status"
  -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)")
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/preferences.d"
indexed=0
if python3 "$here/DebSrc.py" /etc/apt/sources.list.d/*.sources /etc/apt/sources.list \
     >"$apt_dir/sources.list.d/whirl-src.sources" 2>"$apt_dir/debsrc.err" &&
   apt-get "${apt_opts[@]}" -q update >"$apt_dir/update.log" 2>&1; then
  indexed=1
else
  echo "fetch-sources: the archives' source indexes could not be read (see $apt_dir); trying ${WHIRL_SOURCE_CACHE:-no local copies}" >&2
fi

failed=0
for entry in "${missing[@]}"; do
  read -r pkg version file sha <<<"$entry"
  got=0
  if [ $indexed = 1 ]; then
    line="$(apt-get "${apt_opts[@]}" source --print-uris --only-source "$pkg=$version" 2>/dev/null |
            awk -v f="$file" '$2 == f' || true)"
    uri="$(sed -E "s/^'([^']*)'.*/\1/" <<<"$line")"
    indexSha="$(awk '{print $4}' <<<"$line" | sed 's/^SHA256://')"
    if [ -z "$line" ]; then
      echo "fetch-sources: $file is not in the archive's index" >&2
    elif [ "$indexSha" != "$sha" ]; then
      echo "fetch-sources: $file: the index says SHA-256 $indexSha, expected $sha" >&2
    elif /usr/lib/apt/apt-helper -o "APT::Sandbox::User=$(id -un)" download-file "$uri" "$dest/$file.part" "SHA256:$sha" \
           >/dev/null 2>"$apt_dir/download.err" && sha_ok "$dest/$file.part" "$sha"; then
      mv "$dest/$file.part" "$dest/$file"
      got=1
    else
      echo "fetch-sources: $file could not be downloaded: $(tail -1 "$apt_dir/download.err")" >&2
    fi
    rm -f "$dest/$file.part"
  fi
  if [ $got = 0 ] && [ -n "${WHIRL_SOURCE_CACHE:-}" ] && sha_ok "$WHIRL_SOURCE_CACHE/$file" "$sha"; then
    cp "$WHIRL_SOURCE_CACHE/$file" "$dest/$file.part" && mv "$dest/$file.part" "$dest/$file"
    echo "fetch-sources: $file taken from $WHIRL_SOURCE_CACHE (checksum matches)" >&2
    got=1
  fi
  if [ $got = 0 ]; then
    echo "fetch-sources: no good copy of $file (SHA-256 $sha)" >&2
    failed=1
  fi
done
exit $failed
