#!/usr/bin/env bash
# Sets up, builds VelmoraRestore.exe and runs it under Wine on the JPEG
# files given, to put back what Velmora.exe changed in them:
#   scripts/restore.sh photo.jpg "My Photos/other.jpg"
# Each file is restored in place. With a display, the summary box shows and
# waits for OK; without one (DISPLAY unset) the run is headless. With no
# files it opens the open-file dialog, which needs a display. Afterwards it
# prints for each file whether the run put something back, and what the
# exit code means.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/run_program.sh"

run_program VelmoraRestore "put back:" "$@"
if ! "$program_ran"; then
  echo "exit code 1: VelmoraRestore.exe was not run"
  exit 1
fi
case "$program_status" in
  0) echo "exit code 0: every file was put back or had nothing to put back" ;;
  1) echo "exit code 1: a file is not whole: a change could not be confirmed (无法确认, 部分还原), or it could not be opened, read or written" ;;
  *) echo "exit code $program_status: VelmoraRestore.exe did not finish" ;;
esac
exit "$program_status"
