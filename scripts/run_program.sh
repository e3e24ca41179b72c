# Sourced by run.sh and restore.sh, which define `root`: sets up, builds one
# program with the windows preset and runs it under Wine on the files given,
# then prints for each file whether the run changed it.
#   run_program TARGET CHANGED_LABEL FILE...
# Leaves the program's exit code in program_status.
run_program() {
  local target="$1" changed_label="$2"
  shift 2
  bash "$root/scripts/setup.sh"
  (cd "$root" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows --target "$target" -j"$(nproc)" >/dev/null)

  # Wine quotes each argument that holds a space, which is exactly what the
  # programs' command-line rule expects; Linux paths become Windows paths.
  local windows_paths=() before=() path i
  for path in "$@"; do
    windows_paths+=("$("$root/build/windows/wine-run" winepath -w "$path" 2>/dev/null)")
    before+=("$({ sha256sum < "$path"; } 2>/dev/null || true)")
  done
  program_status=0
  "$root/build/windows/wine-run" "$root/build/windows/bin/$target.exe" "${windows_paths[@]}" || program_status=$?

  # Headless, no box tells what happened to each file: compare each file
  # with what it held before the run.
  local paths=("$@")
  for i in "${!paths[@]}"; do
    path="${paths[i]}"
    if [ ! -f "$path" ]; then
      printf '%-24s%s\n' "not a file, left alone:" "$path"
    elif [ "$(sha256sum < "$path")" != "${before[i]}" ]; then
      printf '%-24s%s\n' "$changed_label" "$path"
    else
      printf '%-24s%s\n' "left as it was:" "$path"
    fi
  done
}
