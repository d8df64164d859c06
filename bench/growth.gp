# Draws bench/growth.png from bench/growth.dat (written by run.sh):
# cardrestore's wall time over the lean floor's (standard output to a pipe)
# and the peak memory of both, against the name length (block 0), the number
# of references (block 1) and the number of cards (block 2), on log scales.
# A point estimated from prefixes of its card list (column 7 is 1) is drawn
# open; its peak is that of the longer prefix's run.
#
#   gnuplot -e "data='bench/growth.dat'; out='bench/growth.png'" bench/growth.gp
set terminal pngcairo size 1500,900 font "DejaVu Sans,12" linewidth 1.5
set output out
set logscale xy
set grid
set style data linespoints
set style line 1 lc rgb "#1f5fb4" pt 7 ps 1.2
set style line 2 lc rgb "#1f5fb4" pt 6 ps 1.6
set style line 3 lc rgb "#ff7f0e" pt 13 ps 1.2 dt 4
set multiplot layout 2,3 title "cardrestore against the lean floor (standard output to a pipe)" font ",15"

ratioLabel(r) = sprintf(r >= 100 ? "%.0f" : "%.1f", r)
measured(e, v) = e == 0 ? v : 1/0
estimated(e, v) = e == 1 ? v : 1/0
array blockTitle[3] = ["Name length (10,000 x 30,000)", "References (10,000 cards)", "Cards (30,000 references)"]
array blockAxis[3] = ["bytes per name (about)", "references", "cards"]

do for [b = 0:2] {
  set title blockTitle[b + 1]
  set xlabel blockAxis[b + 1]
  set ylabel "cardrestore ÷ lean floor"
  set format x (b == 0 ? "%g" : "%.0s%c")
  set autoscale x
  set offsets graph 0.05, graph 0.05, graph 0.15, 0
  set yrange [1:*]
  set key bottom right
  plot data index b using 1:4 with lines ls 1 notitle, \
       '' index b using 1:(measured($7, $4)) with points ls 1 title "measured (pairs)", \
       '' index b using 1:(estimated($7, $4)) with points ls 2 title "estimated from prefixes", \
       '' index b using 1:4:(ratioLabel($4)) with labels offset 0,1 notitle
}

do for [b = 0:2] {
  set title "Peak memory: ".blockTitle[b + 1]
  set xlabel blockAxis[b + 1]
  set ylabel "MiB"
  set yrange [1:*]
  set offsets graph 0.05, graph 0.05, graph 0.1, 0
  set format x (b == 0 ? "%g" : "%.0s%c")
  set key top left Left reverse samplen 2
  plot data index b using 1:5 with lines ls 1 notitle, \
       '' index b using 1:(measured($7, $5)) with points ls 1 title "cardrestore", \
       '' index b using 1:(estimated($7, $5)) with points ls 2 title "cardrestore, 2P cards (estimated)", \
       '' index b using 1:6 title "lean floor" ls 3
}

unset multiplot
