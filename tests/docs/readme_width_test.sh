#!/usr/bin/env bash
# The release's readme is read in a plain text editor: no line is wider than
# WIDTH columns, a full-width character taking two.
#   readme_width_test.sh WIDTH FILE
set -u
width=$1
file=$2
perl -CSD -ne '
  BEGIN { $limit = shift @ARGV; $bad = 0 }
  chomp;
  my $columns = 0;
  $columns += /[\p{Ea=W}\p{Ea=F}]/ ? 2 : 1 for split //;
  if ($columns > $limit) { print "FAIL line $.: $columns columns: $_\n"; $bad = 1 }
  END { print "ok   every line within $limit columns\n" unless $bad; exit $bad }
' "$width" "$file"
