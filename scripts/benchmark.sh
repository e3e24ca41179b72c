#!/usr/bin/env bash
# Velmora's speed on this machine, as ratios measured side by side in one run:
#   1. the byte rule's scan over 1 MiB and 64 MiB of picture data, natively
#      (Google Benchmark) and as Velmora.exe runs it (i686, timed under
#      Wine), against the plain byte-by-byte loop and a memchr-driven search;
#   2. batch mode: Velmora.exe under Wine over 1,000 JPEG files of 2-5 MB,
#      against the least Win32 program that reads and writes each file once,
#      under the same Wine, against one native process doing the same, and
#      against exiftool rewriting the same files little-endian (hyperfine);
#      per file, as the difference between a large and a small batch;
#   3. the size of Velmora.exe;
#   4. the restore rule (VelmoraRestore's one search through a file's
#      changes), natively, on layouts built to keep it busy (Velmora's
#      eight bytes repeated; the 12-byte unit 49 49 2A 00 08 00 00 00
#      54 15 00 00 repeated, a 5,460-entry directory behind every place;
#      little-endian blocks pointing into one shared area of overlapping
#      65,535-entry directories; Velmora's bytes over copy after copy of a
#      camera's directories; Velmora's bytes every 64 KiB over tables of
#      2,049 entries of an unknown type that fit) and on a camera-like
#      photo, each of 1, 4, 16 and 64 MiB: the goal is 16 MiB of any layout
#      in at most 2 s, growing no faster than the size.
# It installs its own tools, builds what it needs in build/bench-*, makes
# the files (about 8 GB in build/bench-files), prints the results and writes
# them, with a plot of the cost per file against file size, to
# build/bench-results/.
#
#   bash scripts/benchmark.sh
#
# Knobs (environment): FILES (1000), SMALL (100), RUNS (10), EXIFTOOL_RUNS (3),
# SIZE_RUNS (10; 0 leaves out the per-size batches behind the plot),
# RESTORE_ONLY (0; 1 runs only part 4, with nothing to install, in seconds).
# Not a test: nothing here fails because the machine is slow.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

files=${FILES:-1000}
small=${SMALL:-100}
runs=${RUNS:-10}
exif_runs=${EXIFTOOL_RUNS:-3}
size_runs=${SIZE_RUNS:-10}
restore_only=${RESTORE_ONLY:-0}

release=build/bench-release
windows=build/bench-windows
data=$root/build/bench-files
out=$root/build/bench-results

# --- tools -----------------------------------------------------------------
bash scripts/setup.sh
bench_packages=(hyperfine libimage-exiftool-perl gnuplot-nox imagemagick)
[ "$restore_only" = 0 ] || bench_packages=()
missing=()
for p in ${bench_packages[@]+"${bench_packages[@]}"}; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "benchmark: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# --- builds: a Release build without sanitizers, and the shipped one -------
echo "== building"
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS= -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$release" -j"$(nproc)" --target scan_bench bench_files bench_io_baseline restore_bench >/dev/null

mkdir -p "$out"
# --- 4. the restore rule -------------------------------------------------------
echo "== 4. the restore rule's search, natively (Release)"
"$release/bin/restore_bench" >"$out/restore-native.txt"
cat "$out/restore-native.txt"
[ "$restore_only" = 0 ] || exit 0

cmake --preset windows -B "$windows" >/dev/null
cmake --build "$windows" -j"$(nproc)" --target Velmora scan_timing io_baseline_win32 >/dev/null
bench_files=$root/$release/bin/bench_files
io_baseline=$root/$release/bin/bench_io_baseline
velmora=$root/$windows/bin/Velmora.exe
io_baseline_win32=$root/$windows/bin/io_baseline_win32.exe
wine_run=$root/$windows/wine-run

rm -f "$out"/*.csv
# Headless: the completion box returns at once. Wine's output never goes
# through a pipe (its background services would keep it open): files only.
unset DISPLAY

# --- 1. the scan -------------------------------------------------------------
echo "== 1. the scan, natively (Google Benchmark, Release)"
"$release/bin/scan_bench" --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_color=false >"$out/scan-native.txt" 2>"$out/scan-native.log"
sed -n '/buffer:/p; /^scan ratios/,$p' "$out/scan-native.txt"

echo "== 1. the scan as Velmora.exe runs it (i686, -Os, under Wine)"
"$wine_run" "$root/$windows/bin/scan_timing.exe" >"$out/scan-i686.txt" 2>"$out/scan-i686.log"
cat "$out/scan-i686.txt"

# Wine's server of this build's prefix stays up from here on, so that no
# timed run pays its start: the one left from the run above is replaced by a
# persistent one.
"$wine_run" wineserver -k 2>/dev/null || true
"$wine_run" wineserver -p >/dev/null 2>&1
trap '"$wine_run" wineserver -k 2>/dev/null || true' EXIT

# --- 2. the files ------------------------------------------------------------
echo "== 2. making $files JPEG files"
mkdir -p "$data/pictures" "$data/pristine" "$data/work" "$data/lists"
# Five pictures of 2.1 to 4.8 MB at quality 95: plasma with grain, which
# compresses about as badly as a photo's detail. None may hold 4D 4D 00 2A.
pictures=()
i=0
for geometry in 1780x1190 2040x1360 2300x1530 2500x1670 2700x1790; do
  i=$((i + 1))
  picture=$data/pictures/picture$i.jpg
  seed=$i
  while [ ! -s "$picture" ] || LC_ALL=C grep -qaP '\x4d\x4d\x00\x2a' "$picture"; do
    /usr/bin/convert -seed "$seed" -size "$geometry" plasma:fractal -attenuate 0.5 +noise Gaussian \
      -quality 95 "$picture"
    seed=$((seed + 100))
  done
  pictures+=("$picture")
done
rm -f "$data"/pristine/p*.jpg "$data"/work/p*.jpg
"$bench_files" make "$data/pristine" "$files" "${pictures[@]}"
exiftool -s -ExifByteOrder -ImageDescription -Make -Model -Orientation -DateTimeOriginal \
  "$data/pristine/p0001.jpg" | sed 's/^/  exiftool reads p0001.jpg: /'

names=()
for n in $(seq 1 "$files"); do names+=("$(printf 'p%04d.jpg' "$n")"); done
printf '%s\n' "${names[@]:0:$small}" >"$data/lists/first-$small.txt"
printf '%s\n' "${names[@]}" >"$data/lists/first-$files.txt"

# Fresh copies of the files of a list, on disk before the clock starts.
cat >"$data/restore.sh" <<'EOF'
#!/bin/sh
set -e
cd "$(dirname "$0")/pristine"
xargs cp -t ../work/ <"$1"
sync
EOF
chmod +x "$data/restore.sh"

velmora_command() { echo "$wine_run $velmora $(tr '\n' ' ' <"$1")"; }
baseline_command() { echo "$io_baseline $(tr '\n' ' ' <"$1")"; }
win32_command() { echo "$wine_run $io_baseline_win32 $(tr '\n' ' ' <"$1")"; }
exiftool_command() {
  echo "exiftool -overwrite_original -all= -tagsfromfile @ -all:all -unsafe -icc_profile" \
    "-ExifByteOrder=Little-endian $(tr '\n' ' ' <"$1")"
}

# One batch: warm-up, then timed runs, each after a fresh copy of its files;
# then a check that the last run really changed them as it should.
# measure NAME LIST RUNS CHECK COMMAND
measure() {
  local name=$1 list=$2 count=$3 check=$4 command=$5
  local label
  label="$name-$(basename "$list" .txt)"
  if [ "$name" != native ] && [ ${#command} -gt 32000 ]; then
    echo "the command line would pass Windows' limit of 32767 characters" >&2
    exit 1
  fi
  (cd "$data/work" && hyperfine --style basic --shell=none --warmup 1 --runs "$count" \
    --prepare "$data/restore.sh $list" --export-csv "$out/$label.csv" \
    --command-name "$label" "$command") | sed -n '/Time (mean/,/Range/p'
  # shellcheck disable=SC2046
  (cd "$data/pristine" && "$bench_files" check "$check" "$data/pristine" "$data/work" $(cat "$list"))
}

median() { awk -F, 'NR == 2 { print $4 }' "$out/$1.csv"; }

echo "== 2. batches of $small and $files files (median of $runs runs after one warm-up; exiftool $exif_runs)"
for list in "$data/lists/first-$small.txt" "$data/lists/first-$files.txt"; do
  echo "-- velmora, $(wc -l <"$list") files"
  measure velmora "$list" "$runs" rule "$(velmora_command "$list")"
  echo "-- Win32 read and write under Wine, $(wc -l <"$list") files"
  measure win32 "$list" "$runs" rule "$(win32_command "$list")"
  echo "-- native read and write, $(wc -l <"$list") files"
  measure native "$list" "$runs" rule "$(baseline_command "$list")"
  echo "-- exiftool, $(wc -l <"$list") files"
  measure exiftool "$list" "$exif_runs" exiftool "$(exiftool_command "$list")"
done

# Milliseconds per file: (large batch - small batch) / (difference in files).
per_file() {
  awk -v a="$(median "$1-first-$small")" -v b="$(median "$1-first-$files")" -v n=$((files - small)) \
    'BEGIN { printf "%.3f", (b - a) / n * 1000 }'
}
velmora_ms=$(per_file velmora)
win32_ms=$(per_file win32)
native_ms=$(per_file native)
exiftool_ms=$(per_file exiftool)
average_mb=$(cd "$data/pristine" && du -b --total p*.jpg | awk -v n="$files" 'END { printf "%.2f", $1 / n / 1e6 }')
exe_bytes=$(stat -c %s "$velmora")

# --- per-size batches, for the plot ------------------------------------------
size_rows=()
if [ "$size_runs" -gt 0 ]; then
  echo "== 2. cost per file against file size (Velmora and native; median of $size_runs runs)"
  groups=${#pictures[@]}
  per_group=$((files / groups))
  few=$((per_group / 10))
  for g in $(seq 1 "$groups"); do
    group=()
    for n in $(seq "$g" "$groups" "$files"); do group+=("$(printf 'p%04d.jpg' "$n")"); done
    printf '%s\n' "${group[@]:0:$few}" >"$data/lists/picture$g-$few.txt"
    printf '%s\n' "${group[@]:0:$per_group}" >"$data/lists/picture$g-$per_group.txt"
    mb=$(stat -c %s "$data/pristine/${group[0]}" | awk '{ printf "%.2f", $1 / 1e6 }')
    row="$mb"
    for tool in velmora native; do
      for list in "$data/lists/picture$g-$few.txt" "$data/lists/picture$g-$per_group.txt"; do
        echo "-- $tool, $(wc -l <"$list") files of $mb MB"
        measure "$tool" "$list" "$size_runs" rule "$("${tool/native/baseline}_command" "$list")"
      done
      row="$row $(awk -v a="$(median "$tool-picture$g-$few")" -v b="$(median "$tool-picture$g-$per_group")" \
        -v n=$((per_group - few)) 'BEGIN { printf "%.3f", (b - a) / n * 1000 }')"
    done
    size_rows+=("$row")
  done
  printf '%s\n' "${size_rows[@]}" >"$out/per-size.dat"
  gnuplot <<EOF
set terminal pngcairo size 800,500 font "sans,11"
set output "$out/per-file-cost.png"
set title "Cost per file against file size (marginal, batch of $per_group vs $few files)"
set xlabel "file size [MB]"
set ylabel "milliseconds per file"
set yrange [0:*]
set xrange [0:5.5]
set key top left
set grid
plot "$out/per-size.dat" using 1:2 with linespoints lw 2 pt 7 title "Velmora.exe under Wine", \
     "$out/per-size.dat" using 1:3 with linespoints lw 2 pt 5 title "native read + write (floor)"
EOF
fi

# --- results -------------------------------------------------------------------
scan_row() { # file size search -> "plain / this" column
  awk -v s="$2" -v m="$3" '$1 == s && $2 == m { print $NF }' "$1"
}
{
  echo "# Velmora benchmark results"
  echo
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores;" \
    "$(wine --version); $(date -u +%Y-%m-%d)."
  echo
  echo "| scan (speed relative to the plain loop) | native 1 MiB | native 64 MiB | i686 1 MiB | i686 64 MiB |"
  echo "|---|---|---|---|---|"
  for m in RewriteTiffHeader simd wordwise memchr read; do
    echo "| $m | $(scan_row "$out/scan-native.txt" 1MiB $m) | $(scan_row "$out/scan-native.txt" 64MiB $m)" \
      "| $(scan_row "$out/scan-i686.txt" 1MiB $m) | $(scan_row "$out/scan-i686.txt" 64MiB $m) |"
  done
  echo
  echo "| batch of $files files, $average_mb MB each on average | ms per file | time relative to Velmora.exe |"
  echo "|---|---|---|"
  echo "| Velmora.exe under Wine | $velmora_ms | 1 |"
  echo "| Win32 read + write under Wine | $win32_ms | $(awk -v a="$win32_ms" -v v="$velmora_ms" 'BEGIN { printf "%.2f", a / v }') |"
  echo "| native read + write | $native_ms | $(awk -v a="$native_ms" -v v="$velmora_ms" 'BEGIN { printf "%.2f", a / v }') |"
  echo "| exiftool | $exiftool_ms | $(awk -v a="$exiftool_ms" -v v="$velmora_ms" 'BEGIN { printf "%.1f", a / v }') |"
  echo
  echo "| batch | median [s] | stddev [s] |"
  echo "|---|---|---|"
  for f in "$out"/velmora-first-*.csv "$out"/win32-first-*.csv "$out"/native-first-*.csv "$out"/exiftool-first-*.csv; do
    awk -F, 'NR == 2 { printf "| %s | %.3f | %.3f |\n", $1, $4, $3 }' "$f"
  done
  echo
  echo "Goals:"
  awk -v v="$velmora_ms" -v w="$win32_ms" -v n="$native_ms" -v e="$exiftool_ms" -v size="$exe_bytes" 'BEGIN {
    printf "- Velmora / Win32 under Wine per file: %.2f (goal at most 1.2): %s\n", v / w, (v / w <= 1.2) ? "met" : "MISSED"
    printf "- Velmora / native per file: %.2f (goal at most 1.5): %s\n", v / n, (v / n <= 1.5) ? "met" : "MISSED"
    printf "- exiftool / Velmora per file: %.1f (goal at least 25, aim 50): %s\n", e / v, (e / v >= 25) ? "met" : "MISSED"
    printf "- Velmora.exe: %d bytes (goal at most 49152): %s\n", size, (size <= 49152) ? "met" : "MISSED"
  }'
  for f in "$out/scan-native.txt" "$out/scan-i686.txt"; do
    for s in 1MiB 64MiB; do
      r=$(scan_row "$f" $s RewriteTiffHeader)
      awk -v r="$r" -v f="$(basename "$f" .txt)" -v s=$s 'BEGIN {
        printf "- %s %s: RewriteTiffHeader %.2f times the plain loop (goal at least 4): %s\n", f, s, r, (r >= 4) ? "met" : "MISSED" }'
    done
  done
  echo
  echo "Restore rule, one search per file, natively (median of 5 runs):"
  echo
  echo '```'
  cat "$out/restore-native.txt"
  echo '```'
  if [ ${#size_rows[@]} -gt 0 ]; then
    echo
    echo "| file size [MB] | Velmora ms per file | native ms per file |"
    echo "|---|---|---|"
    printf '%s\n' "${size_rows[@]}" | awk '{ printf "| %s | %s | %s |\n", $1, $2, $3 }'
  fi
} >"$out/summary.md"
echo
cat "$out/summary.md"
echo
echo "results in $out (summary.md, per-file-cost.png, the raw outputs)"
