#!/usr/bin/env bash
# Installs everything the three builds need and builds the Windows copies of the
# libraries into .deps/<triple>. Safe to run again: every step that is already
# done is skipped. Quiet on success; on failure it prints the step and its log.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/.deps"
log="$deps/bootstrap.log"
mkdir -p "$deps"
: >"$log"

packages=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine wine32:i386 wine64 xvfb xauth libtinyxml2-dev libcurl4-openssl-dev
          libgtest-dev googletest python3 dpkg-dev zip)
triples=(i686-w64-mingw32 x86_64-w64-mingw32)

fail() {
  echo "bootstrap: $1 failed; its output follows ($log)" >&2
  tail -n 40 "$log" >&2
  exit 1
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    echo "bootstrap: installing Debian packages needs root; run 'sudo $0' once, or install: ${packages[*]}" >&2
    exit 1
  fi
}

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

sources_have_deb_src() {
  grep -Rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

enable_deb_src() {
  sources_have_deb_src && return 0
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ]; then
    as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  elif [ -f /etc/apt/sources.list ]; then
    as_root sed -i -E 's/^deb (.*)$/deb \1\ndeb-src \1/' /etc/apt/sources.list
  fi
  sources_have_deb_src || { echo "bootstrap: could not enable deb-src in the apt sources" >&2; exit 1; }
  return 1   # sources changed: the caller must refresh the package lists
}

install_packages() {
  local need_update=0
  dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; need_update=1; }
  enable_deb_src || need_update=1
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && [ "$need_update" -eq 0 ] && return 0
  as_root apt-get update -qq >>"$log" 2>&1 || fail "apt-get update"
  [ -z "$missing" ] && return 0
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >>"$log" 2>&1 \
    || fail "apt-get install"
}

fetch_sources() {
  mkdir -p "$deps/src"
  local name
  for name in tinyxml2 curl; do
    compgen -G "$deps/src/$name-*/CMakeLists.txt" >/dev/null && continue
    (cd "$deps/src" && apt-get source -qq "$name") >>"$log" 2>&1 || fail "apt-get source $name"
  done
}

source_dir() { compgen -G "$deps/src/$1-*/CMakeLists.txt" | head -n 1 | xargs dirname; }

build_one() {   # name triple source-dir cmake-args...
  local name=$1 triple=$2 src=$3; shift 3
  local stamp="$deps/$triple/.$name.done"
  [ -f "$stamp" ] && return 0
  local bdir="$deps/build/$triple/$name"
  rm -rf "$bdir"
  cmake -S "$src" -B "$bdir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps/$triple" \
    -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1 || fail "configuring $name for $triple"
  cmake --build "$bdir" >>"$log" 2>&1 || fail "building $name for $triple"
  cmake --install "$bdir" >>"$log" 2>&1 || fail "installing $name for $triple"
  touch "$stamp"
}

build_libraries() {
  local tinyxml curl triple
  tinyxml=$(source_dir tinyxml2)
  curl=$(source_dir curl)
  for triple in "${triples[@]}"; do
    build_one tinyxml2 "$triple" "$tinyxml" -Dtinyxml2_BUILD_TESTING=OFF
    build_one googletest "$triple" /usr/src/googletest -Dgtest_disable_pthreads=OFF
    build_one curl "$triple" "$curl" -DCURL_USE_SCHANNEL=ON -DHTTP_ONLY=ON -DBUILD_CURL_EXE=OFF \
      -DBUILD_TESTING=OFF -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
      -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBSSH2=OFF -DENABLE_MANUAL=OFF \
      -DCURL_DISABLE_LDAP=ON -DCURL_STATICLIB=ON
  done
}

install_packages
fetch_sources
build_libraries
