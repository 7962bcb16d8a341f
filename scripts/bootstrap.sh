#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian (bookworm) machine and cross-builds
# a static OpenSSL libcrypto for both mingw-w64 targets. Safe to run again: every step checks first.
set -euo pipefail

say() { printf '[bootstrap] %s\n' "$*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Cache for the cross-built OpenSSL, outside the clone so that fresh clones reuse it.
DEPS_DIR="${KORVEL_DEPS_DIR:-$HOME/.cache/korvel-lite-deps}"
OPENSSL_VERSION_FAMILY="3.0"

PACKAGES=(
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine64 xvfb xauth imagemagick x11-utils xcompmgr
  osslsigncode openssl gcab cabextract curl
  zlib1g-dev libz-mingw-w64-dev libssl-dev googletest
  python3 dpkg-dev perl make
  python3-pil python3-numpy python3-fonttools fonts-noto-core zopfli
  fonts-noto-cjk
)

missing=()
need_update=0
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# 32-bit Wine beside the 64-bit one: the shipped program is i686, and the tests run it first.
# A prefix made once both are installed has syswow64 and starts PE32 and PE32+ programs.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "adding the i386 architecture (for wine32)"
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
for p in wine wine32:i386; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  say "installing Debian packages: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  say "Debian packages present"
fi

# The wine64 package alone puts its programs under /usr/lib/wine, not on PATH.
for program in wine64 wineserver; do
  if ! command -v "$program" >/dev/null 2>&1 && [ -x "/usr/lib/wine/$program" ]; then
    say "linking /usr/local/bin/$program"
    $SUDO ln -sf "/usr/lib/wine/$program" "/usr/local/bin/$program"
  fi
done

# Debian's own openssl source package, unpacked once into the cache. Runs before the two builds
# start, so that only one process ever talks to apt.
OPENSSL_SRC=""
fetch_openssl_source() {
  local src_root="$DEPS_DIR/src"
  mkdir -p "$src_root"
  OPENSSL_SRC=$(find "$src_root" -maxdepth 1 -type d -name "openssl-${OPENSSL_VERSION_FAMILY}*" | head -n 1)
  if [ -z "$OPENSSL_SRC" ]; then
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
      say "adding a deb-src entry for bookworm"
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
        $SUDO tee /etc/apt/sources.list.d/korvel-deb-src.sources >/dev/null
      $SUDO apt-get update -q
    fi
    # Newest first; a mirror can list a version whose files it no longer serves, so fall back.
    local version fetched=""
    for version in $(apt-cache showsrc openssl 2>/dev/null | awk '/^Version:/ {print $2}' |
                     grep "^${OPENSSL_VERSION_FAMILY}" | sort -V -r | uniq); do
      say "fetching Debian's openssl source package ${version}"
      if (cd "$src_root" && apt-get source --download-only "openssl=${version}" >/dev/null 2>&1); then
        fetched="$version"
        break
      fi
      say "openssl ${version} could not be fetched; trying an older one"
    done
    [ -n "$fetched" ] || { say "no openssl ${OPENSSL_VERSION_FAMILY} source package could be fetched"; exit 1; }
    local orig
    orig=$(ls "$src_root"/openssl_"${fetched%%-*}".orig.tar.gz)
    tar -C "$src_root" -xzf "$orig"
    OPENSSL_SRC=$(find "$src_root" -maxdepth 1 -type d -name "openssl-${OPENSSL_VERSION_FAMILY}*" | head -n 1)
  fi
}

openssl_cached() {
  [ -f "$DEPS_DIR/openssl-$1/lib/libcrypto.a" ] && [ -f "$DEPS_DIR/openssl-$1/include/openssl/md5.h" ]
}

# Static libcrypto for each mingw target, from that source.
build_openssl() {
  local triple="$1" target="$2" prefix="$DEPS_DIR/openssl-$1" src="$OPENSSL_SRC"
  if openssl_cached "$triple"; then
    say "OpenSSL for $triple cached at $prefix"
    return
  fi
  local build="$DEPS_DIR/build-$triple"
  rm -rf "$build"
  mkdir -p "$build"
  say "cross-building libcrypto for $triple (a few minutes; log in $build/build.log)"
  (
    cd "$build"
    "$src/Configure" "$target" --cross-compile-prefix="$triple-" --prefix="$prefix" \
      no-shared no-asm no-tests no-engine no-dso no-module no-threads \
      no-ui-console no-async >build.log 2>&1
    make -j"$(nproc)" build_libs >>build.log 2>&1
    mkdir -p "$prefix/lib" "$prefix/include"
    cp libcrypto.a "$prefix/lib/"
    cp -r "$src/include/openssl" "$prefix/include/"
    cp include/openssl/*.h "$prefix/include/openssl/"
  ) || { say "OpenSSL build for $triple failed; see $build/build.log"; tail -n 30 "$build/build.log"; exit 1; }
  rm -rf "$build"
  say "OpenSSL for $triple installed at $prefix"
}

if ! openssl_cached x86_64-w64-mingw32 || ! openssl_cached i686-w64-mingw32; then
  fetch_openssl_source
fi
build_openssl x86_64-w64-mingw32 mingw64 &
pid64=$!
build_openssl i686-w64-mingw32 mingw &
pid32=$!
status=0
wait $pid64 || status=1
wait $pid32 || status=1
[ $status -eq 0 ] || exit 1

say "done"
