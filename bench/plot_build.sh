#!/usr/bin/env bash
# Plots S8's build time per entry against the number of entries from the data
# file report.py writes (columns: entries, ns per entry) into a PNG.
# Usage: bench/plot_build.sh DATA PNG [TITLE]
set -euo pipefail
data=$1
png=$2
title=${3:-"Building an in-memory path: time per entry against its size"}
command -v gnuplot >/dev/null || { echo "plot_build.sh: gnuplot is not installed (Debian: gnuplot-nox)" >&2; exit 1; }
gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 enhanced font "sans,11"
set output "$png"
set title "$title"
set logscale x 10
set xlabel "file entries on the path (directories of 100)"
set ylabel "build time per entry (ns, median)"
set yrange [0:*]
set grid
set key top left
set format x "10^{%L}"
plot "$data" using 1:2 with linespoints lw 2 pt 7 ps 1.3 title "kpAddDirsArray, per entry"
GNUPLOT
