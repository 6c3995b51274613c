#!/usr/bin/env bash
# Plots each beep's onset error over the 100-sign line of onset_bench,
# before and after beeps were started on their exact frame, with Debian's
# cw beside them: bench/onset_errors.png.
#
# "Before" is the program as it was at an earlier commit (it started each
# clip at the next mixing pass of its 512 frames, paced by the wall clock),
# built whole from a worktree of that commit in build-bench-before; this
# tree's onset_bench runs it. "After" is this tree as it is, in
# build-bench. The raw figures stay in build-bench/onset_errors_{before,after}.tsv.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh bench

readonly BEFORE_COMMIT=89e8bbb  # the last commit with the earlier starts

cmake -S . -B build-bench -DDITWELL_WERROR=ON -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
cmake --build build-bench -j2 --target onset_bench

source=build-bench-before/source
git worktree remove --force "$source" 2>/dev/null || rm -rf "$source"
git worktree prune
git worktree add --detach "$source" "$BEFORE_COMMIT"
cmake -S "$source" -B build-bench-before/build -DCMAKE_BUILD_TYPE=Release \
  -DDITWELL_TESTS=OFF -DDITWELL_BENCH=OFF --log-level=WARNING
cmake --build build-bench-before/build -j2 --target ditwell

# A run in which a stall of the stream merged two beeps cannot be laid on
# the grid; such a run is made again, up to three times.
attempts() {
  for attempt in 1 2 3; do
    "$@" && return 0
    echo "run $attempt failed" >&2
  done
  return 1
}
before=build-bench/onset_errors_before.tsv
after=build-bench/onset_errors_after.tsv
attempts build-bench/bench/onset_bench --program="$PWD/build-bench-before/build/ditwell" \
  --benchmark_filter=ditwell/ --errors_out="$before"
attempts build-bench/bench/onset_bench --benchmark_filter='ditwell/|cw' --errors_out="$after"

gnuplot <<PLOT
set terminal pngcairo size 1000,520 font ",11"
set output "bench/onset_errors.png"
set title "Beep onsets against the rhythm, 100-sign line through a PulseAudio null sink"
set xlabel "place of the beep in the line (s)"
set ylabel "onset error (ms), late is positive"
set key top left
set grid ytics
set datafile separator "\t"
plot "$before" using 3:4 with linespoints pt 7 ps 0.6 lc rgb "#c03030" title "before: next mixing pass", \
     "$after" using (stringcolumn(1) eq "ditwell" ? \$3 : 1/0):4 with linespoints pt 7 ps 0.6 lc rgb "#2060c0" title "after: exact frame", \
     "$after" using (stringcolumn(1) eq "cw" ? \$3 : 1/0):4 with linespoints pt 6 ps 0.6 lc rgb "#808080" title "cw, 12 wpm"
PLOT
echo "wrote bench/onset_errors.png"
