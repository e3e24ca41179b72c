#!/usr/bin/env bash
# Sets up, builds Velmora.exe and runs it under Wine on the JPEG files given:
#   scripts/run.sh photo.jpg "My Photos/other.jpg"
# Each file is patched in place. With a display, the completion box shows
# and waits for OK; without one (DISPLAY unset) the run is headless.
# With no files it opens the dialog, which needs a display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"
(cd "$root" && cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target Velmora -j"$(nproc)" >/dev/null)

# Wine quotes each argument that holds a space, which is exactly what
# Velmora's command-line rule expects; Linux paths become Windows paths.
windows_paths=()
for path in "$@"; do
  windows_paths+=("$("$root/build/windows/wine-run" winepath -w "$path" 2>/dev/null)")
done
exec "$root/build/windows/wine-run" "$root/build/windows/bin/Velmora.exe" "${windows_paths[@]}"
