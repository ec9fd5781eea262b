#!/usr/bin/env bash
# Plots lookup time against path length from the data file report.py
# writes (columns: dirs, lookup ns, unordered_map find ns) into a PNG.
# Usage: bench/plot.sh DATA PNG [TITLE]
set -euo pipefail
data=$1
png=$2
title=${3:-"kpFindFirstFileVisibleToDir against path length"}
command -v gnuplot >/dev/null || { echo "plot.sh: gnuplot is not installed (Debian: gnuplot-nox)" >&2; exit 1; }
gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 enhanced font "sans,11"
set output "$png"
set title "$title"
set logscale x 10
set xlabel "directories on the path"
set ylabel "time per lookup (ns, median)"
set yrange [0:*]
set grid
set key top left
set format x "10^{%L}"
plot "$data" using 1:2 with linespoints lw 2 pt 7 ps 1.3 title "lookup (create, find, destroy)", \
     "$data" using 1:3 with lines lw 1 dt 2 title "one unordered\\\\_map find of the same name"
GNUPLOT
