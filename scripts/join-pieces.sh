#!/usr/bin/env bash
# Joins the results files of a study run in pieces (see "Running a large
# study in pieces" in the README), installed as tamsel-join-pieces.
#
# Usage: tamsel-join-pieces PIECE... > study-results.txt
#
# Name every piece that was to run, in order, each once (two names of one
# file count as the same piece). Each must have completed: a piece whose
# results file is missing failed at its start (or never ran), one with only
# a <name>.tmp- file beside it stopped while it ran (killed, or ended by an
# error after writing rows, which stay in that file), and one without the
# closing "# Completed successfully" line stopped on an error. A results file
# with a .tmp- file beside it is refused too, whatever the files' times say
# (a copy made with cp -r has fresh ones): the two come from different runs,
# the .tmp- file from one that stopped, and the start time written in each
# file tells whether that run came before or after the complete one.
#
# Every piece must have been run with the same analysis options, which each
# results file lists in its opening comment lines; only these may differ:
# -o and -log, which name a piece's files; -range, -snpid and -exclude_snps,
# which choose its variants; the genotype files of -data and
# -assume_chromosome, as a piece per chromosome reads its own file (the
# sample files must be the same); and -chunk, -printids, -debug,
# -no_clobber, -analysis_name and -analysis_description, which change how a
# run goes or is labelled but not its rows. An option given in one piece and
# left at its default in another counts as a difference.
#
# Only when every piece passes, with the same columns, are their rows
# written to the standard output under one header line (status 0);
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

# The time a results file's run started, from its "started:" comment line
# (empty when the file holds none, as one killed before its first rows).
started() {
  contents "$1" | awk '/^#  started: / { print substr($0, 13); exit } !/^#/ { exit }'
}

# The analysis options of a results file, one "name<TAB>values" line each, in
# the file's (sorted) order, without those that may differ between pieces;
# of -data only the sample files are kept.
analysis_options() {
  contents "$1" | awk '
    /^# Analysis properties:/ { inside = 1; next }
    !inside { if ($0 !~ /^#/) exit; next }
    !/^#   -/ { exit }
    {
      line = substr($0, 5)
      name = line
      sub(/ .*/, "", name)
      value = substr(line, length(name) + 2)
      sub(/ ?\((user-supplied|default)\)$/, "", value)
      if (name ~ /^-(o|log|range|snpid|exclude_snps|assume_chromosome|chunk|printids|debug|no_clobber|analysis_name|analysis_description)$/) next
      if (name == "-data") {
        count = split(value, files, " ")
        value = ""
        for (i = 2; i <= count; i += 2) value = value (value == "" ? "" : " ") files[i]
      }
      print name "\t" value
    }'
}

# describe NAME GIVEN VALUE: how a piece was run as to option NAME (GIVEN is
# 1 when it was given, else empty).
describe() {
  if [ -z "$2" ]; then
    printf 'without %s' "$1"
  elif [ "$1" = -data ]; then
    printf 'with the -data sample file(s) %s' "$3"
  else
    printf 'with %s' "$1${3:+ $3}"
  fi
}

# first_difference OPTIONS REFERENCE-OPTIONS: how the two were run as to the
# first option (by name) in which they differ, "this<TAB>reference".
first_difference() {
  local -A mine=() theirs=()
  local name value
  while IFS=$'\t' read -r name value; do
    [ -n "$name" ] && mine[$name]=$value
  done <<<"$1"
  while IFS=$'\t' read -r name value; do
    [ -n "$name" ] && theirs[$name]=$value
  done <<<"$2"
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    if [ -z "${mine[$name]+x}" ] || [ -z "${theirs[$name]+x}" ] || [ "${mine[$name]}" != "${theirs[$name]}" ]; then
      printf '%s\t%s\n' "$(describe "$name" "${mine[$name]+1}" "${mine[$name]-}")" \
        "$(describe "$name" "${theirs[$name]+1}" "${theirs[$name]-}")"
      return
    fi
  done < <(printf '%s\n%s\n' "$1" "$2" | cut -f 1 | LC_ALL=C sort -u)
}

bad=0
header=
declare -A seen=()
for piece in "$@"; do
  # The same file under two names would give its rows twice.
  if [ -e "$piece" ]; then
    identity=$(stat -L -c '%d:%i' -- "$piece")
  else
    identity=$(realpath -m -- "$piece")
  fi
  if [ -n "${seen[$identity]+x}" ]; then
    if [ "${seen[$identity]}" = "$piece" ]; then
      echo "$piece: is named twice: name each piece once" >&2
    else
      echo "$piece: is the same file as ${seen[$identity]}, named before: name each piece once" >&2
    fi
    bad=1
    continue
  fi
  seen[$identity]=$piece

  # Temporary files beside the piece, left by runs that stopped (or still run).
  leftovers=()
  for file in "$piece".tmp-??????; do
    if [ -e "$file" ]; then
      leftovers+=("$file")
    fi
  done
  if [ ! -e "$piece" ]; then
    if [ ${#leftovers[@]} -gt 0 ]; then
      echo "$piece: stopped while it ran, killed or on an error (only ${leftovers[*]} is there); see its log and run it again" >&2
    else
      echo "$piece: is missing: the piece failed at its start or never ran; see its log" >&2
    fi
    bad=1
    continue
  fi
  complete=0
  if contents "$piece" | grep -q '^# Completed successfully'; then
    complete=1
  fi
  if [ ${#leftovers[@]} -gt 0 ]; then
    bad=1
    for leftover in "${leftovers[@]}"; do
      if [ $complete = 0 ]; then
        echo "$piece: did not complete (no \"# Completed successfully\" line), and $leftover beside it is left by" \
          "a run of the piece that stopped: remove both, see the piece's log and run it again" >&2
        continue
      fi
      # The start times written in the files order the two runs; the files'
      # own times do not (a copy gets new ones).
      this_start=$(started "$piece")
      that_start=$(started "$leftover")
      if [ -z "$this_start" ] || [ -z "$that_start" ] || [ "$this_start" = "$that_start" ]; then
        echo "$piece: $leftover beside it is left by a run of the piece that stopped (or still runs), killed or on" \
          "an error; $piece completed: remove $leftover, and if that run was to replace $piece, see its log and" \
          "run the piece again" >&2
      elif [[ "$that_start" < "$this_start" ]]; then
        echo "$piece: $leftover beside it is left by an earlier run of the piece that stopped (started" \
          "$that_start; $piece started $this_start and completed): remove $leftover" >&2
      else
        echo "$piece: $leftover beside it is left by a later run of the piece that stopped (or still runs)," \
          "killed or on an error (started $that_start; $piece, which completed, started $this_start): remove" \
          "$leftover, and if that run was to replace $piece, see its log and run the piece again" >&2
      fi
    done
    continue
  fi
  if [ $complete = 0 ]; then
    echo "$piece: did not complete (no \"# Completed successfully\" line); see its log" >&2
    bad=1
    continue
  fi
  options=$(analysis_options "$piece")
  columns=$(contents "$piece" | grep -v '^#' | head -n 1)
  if [ -z "$header" ]; then
    header=$columns
    header_piece=$piece
    header_options=$options
  elif [ "$options" != "$header_options" ]; then
    IFS=$'\t' read -r this that < <(first_difference "$options" "$header_options")
    echo "$piece: was run $this, $header_piece $that: every piece must be run with the same analysis options" \
      "(all but -o, -log, the options that choose variants and the genotype files)" >&2
    bad=1
  elif [ "$columns" != "$header" ]; then
    echo "$piece: has other columns than $header_piece: every piece must be run with the same analysis options" >&2
    bad=1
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
