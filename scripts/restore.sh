#!/usr/bin/env bash
# Sets up, builds VelmoraRestore.exe and runs it under Wine on the JPEG
# files given, to put back what Velmora.exe changed in them:
#   scripts/restore.sh photo.jpg "My Photos/other.jpg"
# Each file is restored in place. With a display, the summary box shows and
# waits for OK; without one (DISPLAY unset) the run is headless. With no
# files it opens the open-file dialog, which needs a display. Afterwards it
# prints for each file what the run did to it (put back, needed nothing, or
# left as it is, and why), and what the exit code means.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/run_program.sh"

# Headless, nobody sees the box that tells each file's outcome, and a file
# left as it was may have needed nothing or hold a change not proven. So
# each file is copied first, and where the run ended with 1 (some file is
# not whole) the program runs again on each copy alone, without a display:
# its exit code, and whether the copy changed, tell what the run found in
# that file. The user's files are not run on twice.
check_folder="$(mktemp -d)"
trap 'rm -rf "$check_folder"' EXIT
declare -A copy_of=()
copies=0
for path in "$@"; do
  if [ -f "$path" ] && [ -z "${copy_of[$path]:-}" ]; then
    copies=$((copies + 1))
    copy_of[$path]="$check_folder/$copies.jpg"
    cp --sparse=always -- "$path" "${copy_of[$path]}" 2>/dev/null || copy_of[$path]=unreadable
  fi
done

describe_restore() {
  local path="$1" changed="$2" copy="${copy_of[$1]:-}" alone=0 copy_changed=false before
  if [ "$program_answer" -eq 1 ] && [ "$copy" = unreadable ]; then
    printf '%-28s%s\n' "could not be read:" "$path" "" "left as it is"
    return
  fi
  if [ "$program_answer" -eq 1 ] && [ -f "$copy" ]; then
    before="$(sha256sum < "$copy")"
    env -u DISPLAY "$program_wine_run" "$program_exe" "Z:${copy//\//\\}" >/dev/null 2>&1 || alone=$?
    [ "$(sha256sum < "$copy")" = "$before" ] || copy_changed=true
  fi
  if "$changed" && [ "$alone" -eq 0 ]; then
    printf '%-28s%s\n' "put back:" "$path"
  elif "$changed"; then
    printf '%-28s%s\n' "partly put back:" "$path" "" \
      "another change of Velmora's is not proven and left as it is (部分还原);" \
      "" "the copy kept before Velmora ran is the way back"
  elif "$copy_changed"; then
    printf '%-28s%s\n' "could not be written:" "$path" "" \
      "something to put back, but the file refused the write; left as it is"
  elif [ "$alone" -eq 0 ]; then
    printf '%-28s%s\n' "needed nothing:" "$path"
  else
    printf '%-28s%s\n' "not proven, left as it is:" "$path" "" \
      "Velmora's bytes may stand here, but the file does not prove what stood" \
      "" "before (无法确认); the copy kept before Velmora ran is the way back"
  fi
}

run_program VelmoraRestore describe_restore "$@"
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
