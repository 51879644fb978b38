#!/usr/bin/env bash
# Prints the edges "folder -> folder" that the #include lines of the sources
# make, one a line, sorted; a folder's includes of itself are left out.
#
#   scripts/include-graph.sh [--tests] [--check] [--tree DIR]
#
# A folder is a layer of the product: core, extraction, profile, plugin,
# docuworks, module, resources, the stand-in library (standin), and the
# platform folders by platform
# (platform/posix, host/win32, standin/posix, ...). Tests are left
# out unless --tests. --check also looks for a cycle among the edges and
# exits 1, naming the folders on it, when there is one. --tree reads the
# sources of another tree laid out the same way (default: this checkout).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"

tree="$(dirname "$0")/.."
with_tests=0
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --tests) with_tests=1 ;;
    --check) check=1 ;;
    --tree) tree=${2:?--tree needs a folder}; shift ;;
    -h|--help) print_help "$0"; exit 0 ;;
    *) echo "include-graph: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
cd "$tree"

roots=(core extraction profile plugin docuworks module platform host resources
  runtime standin)
[ "$with_tests" = 1 ] && roots+=(tests)
present=()
for root in "${roots[@]}"; do
  if [ -e "$root" ]; then present+=("$root"); fi
done
[ ${#present[@]} -gt 0 ] || { echo "include-graph: no sources in $tree" >&2; exit 1; }

# The folder a path belongs to: a platform's folder is its own node.
folder_of='
  function folder_of(path,    n, p, f) {
    n = split(path, p, "/")
    f = p[1]
    if (f == "platform" || f == "host" || f == "module" || f == "runtime") {
      if (n > 2) f = f "/" p[2]
    } else if (f == "standin") {
      if (n > 2 && (p[2] == "posix" || p[2] == "win32")) f = f "/" p[2]
    } else if (f == "tests" && n > 2) {
      f = f "/" p[2]
    }
    return f
  }'

# One awk reads every source, named on its standard input, and prints each
# quoted include once per including folder as "folder<TAB>path". Includes
# are written from the top of the tree; a bare name is a neighbour of the
# including file.
includes() {
  find "${present[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \
    -o -name '*.rc' -o -name '*.in' \) |
  awk "$folder_of"'
    {
      file = $0
      from = folder_of(file)
      dir = file
      sub(/\/[^\/]*$/, "", dir)
      while ((getline line < file) > 0) {
        if (!match(line, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/)) continue
        included = substr(line, 1, RLENGTH - 1)
        sub(/^[^"]*"/, "", included)
        if (included !~ /\//) included = dir "/" included
        if (!((from, included) in seen)) {
          seen[from, included]
          print from "\t" included
        }
      }
      close(file)
    }'
}

# Only includes of files of the tree make edges ([ -e ] is a builtin: no
# process per line).
edges=$(
  includes | while IFS=$'\t' read -r from included; do
    if [ -e "$included" ]; then printf '%s\t%s\n' "$from" "$included"; fi
  done |
  awk -F '\t' "$folder_of"'
    { to = folder_of($2); if ($1 != to) print $1 " -> " to }' |
  sort -u
)
printf '%s\n' "$edges"

if [ "$check" = 1 ]; then
  # tsort names the folders of each loop it meets on its standard error.
  if ! loops=$(printf '%s\n' "$edges" | awk -F' -> ' 'NF == 2 { print $1, $2 }' |
      tsort 2>&1 >/dev/null); then
    on_cycle=$(printf '%s\n' "$loops" | sed -n 's/^tsort: \([^ :]*\)$/\1/p' | sort -u)
    [ -n "$on_cycle" ] || { printf '%s\n' "$loops" >&2; exit 1; }
    echo "include-graph: folders on a cycle: $(echo $on_cycle)" >&2
    exit 1
  fi
fi
