#!/usr/bin/env bash
# Installs, as root on Debian, everything Velmora needs to build and test:
# the MinGW-w64 i686 cross compiler, Wine (32-bit), CMake, GoogleTest sources,
# Google Benchmark, clang with libFuzzer, Xvfb with a CJK font, Python 3, and the
# zh_CN.UTF-8 locale that gives Wine code page 936.
# Quick and silent when all of it is already there.
set -euo pipefail

packages=(
  cmake g++ googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 python3
  wine wine32 xvfb locales fonts-wqy-microhei python3-xlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || "${sudo_cmd[@]}" dpkg --add-architecture i386
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine reads its ANSI code page from the locale, and only once the locale exists.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "setup: generating zh_CN.UTF-8"
  "${sudo_cmd[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
