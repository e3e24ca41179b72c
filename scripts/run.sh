#!/usr/bin/env bash
# Sets up, builds Velmora.exe and runs it under Wine on the JPEG files given:
#   scripts/run.sh photo.jpg "My Photos/other.jpg"
# Each file is patched in place. With a display, the completion box shows
# and waits for OK; without one (DISPLAY unset) the run is headless.
# With no files it opens the dialog, which needs a display. Afterwards it
# prints for each file whether the run changed it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"
(cd "$root" && cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target Velmora -j"$(nproc)" >/dev/null)

# Wine quotes each argument that holds a space, which is exactly what
# Velmora's command-line rule expects; Linux paths become Windows paths.
windows_paths=()
before=()
for path in "$@"; do
  windows_paths+=("$("$root/build/windows/wine-run" winepath -w "$path" 2>/dev/null)")
  before+=("$({ sha256sum < "$path"; } 2>/dev/null || true)")
done
status=0
"$root/build/windows/wine-run" "$root/build/windows/bin/Velmora.exe" "${windows_paths[@]}" || status=$?

# Batch mode itself reports nothing per file, by design: compare each file
# with what it held before the run.
paths=("$@")
for i in "${!paths[@]}"; do
  path="${paths[i]}"
  if [ ! -f "$path" ]; then
    echo "not a file, left alone: $path"
  elif [ "$(sha256sum < "$path")" != "${before[i]}" ]; then
    echo "changed:                $path"
  else
    echo "left as it was:         $path"
  fi
done
exit "$status"
