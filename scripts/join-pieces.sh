#!/usr/bin/env bash
# Joins the results files of a study run in pieces (see "Running a large
# study in pieces" in the README), installed as tamsel-join-pieces.
#
# Usage: tamsel-join-pieces PIECE... > study-results.txt
#
# Name every piece that was to run, in order. Each must have completed: a
# piece whose results file is missing failed at its start (or never ran),
# one with only a <name>.tmp- file beside it stopped while it ran (killed,
# or ended by an error after writing rows, which stay in that file), and
# one without the closing "# Completed successfully" line stopped on an
# error; a results file older than a .tmp- file beside it is an earlier
# run's. Only when every piece completed, with the same columns, are their
# rows written to the standard output under one header line (status 0);
# otherwise each bad piece is named on the standard error, nothing is
# written and the status is 1. Pieces may be gzip-compressed.
set -u
if [ $# -eq 0 ]; then
  echo "usage: $(basename "$0") PIECE... > joined.txt" >&2
  exit 2
fi

# The piece's text, whether plain or gzip-compressed.
contents() {
  gzip -cdf -- "$1"
}

bad=0
header=
for piece in "$@"; do
  # The temporary file of a run that was killed or failed after writing rows,
  # written after the results file (a leftover of such a run that a later run
  # replaced is older).
  leftover=
  while IFS= read -r file; do
    if [ ! -e "$piece" ] || [ "$file" -nt "$piece" ]; then
      leftover=$file
    fi
  done < <(compgen -G "$piece.tmp-*")
  if [ ! -e "$piece" ]; then
    if [ -n "$leftover" ]; then
      echo "$piece: stopped while it ran, killed or on an error (only $leftover is there); see its log and run it again" >&2
    else
      echo "$piece: is missing: the piece failed at its start or never ran; see its log" >&2
    fi
    bad=1
  elif [ -n "$leftover" ]; then
    echo "$piece: a later run of the piece stopped while it ran ($leftover is newer), so this file is an earlier run's;" \
      "see its log and run the piece again" >&2
    bad=1
  elif ! contents "$piece" | grep -q '^# Completed successfully'; then
    echo "$piece: did not complete (no \"# Completed successfully\" line); see its log" >&2
    bad=1
  else
    columns=$(contents "$piece" | grep -v '^#' | head -n 1)
    if [ -z "$header" ]; then
      header=$columns
      header_piece=$piece
    elif [ "$columns" != "$header" ]; then
      echo "$piece: has other columns than $header_piece: every piece must be run with the same analysis options" >&2
      bad=1
    fi
  fi
done
if [ $bad != 0 ]; then
  echo "Nothing joined: mend the pieces named above." >&2
  exit 1
fi

echo "$header"
for piece in "$@"; do
  contents "$piece" | awk '/^#/ { next } header_seen++ { print }'
done
