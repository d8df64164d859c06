#!/usr/bin/env bash
# Applies the table of --changes, unedited, and checks that it gives what
# the plain run gives:
#
#   apply_cases.sh [--resave READER] -- COMMAND [ARG...]
#
# For each end-to-end case (e2e/cases/*/input), in scratch copies of its
# input: COMMAND without options (the plain run), COMMAND -n --changes (the
# table), then COMMAND --apply TABLE with TABLE named from the directory
# above (-C), and COMMAND -n --apply TABLE in a copy of its own. The
# outputs of --apply are those of the plain run byte for byte and its
# status is 0; the dry run prints what --apply printed and leaves its
# directory as it was. A case whose plain run fails (a list missing) has no
# table of a whole run and is left out.
#
# With --resave, the table is first read and saved again as a user's
# spreadsheet or script would: python-csv (Python's csv module, dialect
# excel-tab, which quotes and ends lines in CR LF) or libreoffice (headless
# LibreOffice, the columns imported as Text, saved as tab-separated text),
# and only the cases of the table's readers are run (changes-quotes,
# changes-escapes, changes-spreadsheet, changes-review). A reader that is
# not installed makes the test exit 77 (skipped).
set -u
resave=""
if [[ ${1:-} == --resave ]]; then
  resave=$2
  shift 2
fi
[[ ${1:-} == -- ]] && shift
command=("$@")
cases=$(cd "$(dirname "${BASH_SOURCE[0]}")/cases" && pwd)
case $resave in
  "") names=$(cd "$cases" && ls) ;;
  python-csv)
    command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
    names="changes-quotes changes-escapes changes-spreadsheet changes-review" ;;
  libreoffice)
    command -v soffice >/dev/null || { echo "SKIP: LibreOffice (soffice) is not installed"; exit 77; }
    names="changes-quotes changes-escapes changes-spreadsheet changes-review" ;;
  *) echo "unknown reader $resave"; exit 2 ;;
esac

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
checked=0
fail() { echo "--- $1: $2"; failed=1; }
listing() { (cd "$1" && find . -type f | LC_ALL=C sort | while read -r f; do printf '%s %s\n' "$f" "$(cksum <"$f")"; done); }

for name in $names; do
  [[ -d $cases/$name/input ]] || continue
  dir=$work/$name
  mkdir -p "$dir"
  for copy in plain table apply dry; do mkdir "$dir/$copy" && cp -R "$cases/$name/input/." "$dir/$copy/"; done
  (cd "$dir" && exec timeout 20 "${command[@]}" -C plain </dev/null >"$dir/plain.out" 2>"$dir/plain.err") ||
    continue
  (cd "$dir" && exec timeout 20 "${command[@]}" -C table -n --changes </dev/null >"$dir/changes.tsv" 2>/dev/null) ||
    { fail "$name" "the table could not be made"; continue; }
  table=changes.tsv
  case $resave in
    python-csv)
      python3 -c 'import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="latin-1"), dialect="excel-tab"))
with open(sys.argv[2], "w", newline="", encoding="latin-1") as out:
    csv.writer(out, dialect="excel-tab").writerows(rows)' "$dir/changes.tsv" "$dir/resaved.tsv"
      table=resaved.tsv ;;
    libreoffice)
      cp "$dir/changes.tsv" "$dir/lo-table.tsv"
      HOME=$work timeout 120 soffice --headless --infilter=CSV:9,34,76,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2 \
        --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir "$dir/lo" "$dir/lo-table.tsv" >/dev/null 2>&1
      [[ -f $dir/lo/lo-table.csv ]] || { fail "$name" "soffice wrote no csv"; continue; }
      table=lo/lo-table.csv ;;
  esac
  (cd "$dir" && exec timeout 20 "${command[@]}" -C apply --apply "$table" </dev/null >"$dir/apply.out" 2>"$dir/apply.err")
  status=$?
  [[ $status == 0 ]] || fail "$name" "--apply ended with status $status: $(cat "$dir/apply.err")"
  [[ "$(listing "$dir/plain")" == "$(listing "$dir/apply")" ]] ||
    fail "$name" "the files of --apply differ from the plain run's: $(diff <(listing "$dir/plain") <(listing "$dir/apply") | tr '\n' ' ')"
  before=$(listing "$dir/dry")
  (cd "$dir" && exec timeout 20 "${command[@]}" -C dry -n --apply "$table" </dev/null >"$dir/dry.out" 2>/dev/null)
  [[ "$(listing "$dir/dry")" == "$before" ]] || fail "$name" "-n --apply changed a file"
  cmp -s "$dir/dry.out" "$dir/apply.out" || fail "$name" "-n --apply printed other lines than --apply"
  checked=$((checked + 1))
done
[[ $checked -gt 0 ]] || fail all "no case was checked"
[[ $failed == 0 ]] && echo "--apply of the unedited table gives the plain run's files on $checked cases: passed"
exit $failed
