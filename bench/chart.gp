# Time against pages, log-log: the command's run, the floor of its file work
# and the jq yardstick, best of several runs each. Called by bench/run.sh:
#   gnuplot -e "data='chart.tsv'; output='performance.png'" bench/chart.gp
set terminal pngcairo size 800,520 font ",11"
set output output
set datafile separator "\t"
set key top left box
set logscale xy
set xrange [500:200000]
set key opaque
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "pages"
set ylabel "seconds (best run)"
set format x "%.0s%c"
set title "One run over a document: limesifter against its floor and jq"
plot data using 1:2 skip 1 with linespoints lw 2 pt 7 title "limesifter run", \
     data using 1:3 skip 1 with linespoints lw 2 pt 9 title "floor (its file work alone)", \
     data using 1:4 skip 1 with linespoints lw 2 pt 5 title "jq (the same selection)"
