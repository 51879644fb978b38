#!/usr/bin/env bash
# Prints the edges "folder -> folder" that the #include lines of the sources
# make, one a line, sorted; a folder's includes of itself are left out.
#
#   scripts/include-graph.sh [--tests] [--check]
#
# A folder is a layer of the product: core, extraction, profile, plugin,
# docuworks, module, resources, and the platform folders by platform
# (platform/posix, host/win32, docuworks/standin/posix, ...). Tests are left
# out unless --tests. --check also looks for a cycle among the edges and
# exits 1, naming a folder on it, when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=0
check=0
for arg in "$@"; do
  case $arg in
    --tests) with_tests=1 ;;
    --check) check=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "include-graph: unknown option $arg" >&2; exit 2 ;;
  esac
done

roots=(core extraction profile plugin docuworks module platform host resources)
[ "$with_tests" = 1 ] && roots+=(tests)

# The folder a path belongs to: a platform's folder is its own node.
folder_of() {
  awk '{
    n = split($0, p, "/")
    f = p[1]
    if (f == "platform" || f == "host" || f == "module") {
      if (n > 2) f = f "/" p[2]
    } else if (f == "docuworks" && p[2] == "standin") {
      f = "docuworks/standin"
      if (n > 3 && (p[3] == "posix" || p[3] == "win32")) f = f "/" p[3]
    } else if (f == "tests" && n > 2) {
      f = f "/" p[2]
    }
    print f
  }'
}

edges=$(
  find "${roots[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \
    -o -name '*.rc' -o -name '*.in' \) | sort |
  while IFS= read -r file; do
    from=$(printf '%s\n' "$file" | folder_of)
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while IFS= read -r included; do
      # Includes are written from the top of the tree; a bare name is a
      # neighbour of the including file.
      case $included in
        */*) ;;
        *) included=$(dirname "$file")/$included ;;
      esac
      [ -e "$included" ] || continue
      to=$(printf '%s\n' "$included" | folder_of)
      [ "$from" != "$to" ] && printf '%s -> %s\n' "$from" "$to"
    done
  done | sort -u
)
printf '%s\n' "$edges"

if [ "$check" = 1 ]; then
  # Folders with no edge in, or none out, lie on no cycle: take them away
  # until none is left; whatever stays lies on a cycle.
  left=$(printf '%s\n' "$edges" | awk -F' -> ' 'NF == 2 {
      from[++e] = $1; to[e] = $2; node[$1]; node[$2]
    }
    END {
      do {
        changed = 0
        split("", in_); split("", out)
        for (i = 1; i <= e; i++) {
          if ((from[i] in node) && (to[i] in node)) { out[from[i]]++; in_[to[i]]++ }
        }
        for (n in node) {
          if (!(n in in_) || !(n in out)) { delete node[n]; changed = 1 }
        }
      } while (changed)
      for (n in node) print n
    }' | sort)
  if [ -n "$left" ]; then
    echo "include-graph: folders on a cycle: $(echo $left)" >&2
    exit 1
  fi
fi
