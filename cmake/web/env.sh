# Sourced by the web scripts: Debian's emscripten, made usable from a normal account.
# - The machine's node does not look in Debian's module folder (acorn and friends live there).
# - Debian ships a frozen, read-only system-library cache: emcc gets a writable copy of it and a
#   config that lets it add what the build asks for (built once, kept with the library cache).
whirl_cache="${XDG_CACHE_HOME:-$HOME/.cache}/whirl-arena/web"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
_em_version="$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo unknown)"
_em_home="$whirl_cache/emscripten-$_em_version"
if [ ! -f "$_em_home/config" ]; then
  mkdir -p "$_em_home"
  rm -rf "$_em_home/cache.tmp"
  cp -r /usr/share/emscripten/cache "$_em_home/cache.tmp"
  chmod -R u+w "$_em_home/cache.tmp"
  rm -rf "$_em_home/cache" && mv "$_em_home/cache.tmp" "$_em_home/cache"
  sed -e 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten >"$_em_home/config.tmp"
  printf "\nCACHE = '%s'\n" "$_em_home/cache" >>"$_em_home/config.tmp"
  mv "$_em_home/config.tmp" "$_em_home/config"
fi
export EM_CONFIG="$_em_home/config"
export EM_CACHE="$_em_home/cache"
unset _em_version _em_home
