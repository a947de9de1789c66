#!/usr/bin/env bash
# Joins the results files of a study run in pieces (see "Running a large
# study in pieces" in the README), installed as tamsel-join-pieces.
#
# Usage: tamsel-join-pieces PIECE... > study-results.txt
#
# Name every piece that was to run, in any order, each once (two names of
# one file count as the same piece); the rows are written piece after piece
# in genomic order, by the first variant of each. Each must have completed: a piece whose
# results file is missing failed at its start (or never ran), one with only
# a <name>.tmp- file beside it stopped while it ran (killed, or ended by an
# error after writing rows, which stay in that file; of a name too long for
# ".tmp-" and six characters, the .tmp- file takes as much of its start as
# the file system allows), and one without the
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
# sample files must be the same files: a relative name is looked up from the
# folder the join runs in, so that one file named two ways agrees); and
# -chunk, -printids, -debug, -no_clobber, -analysis_name and
# -analysis_description, which change how a run goes or is labelled but not
# its rows. An option given in one piece and left at its default in another
# counts as a difference.
#
# No variant may be in two pieces (overlapping ranges, or a copy of a piece
# named beside it, would give its row twice). A variant is its identifying
# columns: alternate_ids, rsid, chromosome, position, alleleA and alleleB.
# Only the rows of pieces whose positions on a chromosome overlap are
# compared, and those by sort, so that pieces of millions of rows are never
# held in memory.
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

# temporary_stem PIECE: what the name of a temporary file that a run
# writing PIECE writes through begins with: PIECE itself, or where PIECE's
# own name leaves no room for ".tmp-" and six characters within the longest
# name that its folder's file system takes, its folder and as much of that
# name as fits, cut before a character (never inside a UTF-8 sequence), as
# the run cuts it.
temporary_stem() {
  local LC_ALL=C
  local folder=. name=$1 longest end
  if [[ "$1" == */* ]]; then
    folder=${1%/*}
    name=${1##*/}
  fi
  longest=$(getconf NAME_MAX "${folder:-/}" 2>/dev/null) || longest=255
  [[ "$longest" =~ ^[0-9]+$ ]] || longest=255
  if ((${#name} + 11 <= longest)); then
    printf '%s' "$1"
    return
  fi
  end=$((longest > 11 ? longest - 11 : 0))
  while ((end > 0)) && [[ "${name:end:1}" == [$'\x80'-$'\xbf'] ]]; do
    end=$((end - 1))
  done
  printf '%s' "${1:0:${#1}-${#name}}${name:0:end}"
}

# The -o that a results file records among its analysis options (empty
# where it holds none, as a temporary file of a run killed before its first
# rows).
recorded_output() {
  contents "$1" | awk '
    /^#   -o / { value = substr($0, 8); sub(/ \((user-supplied|default)\)$/, "", value); print value; exit }
    !/^#/ { exit }'
}

# The time a results file's run started, from its "started:" comment line
# (empty when the file holds none, as one killed before its first rows).
started() {
  contents "$1" | awk '/^#  started: / { print substr($0, 13); exit } !/^#/ { exit }'
}

# data_files VALUE: the file names of a -data value as a results file
# records it (the names joined by single blanks), one a line. A name may
# hold blanks itself: the value is cut into names of files found from
# here, an even number of them (a genotype file and a sample file per
# cohort), the shortest names first; where no cut finds every file, at
# every blank, runs of blanks as one.
data_files() {
  data_words=()
  data_names=()
  local rest=$1
  while [[ "$rest" == *" "* ]]; do
    data_words+=("${rest%% *}")
    rest=${rest#* }
  done
  data_words+=("$rest")
  if ! cut_data_from 0; then
    read -ra data_names <<<"$1"
  fi
  printf '%s\n' "${data_names[@]}"
}

# cut_data_from FROM: whether data_words from FROM on are cut into names of
# files found, added to data_names.
cut_data_from() {
  local from=$1 to name=
  if [ "$from" = "${#data_words[@]}" ]; then
    [ $((${#data_names[@]} % 2)) = 0 ]
    return
  fi
  for ((to = from; to < ${#data_words[@]}; ++to)); do
    if [ "$to" = "$from" ]; then name=${data_words[to]}; else name+=" ${data_words[to]}"; fi
    if [ -e "$name" ]; then
      data_names+=("$name")
      cut_data_from $((to + 1)) && return 0
      unset 'data_names[${#data_names[@]}-1]'
    fi
  done
  return 1
}

# The analysis options of a results file, one "name<TAB>key<TAB>values" line
# each, in the file's (sorted) order, without those that may differ between
# pieces; of -data only the sample files are kept. Two pieces agree on an
# option when its keys agree: the values themselves, except that each sample
# file is keyed by its device and inode where it is found, so that two names
# of one file agree.
analysis_options() {
  local name value key file k
  local -a files
  while IFS=$'\t' read -r name value; do
    key=$value
    if [ "$name" = -data ]; then
      mapfile -t files < <(data_files "$value")
      key=
      value=
      for ((k = 1; k < ${#files[@]}; k += 2)); do
        file=${files[k]}
        key+=" $(file_key "$file")"
        [[ "$file" != *" "* ]] || file=$(printf '%q' "$file")
        value+="${value:+ }$file"
      done
    fi
    printf '%s\t%s\t%s\n' "$name" "$key" "$value"
  done < <(contents "$1" | awk '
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
      print name "\t" value
    }')
}

# file_key NAME: "file:<device>:<inode>" of the file NAME names from here, or
# "name:NAME" when there is none.
file_key() {
  if [ -e "$1" ]; then
    printf 'file:%s' "$(stat -L -c '%d:%i' -- "$1")"
  else
    printf 'name:%s' "$1"
  fi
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
# first option (by name) whose keys differ, "this<TAB>reference<TAB>name".
first_difference() {
  local -A mine=() theirs=() shown_mine=() shown_theirs=()
  local name key value
  while IFS=$'\t' read -r name key value; do
    [ -n "$name" ] && mine[$name]=$key && shown_mine[$name]=$value
  done <<<"$1"
  while IFS=$'\t' read -r name key value; do
    [ -n "$name" ] && theirs[$name]=$key && shown_theirs[$name]=$value
  done <<<"$2"
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    if [ -z "${mine[$name]+x}" ] || [ -z "${theirs[$name]+x}" ] || [ "${mine[$name]}" != "${theirs[$name]}" ]; then
      printf '%s\t%s\t%s\n' "$(describe "$name" "${mine[$name]+1}" "${shown_mine[$name]-}")" \
        "$(describe "$name" "${theirs[$name]+1}" "${shown_theirs[$name]-}")" "$name"
      return
    fi
  done < <(printf '%s\n%s\n' "$1" "$2" | cut -f 1 | LC_ALL=C sort -u)
}

# delimiter_of HEADER: what separates the columns of a results file whose
# column names are HEADER, in words: the character after "alternate_ids",
# the first name, as the row functions below take it.
delimiter_of() {
  case "${1:13:1}" in
    ,) printf 'commas' ;;
    $'\t') printf 'tabs' ;;
    *) printf 'spaces' ;;
  esac
}

# keys OPTIONS: the names and keys of analysis_options' lines, which decide
# whether two pieces were run alike.
keys() {
  cut -f 1,2 <<<"$1"
}

# Awk functions for the rows of results files. set_delimiter(HEADER) takes
# the delimiter from the column names (the character after "alternate_ids",
# the first) and sets FS for the rows. identify() puts the identifying
# columns of the row in $0 in id[1] to id[6] (alternate_ids, rsid,
# chromosome, position, alleleA, alleleB) and returns the row's text up to
# their end, which is the same for the same variant in every piece. place()
# puts the row's chromosome and position alone in id[3] and id[4].
# shellcheck disable=SC2016 # awk code, expanded by awk
row_functions='
function set_delimiter(header) {
  delimiter = substr(header, 14, 1)
  if (delimiter != "\t" && delimiter != ",") delimiter = " "
  FS = delimiter
}
function identify(    k, i, n, c, quoted, cell) {
  if (delimiter != "," || index($0, "\"") == 0) {
    for (k = 1; k <= 6; ++k) id[k] = $k
    return id[1] delimiter id[2] delimiter id[3] delimiter id[4] delimiter id[5] delimiter id[6]
  }
  # A comma-separated row with a quoted cell: "a,b" is one cell, and "" in
  # quotes stands for one quote.
  k = 1
  cell = ""
  quoted = 0
  n = length($0)
  for (i = 1; i <= n; ++i) {
    c = substr($0, i, 1)
    if (quoted) {
      if (c != "\"") cell = cell c
      else if (substr($0, i + 1, 1) == "\"") { cell = cell c; ++i }
      else quoted = 0
    } else if (c == "\"") quoted = 1
    else if (c == ",") { id[k] = cell; cell = ""; if (++k > 6) break }
    else cell = cell c
  }
  if (k <= 6) id[k] = cell
  return substr($0, 1, i - 1)
}
function place() {
  if (delimiter != "," || index($0, "\"") == 0) {
    id[3] = $3
    id[4] = $4
  } else {
    identify()
  }
}'

# read_intervals() reads the file named by the variable intervals, a line
# "chromosome<TAB>from<TAB>to" per interval, into n[chromosome] (the number
# of its intervals) and from[chromosome, k], to[chromosome, k].
# shellcheck disable=SC2016 # awk code, expanded by awk
read_intervals='
function read_intervals(    line, f, k) {
  while ((getline line < intervals) > 0) {
    split(line, f, "\t")
    k = ++n[f[1]]
    from[f[1], k] = f[2] + 0
    to[f[1], k] = f[3] + 0
  }
}'

# summarise INDEX PIECE: a first line "<complete> <rows>" (complete is 1 when
# the piece has its "# Completed successfully" line), then for each
# chromosome of its rows "INDEX<TAB>chromosome<TAB>lowest<TAB>highest
# position". One pass over the piece, in constant memory.
summarise() {
  contents "$2" | awk -v piece="$1" "$row_functions"'
    /^#/ {
      if (index($0, "# Completed successfully") == 1) complete = 1
      next
    }
    !header_seen++ { set_delimiter($0); next }
    {
      place()
      ++rows
      # Rows come in runs of one chromosome: the run is kept aside.
      if (rows > 1 && id[3] == c) {
        p = id[4] + 0
        if (p < low_of_run) low_of_run = p
        if (p > high_of_run) high_of_run = p
        next
      }
      if (rows > 1) end_run()
      c = id[3]
      low_of_run = high_of_run = id[4] + 0
    }
    function end_run() {
      if (!(c in low) || low_of_run < low[c]) low[c] = low_of_run
      if (!(c in high) || high_of_run > high[c]) high[c] = high_of_run
    }
    END {
      if (rows > 0) end_run()
      print complete + 0, rows + 0
      for (c in low) print piece "\t" c "\t" low[c] "\t" high[c]
    }'
}

# shared_variants SUMMARY...: the variants that two of the summarised pieces
# hold, one line per pair of pieces "FIRST<TAB>SECOND<TAB>count<TAB>the
# identifying columns (tab-separated) of the first such row of SECOND"
# (pieces by their index). Only the pieces whose spans on a chromosome
# overlap are read again, and of those only the rows in the overlaps are
# compared, by sort.
shared_variants() {
  local intervals=$tmp/intervals header_line involved index
  # Where two spans of a chromosome overlap: in order of their starts, a span
  # overlaps those before it from its start to the lower of its end and the
  # highest end before it. Merged into disjoint intervals.
  tail -q -n +2 "$@" | LC_ALL=C sort -t $'\t' -k2,2 -k3,3n | awk -F '\t' '
    $2 != c { c = $2; highest = $4; next }
    $3 <= highest { print c "\t" $3 "\t" ($4 < highest ? $4 : highest) }
    $4 > highest { highest = $4 }' | LC_ALL=C sort -t $'\t' -k1,1 -k2,2n | awk -F '\t' '
    $1 != c || $2 > to { if (c != "") print c "\t" from "\t" to; c = $1; from = $2; to = $3; next }
    $3 > to { to = $3 }
    END { if (c != "") print c "\t" from "\t" to }' >"$intervals"
  [ -s "$intervals" ] || return 0
  # The pieces with a span that meets one of them.
  involved=$(tail -q -n +2 "$@" | awk -F '\t' -v intervals="$intervals" "$read_intervals"'
    BEGIN { read_intervals() }
    $2 in n {
      for (k = 1; k <= n[$2]; ++k) {
        if ($3 <= to[$2, k] && from[$2, k] <= $4) { print $1; next }
      }
    }' | sort -nu)
  header_line=$(contents "${names[${involved%%$'\n'*}]}" | grep -v '^#' | head -n 1)
  for index in $involved; do
    contents "${names[$index]}" | awk -v piece="$index" -v intervals="$intervals" "$row_functions$read_intervals"'
      BEGIN { read_intervals() }
      /^#/ { next }
      !header_seen++ { set_delimiter($0); next }
      {
        ++row
        key = identify()
        c = id[3]
        if (!(c in n)) next
        p = id[4] + 0
        lo = 1
        hi = n[c]
        while (lo < hi) {
          mid = int((lo + hi + 1) / 2)
          if (from[c, mid] <= p) lo = mid
          else hi = mid - 1
        }
        if (from[c, lo] <= p && p <= to[c, lo]) print piece "\t" row "\t" key
      }'
  done | LC_ALL=C sort -t $'\t' -s -k3 | awk -F '\t' -v header="$header_line" "$row_functions"'
    {
      key = $0
      sub(/^[^\t]*\t[^\t]*\t/, "", key)
      if (key != current) {
        current = key
        holders = 0
      }
      # Paired with each piece before it that holds the variant, once.
      for (k = 1; k <= holders; ++k) if (holder[k] == $1) next
      for (k = 1; k <= holders; ++k) {
        pair = holder[k] "\t" $1
        if (!(pair in shared) || $2 + 0 < at[pair]) {
          at[pair] = $2 + 0
          example[pair] = key
        }
        ++shared[pair]
      }
      holder[++holders] = $1
    }
    END {
      set_delimiter(header)
      for (pair in shared) {
        $0 = example[pair]
        identify()
        print pair "\t" shared[pair] "\t" id[1] "\t" id[2] "\t" id[3] "\t" id[4] "\t" id[5] "\t" id[6]
      }
    }' | sort -t $'\t' -k1,1n -k2,2n
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
names=()
rows=()
summaries=()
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
  # A name cut short may begin other pieces' names too: a temporary file
  # that records the -o of another file is that piece's; one that records
  # none may be this piece's.
  stem=$(temporary_stem "$piece")
  leftovers=()
  for file in "$stem".tmp-??????; do
    if [ -e "$file" ]; then
      if [ "$stem" != "$piece" ]; then
        output=$(recorded_output "$file")
        [ -z "$output" ] || [ "${output##*/}" = "${piece##*/}" ] || continue
      fi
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
  index=${#names[@]}
  names+=("$piece")
  summarise "$index" "$piece" >"$tmp/summary.$index"
  read -r complete count <"$tmp/summary.$index"
  rows+=("$count")
  if [ ${#leftovers[@]} -gt 0 ]; then
    bad=1
    for leftover in "${leftovers[@]}"; do
      if [ "$complete" = 0 ]; then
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
  if [ "$complete" = 0 ]; then
    echo "$piece: did not complete (no \"# Completed successfully\" line); see its log" >&2
    bad=1
    continue
  fi
  summaries+=("$tmp/summary.$index")
  options=$(analysis_options "$piece")
  columns=$(contents "$piece" | grep -v '^#' | head -n 1)
  if [ -z "$header" ]; then
    header=$columns
    header_piece=$piece
    header_options=$options
  elif [ "$(keys "$options")" != "$(keys "$header_options")" ]; then
    IFS=$'\t' read -r this that name < <(first_difference "$options" "$header_options")
    hint=
    if [ "$name" = -data ]; then
      missing=$(keys "$options"$'\n'"$header_options" | awk '$1 == "-data" {
        for (i = 2; i <= NF; ++i) if ($i ~ /^name:/ && !seen[$i]++) list = list (list == "" ? "" : ", ") substr($i, 6)
      } END { print list }')
      if [ -n "$missing" ]; then
        hint="; the join looks up a relative sample file name from the folder it runs in, where $missing is not"
        hint+=" found: join in the folder the pieces ran in"
      fi
    fi
    echo "$piece: was run $this, $header_piece $that: every piece must be run with the same analysis options" \
      "(all but -o, -log, the options that choose variants and the genotype files)$hint" >&2
    bad=1
  elif [ "$columns" != "$header" ]; then
    this_delimiter=$(delimiter_of "$columns")
    that_delimiter=$(delimiter_of "$header")
    if [ "$this_delimiter" != "$that_delimiter" ]; then
      echo "$piece: is written with $this_delimiter between its columns, $header_piece with $that_delimiter: the" \
        "ending of the -o name chooses them (.txt or .ssv spaces, .csv commas, .tsv tabs; .gz after it compresses)," \
        "and every piece must be written alike: run $piece again with an -o name whose ending gives" \
        "$that_delimiter, as that of $header_piece does" >&2
    else
      echo "$piece: has other columns than $header_piece: every piece must be run with the same analysis options" >&2
    fi
    bad=1
  fi
done
# A variant in two pieces would be joined twice.
if [ ${#summaries[@]} -gt 1 ]; then
  while IFS=$'\t' read -r first second count alternate_ids rsid chromosome position allele_a allele_b; do
    variant="$rsid at $chromosome:$position, alleles $allele_a $allele_b, alternate_ids $alternate_ids"
    [ "$count" = 1 ] || variant="the first: $variant"
    if [ "$count" = "${rows[first]}" ] && [ "$count" = "${rows[second]}" ]; then
      share="the same $count variants as"
      [ "$count" = 1 ] && share="the same variant as"
      echo "${names[second]}: holds $share ${names[first]} ($variant): a variant must be in one piece only; if" \
        "one is a copy of the other, name only one of them" >&2
    else
      if [ "$count" != "${rows[second]}" ]; then
        share="$count of its ${rows[second]} variants"
      elif [ "$count" = 1 ]; then
        share="its one variant"
      else
        share="all its $count variants"
      fi
      echo "${names[second]}: holds $share also in ${names[first]} ($variant): a variant must be in one piece" \
        "only; run one of the two again with a -range (or -snpid list) that leaves out the other's variants" >&2
    fi
    bad=1
  done < <(shared_variants "${summaries[@]}")
fi
if [ $bad != 0 ]; then
  echo "Nothing joined: mend the pieces named above." >&2
  exit 1
fi

# The pieces in genomic order, whatever order they were named in (a shell
# pattern puts piece10 before piece2): by the chromosome and position of the
# first variant each holds, chromosomes in their order 1 to 22, X, Y, XY,
# MT and then those of none. Pieces of a chromosome each, or of ranges that
# do not interleave, then follow one another as in one whole run over a
# file in genomic order; pieces whose stretches of positions interleave (a
# piece of two ranges with another's between them, or a range on every
# chromosome) cannot, and come in the order of their first variants. A
# piece without rows adds nothing.
ordered=$(for summary in "${summaries[@]}"; do tail -n +2 "$summary"; done | awk -F '\t' '
  function rank(c) {
    if (c ~ /^[0-9]+$/) return c + 0
    if (c == "0X" || c == "X") return 23
    if (c == "0Y" || c == "Y") return 24
    if (c == "XY") return 253
    if (c == "MT") return 254
    return 255
  }
  {
    r = rank($2)
    if (!($1 in first) || r < first[$1] || (r == first[$1] && $3 + 0 < low[$1])) {
      first[$1] = r
      low[$1] = $3 + 0
    }
  }
  END { for (piece in first) print first[piece] "\t" low[piece] "\t" piece }' |
  LC_ALL=C sort -t $'\t' -k1,1n -k2,2n -k3,3n | cut -f 3)
echo "$header"
for index in $ordered; do
  contents "${names[$index]}" | awk '/^#/ { next } header_seen++ { print }'
done
