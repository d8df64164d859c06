# Draws bench/ratios.png from bench/ratios.dat: cardrestore's wall time as
# a ratio to the lean floor's (standard output to a pipe, median of the
# pair ratios) against the name length (block 0), the number of
# references (block 1) and the number of cards (block 2), on log scales.
#
#   gnuplot -e "data='bench/ratios.dat'; out='bench/ratios.png'" bench/ratios.gp
set terminal pngcairo size 1500,500 font "DejaVu Sans,12" linewidth 1.5
set output out
set logscale xy
set grid
set key off
set style data linespoints
set style line 1 lc rgb "#1f5fb4" pt 7 ps 1.2
set format x "%.0s%c"
set ylabel "cardrestore ÷ lean floor (pipe)"
set multiplot layout 1,3 title "cardrestore against the lean floor, each point the median of pair ratios" font ",14"

set title "Name length (10,000 x 30,000; 1,000 bytes: 1,000 cards)"
set xlabel "bytes per name (about)"
set xrange [7:1500]
set yrange [1:50000]
set format x "%g"
plot data index 0 using 1:2 ls 1, '' index 0 using 1:2:(sprintf($2 >= 100 ? "%.0f" : "%.1f", $2)) with labels offset 0,1 notitle

set title "References (10,000 cards)"
set xlabel "references"
set xrange [6000:5000000]
set autoscale y
set format x "%.0s%c"
plot data index 1 using 1:2 ls 1, '' index 1 using 1:2:(sprintf($2 >= 100 ? "%.0f" : "%.1f", $2)) with labels offset 0,1 notitle

set title "Cards (30,000 references)"
set xlabel "cards"
set xrange [6000:1600000]
plot data index 2 using 1:2 ls 1, '' index 2 using 1:2:(sprintf($2 >= 100 ? "%.0f" : "%.1f", $2)) with labels offset 0,1 notitle

unset multiplot
