#!/usr/bin/env bash
# Sets up, builds both programs and makes the download package in dist/:
#   Velmora-<version>-win32.zip  Velmora.exe, VelmoraRestore.exe, 使用说明.txt,
#                                LICENSE.txt
#   Velmora.exe                  the same programs, to check against the sums
#   VelmoraRestore.exe
#   SHA256SUMS                   over the zip and both programs
# Every run on the same commit gives the same bytes, in any folder: times
# come from the last commit (or SOURCE_DATE_EPOCH). Runs no tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: uncommitted changes; this package is not the last commit's" >&2
fi

cmake --preset windows >/dev/null
cmake --build --preset windows --target download_package -j"$(nproc)" >/dev/null

rm -rf dist
cp -r build/windows/dist dist
(cd dist && sha256sum -c --quiet SHA256SUMS)
echo "release: $(ls dist/*.zip)"
cat dist/SHA256SUMS
