# Sourced by run.sh and restore.sh, which define `root`: sets up, builds one
# program with the windows preset and runs it under Wine on the files given,
# then prints for each file what the run did to it.
#   run_program TARGET DESCRIBE FILE...
# DESCRIBE is the caller's function that prints a file's line, given the
# file and whether the run changed it (true or false).
# Leaves in program_ran whether the program was started at all (not when
# Wine's Z: drive is elsewhere, nor when every path was refused), the
# program's own exit code in program_answer, and in program_status the
# script's: the program's, or 1 when a path was refused (below) and the
# program itself answered 0. program_wine_run and program_exe run it again.
run_program() {
  local target="$1" describe="$2"
  shift 2
  bash "$root/scripts/setup.sh"
  (cd "$root" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows --target "$target" -j"$(nproc)" >/dev/null)
  local wine_run="$root/build/windows/wine-run"
  program_wine_run="$wine_run"
  program_exe="$root/build/windows/bin/$target.exe"

  # The longest path each program takes, in bytes of its ANSI code page
  # (936, GBK, as Wine gives it here): Velmora's buffer holds 255 bytes and
  # a NUL, VelmoraRestore's 259.
  local most
  case "$target" in
    Velmora) most=255 ;;
    *) most=259 ;;
  esac
  # Linux paths become Windows paths on Wine's Z: drive, the Linux root.
  # Not through `winepath -w`: it cuts its answer at 259 bytes of UTF-8,
  # which a deep Chinese path that the programs take can exceed, and the
  # program then opens whatever file carries the cut name.
  if [ "$("$wine_run" winepath -u 'Z:\' 2>/dev/null)" != / ]; then
    echo "Wine's Z: drive is not the Linux root in ${WINEPREFIX:-$root/build/windows/wineprefix}" >&2
    program_ran=false
    program_status=1
    return
  fi

  # Wine quotes each argument that holds a space, which is exactly what the
  # programs' command-line rule expects.
  local windows_paths=() before=() refused=() path absolute windows gbk_bytes i
  local unholdable='[\\:*?"<>|[:cntrl:]]'
  for path in "$@"; do
    absolute="$(realpath -m -- "$path")"
    windows="Z:${absolute//\//\\}"
    before+=("$({ sha256sum < "$path"; } 2>/dev/null || true)")
    if [[ "$absolute" =~ $unholdable ]]; then
      refused+=("it holds a character that Windows paths cannot hold")
    elif ! gbk_bytes="$(set -o pipefail; printf '%s' "$windows" | iconv -f UTF-8 -t GBK 2>/dev/null | wc -c)"; then
      refused+=("it holds a character outside code page 936 (GBK), which $target.exe reads")
    elif [ "$gbk_bytes" -gt "$most" ]; then
      refused+=("too long for $target.exe: $gbk_bytes bytes in GBK as $windows, at most $most")
    else
      refused+=("")
      windows_paths+=("$windows")
    fi
  done

  program_status=0
  program_ran=false
  # Started without files a program opens its dialog: not when every file
  # given was refused.
  if [ $# -eq 0 ] || [ ${#windows_paths[@]} -gt 0 ]; then
    program_ran=true
    "$wine_run" "$program_exe" "${windows_paths[@]}" || program_status=$?
  fi
  program_answer=$program_status

  # Headless, no box tells what happened to each file: compare each file
  # with what it held before the run.
  local paths=("$@")
  for i in "${!paths[@]}"; do
    path="${paths[i]}"
    if [ -n "${refused[i]}" ]; then
      printf '%-24s%s\n' "refused, not touched:" "$path" "" "${refused[i]}"
      [ "$program_status" -ne 0 ] || program_status=1
    elif [ ! -f "$path" ]; then
      printf '%-24s%s\n' "not a file, left alone:" "$path"
    elif [ "$(sha256sum < "$path")" != "${before[i]}" ]; then
      "$describe" "$path" true
    else
      "$describe" "$path" false
    fi
  done
}
