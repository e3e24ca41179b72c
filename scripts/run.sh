#!/usr/bin/env bash
# Sets up, builds Velmora.exe and runs it under Wine on the JPEG files given:
#   scripts/run.sh photo.jpg "My Photos/other.jpg"
# Each file is patched in place. With a display, the completion box shows
# and waits for OK; without one (DISPLAY unset) the run is headless.
# With no files it opens the dialog, which needs a display. Afterwards it
# prints for each file whether the run changed it (headless, nobody sees
# the box, which names only the files that could not be opened). The exit
# code is Velmora.exe's: 1 where a file could not be opened or written. A
# path Velmora.exe cannot take (over 255 bytes as a Windows path in GBK) is
# refused, left untouched and makes the exit code 1 too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/run_program.sh"

describe_patch() {
  if "$2"; then
    printf '%-24s%s\n' "changed:" "$1"
  else
    printf '%-24s%s\n' "left as it was:" "$1"
  fi
}

run_program Velmora describe_patch "$@"
exit "$program_status"
