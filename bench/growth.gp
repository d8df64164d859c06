# Draws bench/growth.png from bench/growth.dat (written by run.sh): time and
# peak memory of the three programs and the I/O floors (the lean one in the
# time plots) against the number of cards (block 0) and of references
# (block 1), on log scales.
#
#   gnuplot -e "data='bench/growth.dat'; out='bench/growth.png'" bench/growth.gp
set terminal pngcairo size 1400,1000 font "DejaVu Sans,12" linewidth 1.5
set output out
set logscale xy
set grid
set key opaque
set format x "%.0s%c"
set style data linespoints
set xrange [600:1600000]
set style line 1 lc rgb "#1f5fb4" pt 7 ps 1.2
set style line 2 lc rgb "#2ca02c" pt 5 ps 1.0
set style line 3 lc rgb "#9467bd" pt 9 ps 1.2
set style line 4 lc rgb "#d62728" pt 4 ps 1.2 dt 2
set style line 5 lc rgb "#555555" pt 6 ps 1.2 dt 3
set style line 6 lc rgb "#ff7f0e" pt 13 ps 1.2 dt 4
set multiplot layout 2,2 title "Whole-program runs: medians of wall time and peak resident memory" font ",15"

set title "Time against the number of cards (30,000 references)"
set key top left
set xlabel "cards"
set ylabel "seconds"
plot data index 0 using 1:2 title "cardrestore" ls 1, \
     '' index 0 using 1:3 title "cardrestore-plain" ls 2, \
     '' index 0 using 1:4 title "cardrestore-onepass" ls 3, \
     '' index 0 using 1:10 title "lean floor" ls 6, \
     '' index 0 using 1:5 title "full I/O floor" ls 4, \
     '' index 0 using 1:6 title "I/O floor (read, split, echo)" ls 5

set title "Time against the number of references (10,000 cards)"
# Room above the lines for the key, which would otherwise hide some points.
set yrange [0.001:10]
set xlabel "references"
plot data index 1 using 1:2 title "cardrestore" ls 1, \
     '' index 1 using 1:3 title "cardrestore-plain" ls 2, \
     '' index 1 using 1:4 title "cardrestore-onepass" ls 3, \
     '' index 1 using 1:10 title "lean floor" ls 6, \
     '' index 1 using 1:5 title "full I/O floor" ls 4, \
     '' index 1 using 1:6 title "I/O floor (read, split, echo)" ls 5

set title "Peak memory against the number of cards (30,000 references)"
set autoscale y
set xlabel "cards"
set ylabel "MiB"
plot data index 0 using 1:7 title "cardrestore" ls 1, \
     '' index 0 using 1:8 title "full I/O floor" ls 4, \
     '' index 0 using 1:9 title "I/O floor (read, split, echo)" ls 5

set title "Peak memory against the number of references (10,000 cards)"
set xlabel "references"
plot data index 1 using 1:7 title "cardrestore" ls 1, \
     '' index 1 using 1:8 title "full I/O floor" ls 4, \
     '' index 1 using 1:9 title "I/O floor (read, split, echo)" ls 5

unset multiplot
