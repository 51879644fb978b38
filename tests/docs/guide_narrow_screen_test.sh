#!/usr/bin/env bash
# The guide's page stays readable on a phone's width: its stylesheet keeps
# the rule for narrow screens (an @media (max-width: ...) block that makes
# table rows and cells blocks and hides the header row), code blocks do not
# wrap (white-space: pre on `pre code`, the block scrolling sideways), and
# the labels that the narrow layout writes before the cells of the
# three-column tables are those tables' own column headings.
#
# The check runs on the stylesheet and guide as they are (it must pass), and
# on copies each spoiled in one way (each must fail), so that a check that
# stopped looking would be seen.
#   guide_narrow_screen_test.sh GUIDE_CSS GUIDE
set -u
css=$1 guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check CSS GUIDE: prints what is wrong, exits 1 if anything is.
check() {
  perl -CSD -Mutf8 -e '
    use strict; use warnings;
    my ($css_file, $guide_file) = @ARGV;
    local $/;
    open my $c, "<:encoding(UTF-8)", $css_file or die "$css_file: $!";
    my $css = <$c>; close $c;
    open my $g, "<:encoding(UTF-8)", $guide_file or die "$guide_file: $!";
    my $guide = <$g>; close $g;
    $css =~ s{/\*.*?\*/}{}gs;

    # Top-level rules and @media blocks: [condition or "", selector, body].
    my @rules;
    my $rest = $css;
    while ($rest =~ /\S/) {
      if ($rest =~ s/\A\s*\@media([^{]*)\{//) {
        my $cond = $1; my $depth = 1; my $inner = "";
        while ($depth > 0 && length $rest) {
          my $ch = substr($rest, 0, 1, "");
          $depth++ if $ch eq "{"; $depth-- if $ch eq "}";
          $inner .= $ch if $depth > 0;
        }
        push @rules, [$cond, $1, $2] while $inner =~ s/\A\s*([^{}]+?)\s*\{([^{}]*)\}//;
      } elsif ($rest =~ s/\A\s*([^{}]+?)\s*\{([^{}]*)\}//) {
        push @rules, ["", $1, $2];
      } else { last }
    }
    my @problems;
    # Declarations for SELECTOR (one of a rule'"'"'s comma-separated list),
    # in the narrow block or at top level.
    my $decl = sub {
      my ($narrow, $selector, $property) = @_;
      my $value;
      for my $r (@rules) {
        next if $narrow ? $r->[0] !~ /max-width/ : $r->[0] ne "";
        next unless grep { s/^\s+|\s+$//gr eq $selector } split /,/, $r->[1];
        $value = $1 while $r->[2] =~ /(?:^|;)\s*\Q$property\E\s*:\s*([^;]+?)\s*(?:;|$)/g;
      }
      return $value;
    };
    push @problems, "no \@media (max-width: ...) block"
      unless grep { $_->[0] =~ /max-width/ } @rules;
    for my $sel (qw(table tbody tr td)) {
      my $v = $decl->(1, $sel, "display") // "";
      push @problems, "narrow screens: $sel is not display: block ($v)" unless $v eq "block";
    }
    my $thead = $decl->(1, "thead", "display") // "";
    push @problems, "narrow screens: the header row is not hidden" unless $thead eq "none";
    my $ws = $decl->(0, "pre code", "white-space") // "";
    push @problems, "pre code is not white-space: pre ($ws): code blocks wrap"
      unless $ws eq "pre";
    my $ox = $decl->(0, "pre", "overflow-x") // "";
    push @problems, "pre does not scroll sideways (overflow-x: $ox)" unless $ox eq "auto";

    # The labels of the narrow layout against the guide'"'"'s three-column tables.
    my %label;
    for my $r (@rules) {
      next unless $r->[0] =~ /max-width/;
      for my $s (split /,/, $r->[1]) {
        next unless $s =~ /td:nth-child\((\d)\)::before/;
        my $n = $1;
        $label{$n} = $1 if $r->[2] =~ /content\s*:\s*"([^"]*)"/;
      }
    }
    my $tables = 0;
    while ($guide =~ /^\|([^\n]*)\|\n\|(?:-+\|)+\n/mg) {
      my @head = map { s/^\s+|\s+$//gr } split /\|/, $1;
      next unless @head == 3;
      $tables++;
      for my $n (2, 3) {
        my $want = $head[$n - 1];
        my $got = $label{$n} // "(none)";
        push @problems, "narrow label of column $n is \"$got\", the table heading \"$want\""
          unless $got eq $want;
      }
    }
    push @problems, "the guide has no three-column table" unless $tables;
    if (@problems) { print "     $_\n" for @problems; exit 1 }
    exit 0;
  ' "$1" "$2"
}

# name | file to spoil (css or guide) | expected | Perl substitution
cases=(
  'as-they-are|none|pass|'
  'no-narrow-rule|css|fail|s/\@media \(max-width:[^{]*\{.*\n\}\n//s'
  'rows-not-stacked|css|fail|s/(table, tbody, tr, td \{\s*display:) block/$1 table-row/'
  'header-row-shown|css|fail|s/table colgroup, thead \{/table colgroup {/'
  'code-blocks-wrap|css|fail|s/white-space: pre;/white-space: pre-wrap;/'
  'a-label-of-another-heading|css|fail|s/content: "対処";/content: "対応";/'
  'a-table-heading-renamed|guide|fail|s/\| メッセージ \| 表示される場面 \| 対処 \|/| メッセージ | 場面 | 対処 |/'
)

passed=0 failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name which expected edit <<<"$entry"
  cp "$css" "$work/guide.css"
  cp "$guide" "$work/guide.md"
  if [ "$which" != none ]; then
    target=$work/guide.$([ "$which" = css ] && echo css || echo md)
    original=$([ "$which" = css ] && echo "$css" || echo "$guide")
    perl -CSD -Mutf8 -0777 -pi -e "$edit" "$target"
    # An edit that matched nothing would test the files as they are.
    if cmp -s "$original" "$target"; then
      echo "FAIL $name: the edit changed nothing"
      failed=$((failed + 1))
      continue
    fi
  fi
  if check "$work/guide.css" "$work/guide.md" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$expected" ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: the check answered $got, expected $expected"
    cat "$work/out"
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
