#!/usr/bin/env bash
# Reads the table of --changes back with a reader that a user would use and
# checks that every row comes back as the eight fields written, byte for byte,
# and that the names, unescaped, are the names of the card list:
#
#   table_readback.sh READER -- COMMAND [ARG...]
#
# READER is awk (awk -F'\t'), python-csv (Python's csv module with the
# excel-tab dialect) or libreoffice (the .tsv converted by headless
# LibreOffice, soffice --convert-to csv, with every column imported as
# Text, as the README tells a user to; Python reads its output). The
# tables are those of the end-to-end cases changes-quotes (names that
# begin with, end with or hold '"', an unclosed quote, a quote after a tab),
# changes-escapes (a tab, CR, backslash and control bytes) and
# changes-spreadsheet (names that a spreadsheet would otherwise take for a
# number, a date, a time, a percentage, a truth value or a formula, and
# names with spaces at either end), run by COMMAND. A reader that is not
# installed makes the test exit 77 (skipped).
set -u
reader=$1
shift
[[ ${1:-} == -- ]] && shift
command=("$@")
cases=$(cd "$(dirname "${BASH_SOURCE[0]}")/cases" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
command -v python3 >/dev/null || skip "python3 is not installed"
case $reader in
  awk) command -v awk >/dev/null || skip "awk is not installed" ;;
  python-csv) ;;
  libreoffice) command -v soffice >/dev/null || skip "LibreOffice (soffice) is not installed" ;;
  *) echo "unknown reader $reader"; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for case in changes-quotes changes-escapes changes-spreadsheet; do
  mkdir "$work/$case"
  cp "$cases/$case/input/"* "$work/$case/"
  (cd "$work/$case" && exec timeout 20 "${command[@]}" --changes </dev/null >"$work/$case.tsv" 2>"$work/$case.err") ||
    { echo "--- $case: the run failed: $(cat "$work/$case.err")"; failed=1; continue; }
  # The fields as the reader gives them, one NUL-separated row a line.
  case $reader in
    awk)
      LC_ALL=C awk -F'\t' '{ if (NF != 8) printf "row %d: %d fields\n", NR, NF > "/dev/stderr";
        for (i = 1; i <= NF; i++) printf "%s%s", $i, (i < NF ? "\037" : "\n") }' "$work/$case.tsv" >"$work/$case.read" ;;
    python-csv)
      python3 -c 'import csv, sys
with open(sys.argv[1], newline="", encoding="latin-1") as f:
    for row in csv.reader(f, dialect="excel-tab"):
        sys.stdout.buffer.write("\x1f".join(row).encode("latin-1") + b"\n")' "$work/$case.tsv" >"$work/$case.read" ;;
    libreoffice)
      cp "$work/$case.tsv" "$work/$case-table.tsv"
      # Tab-separated, '"' as text delimiter, UTF-8, from the first line,
      # the eight columns of the type Text (column/format pairs, 2 is Text:
      # the Column type "Text" of the Text Import dialog); the export the
      # same, and Python's csv reads it back.
      HOME=$work timeout 120 soffice --headless --infilter=CSV:9,34,76,1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2 \
        --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1' --outdir "$work/out" "$work/$case-table.tsv" >/dev/null 2>&1
      [[ -f $work/out/$case-table.csv ]] || { echo "--- $case: soffice wrote no csv"; failed=1; continue; }
      python3 -c 'import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.reader(f, delimiter="\t", quotechar="\""):
        sys.stdout.buffer.write("\x1f".join(row).encode("utf-8") + b"\n")' "$work/out/$case-table.csv" \
        >"$work/$case.read" ;;
  esac
  # What was written, split at its tabs alone, and the names unescaped.
  python3 - "$work/$case.tsv" "$work/$case.read" "$work/$case/scrambled.txt" "$case" "$reader" <<'PY' || failed=1
import sys
table, read, scrambled, case, reader = sys.argv[1:]
lines = open(table, "rb").read().split(b"\n")
assert lines[-1] == b"", "the table does not end in a line feed"
written = [line.split(b"\t") for line in lines[:-1]]
got = [row.split(b"\x1f") for row in open(read, "rb").read().split(b"\n")[:-1]]
bad = 0
for number, (w, g) in enumerate(zip(written, got), 1):
    if len(w) != 8 or w != g:
        print(f"--- {case}, {reader}: row {number} written {w!r} ({len(w)} fields), read {g!r} ({len(g)} fields)")
        bad += 1
if len(got) != len(written):
    print(f"--- {case}, {reader}: {len(written)} rows written, {len(got)} read")
    bad += 1

def unescape(field):
    out, i = bytearray(), 0
    while i < len(field):
        if field[i:i + 1] == b"\\":
            code = field[i + 1:i + 2]
            if code == b"x":
                out.append(int(field[i + 2:i + 4], 16))
                i += 4
                continue
            out += {b"t": b"\t", b"r": b"\r", b"\\": b"\\", b'"': b'"'}[code]
            i += 2
        else:
            out.append(field[i])
            i += 1
    return bytes(out)

names = [line.split(b"\0")[0].lstrip(b"|").split(b"|")[0] for line in open(scrambled, "rb").read().split(b"\n")]
for row in written[1:]:
    if len(row) == 8 and unescape(row[2]) != names[int(row[0]) - 1]:
        print(f"--- {case}: row of line {row[0]} names {unescape(row[2])!r}, the card list {names[int(row[0]) - 1]!r}")
        bad += 1
    if len(row) == 8 and b'"' in row[2].replace(b'\\"', b""):
        print(f"--- {case}: a quote mark in row {row[0]} is not escaped")
        bad += 1
sys.exit(1 if bad else 0)
PY
done
[[ $failed == 0 ]] && echo "table read back by $reader: passed"
exit $failed
