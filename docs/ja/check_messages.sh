#!/usr/bin/env bash
# Checks that the Japanese guide's message tables and the plug-in's messages
# agree, both ways:
#   - every message the plug-in can show (the text of each ShowMessage call in
#     extraction/, plugin/ and profile/, and each text DocumentErrorText
#     returns) stands in a table row of the guide's section "メッセージ一覧"
#     as a code span, exactly;
#   - every code span in those rows is such a message.
# So a new or reworded message fails until the guide documents it, and a
# message that is gone fails until the guide drops it.
#
#   docs/ja/check_messages.sh [GUIDE [SOURCE_ROOT]]
#
# GUIDE defaults to guide.md beside this script, SOURCE_ROOT to the checkout
# holding it. The guide quotes each message as the user sees it: every
# literal part exactly, and where a part is made at run time (a command's
# name, a path) an example of it, never a placeholder: a span holding 〈 or 〉
# is refused. Needs only perl.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
guide=${1:-$here/guide.md}
root=${2:-$(cd "$here/../.." && pwd)}

sources=()
for dir in extraction plugin profile; do
  for file in "$root/$dir"/*.cpp "$root/$dir"/*.h; do
    [ -f "$file" ] && sources+=("$file")
  done
done
if [ ${#sources[@]} -eq 0 ]; then
  echo "check_messages: no sources under $root" >&2
  exit 2
fi
[ -f "$guide" ] || { echo "check_messages: no guide $guide" >&2; exit 2; }

exec perl -CSD -Mutf8 -e '
use strict;
use warnings;

# A part made at run time, as the guide gives an example of it: some text,
# and no placeholder brackets 〈 〉.
my $RUN_TIME = "[^\x{3008}\x{3009}]+";

# C++ source to tokens: [kind, text]; comments and blanks dropped.
sub tokens {
  my ($code) = @_;
  my @out;
  while (length $code) {
    if ($code =~ s{\A\s+}{}) { next }
    if ($code =~ s{\A//[^\n]*}{}) { next }
    if ($code =~ s{\A/\*.*?\*/}{}s) { next }
    if ($code =~ s{\A"((?:[^"\\\n]|\\.)*)"}{}) {
      my $text = $1;
      $text =~ s{\\(.)}{ my %e = (n => "\n", t => "\t", r => "\r");
                          exists $e{$1} ? $e{$1} : $1 }ge;
      push @out, ["str", $text];
      next;
    }
    if ($code =~ s{\A\x27(?:[^\x27\\]|\\.)*\x27}{}) { push @out, ["chr", ""]; next }
    if ($code =~ s{\A([A-Za-z_]\w*)}{}) { push @out, ["id", $1]; next }
    if ($code =~ s{\A(::)}{}) { push @out, ["op", $1]; next }
    $code =~ s{\A(.)}{}s;
    push @out, ["op", $1];
  }
  return @out;
}

# Index of the token that closes the bracket opened at $open.
sub closing {
  my ($t, $open) = @_;
  my ($o, $c) = $t->[$open][1] eq "(" ? ("(", ")") : ("{", "}");
  my $depth = 0;
  for my $i ($open .. $#$t) {
    next unless $t->[$i][0] eq "op";
    $depth++ if $t->[$i][1] eq $o;
    $depth-- if $t->[$i][1] eq $c;
    return $i if $depth == 0;
  }
  return $#$t;
}

# Splits tokens at a top-level separator.
sub split_top {
  my ($sep, @t) = @_;
  my (@parts, @cur);
  my $depth = 0;
  for my $tok (@t) {
    if ($tok->[0] eq "op") {
      $depth++ if $tok->[1] =~ /[([{]/;
      $depth-- if $tok->[1] =~ /[)\]}]/;
      if ($depth == 0 && $tok->[1] eq $sep) { push @parts, [@cur]; @cur = (); next }
    }
    push @cur, $tok;
  }
  push @parts, [@cur];
  return @parts;
}

# One operand of a "+" chain: its literal text, or undef when it is not a
# literal (adjacent literals and std::string("...") count as literals).
sub literal_of {
  my @t = @_;
  if (@t >= 4 && $t[0][1] eq "std" && $t[1][1] eq "::" && $t[2][1] eq "string"
      && $t[3][1] eq "(" && $t[-1][1] eq ")") {
    @t = @t[4 .. $#t - 1];
  }
  return undef if !@t || grep { $_->[0] ne "str" } @t;
  return join "", map { $_->[1] } @t;
}

# A message as a pattern: literal parts as they are, each part made at run
# time as an example of it.
sub pattern_of {
  return join "", map { defined $_ ? quotemeta($_) : $RUN_TIME } @_;
}

my $guide_file = shift @ARGV;
my (%messages, @problems);   # pattern => where it was found
for my $file (@ARGV) {
  open my $in, "<", $file or die "$file: $!";
  local $/;
  my @t = tokens(scalar <$in>);
  close $in;
  (my $short = $file) =~ s{.*/([^/]+/[^/]+)\z}{$1};
  for my $i (0 .. $#t - 1) {
    next unless $t[$i][0] eq "id" && $t[$i + 1][1] eq "(";
    my $close = closing(\@t, $i + 1);
    if ($t[$i][1] eq "ShowMessage") {
      my @args = split_top(",", @t[$i + 2 .. $close - 1]);
      my @parts = map { literal_of(@$_) } split_top("+", @{$args[-1]});
      next unless grep { defined && length } @parts;   # passes a text on
      $messages{pattern_of(@parts)} //= $short;
    } elsif ($t[$i][1] eq "DocumentErrorText" && $close + 1 <= $#t
             && $t[$close + 1][1] eq "{") {
      my $end = closing(\@t, $close + 1);
      for my $j ($close + 2 .. $end - 2) {
        next unless $t[$j][0] eq "id" && $t[$j][1] eq "return";
        my ($k, @lits) = ($j + 1);
        push @lits, $t[$k++][1] while $t[$k][0] eq "str";
        next unless @lits && $t[$k][1] eq ";";
        $messages{pattern_of(join "", @lits)} //= $short;
      }
    }
  }
}
push @problems, "no message found in the sources" unless %messages;

# The code spans of the table rows in the guide section "メッセージ一覧".
open my $g, "<", $guide_file or die "$guide_file: $!";
my ($in_section, @spans);
while (my $line = <$g>) {
  if ($line =~ /\A## /) { $in_section = $line =~ /\A## メッセージ一覧\s*\z/; next }
  next unless $in_section && $line =~ /\A\|/;
  push @spans, $1 while $line =~ /`([^`]+)`/g;
}
close $g;
push @problems, "the guide has no message table" unless @spans;

for my $span (grep { /[\x{3008}\x{3009}]/ } @spans) {
  push @problems, "a placeholder instead of the text shown: \"$span\"";
}
for my $pattern (sort keys %messages) {
  next if grep { /\A$pattern\z/ } @spans;
  (my $shown = $pattern) =~ s/\Q$RUN_TIME\E/…/g;
  $shown =~ s/\\(.)/$1/g;
  push @problems, "not in the guide: \"$shown\" ($messages{$pattern})";
}
for my $span (@spans) {
  next if grep { $span =~ /\A$_\z/ } keys %messages;
  push @problems, "in the guide but shown by no source: \"$span\"";
}

if (@problems) { print STDERR "check_messages: $_\n" for @problems; exit 1 }
printf "check_messages: the guide documents all %d messages\n", scalar keys %messages;
' "$guide" "${sources[@]}"
