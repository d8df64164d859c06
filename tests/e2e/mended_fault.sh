#!/usr/bin/env bash
# Runs one program in a situation where writing, reading or memory fails, and
# checks what it reports and what it leaves on disk.
#
#   mended_fault.sh PROGRAM CASE [--peak-rss TOOL] -- COMMAND [ARG...]
#
# PROGRAM is cardrestore, cardrestore-plain or cardrestore-onepass; it sets
# the message prefix, the echo file and the console text. COMMAND runs the
# built program. Each run happens in a fresh scratch directory that is removed
# afterwards; every case checks standard output, standard error, the exit
# status, every file left in the directory byte for byte, and that no
# temporary file is left behind.
#
# Cases:
#   output-dir-repaired   "repairedCards.txt" is a directory: reported, exit 1,
#                         the echo file is still written
#   output-dir-echo       the echo file name is a directory: reported, exit 1,
#                         "repairedCards.txt" is still written
#   output-read-only      "repairedCards.txt" is a read-only file and the
#                         program runs as an unprivileged user (dropped to
#                         nobody when run as root): reported, exit 1, the file
#                         keeps its contents and mode, the echo file is written
#   output-symlink        both output names are symbolic links, one to an
#                         existing older file and one to a file not there yet:
#                         the links stay, and the system, following them,
#                         writes the files behind them in place (the older
#                         one keeps its inode and mode), exit 0
#   file-size-limit       ulimit -f with SIGXFSZ ignored cuts the echo file
#                         short: the older echo file stays byte for byte, both
#                         outputs keep their permission bits, exit 1; and the
#                         same with the echo file a symbolic link (written in
#                         place: refused before any old byte changes)
#   out-of-memory         ulimit -v too small for a 64 MB card list: one line
#                         "<program>: out of memory", exit 1, older outputs
#                         untouched
#   long-name-memory      a 50,000-byte name against two 50,000-byte reference
#                         names is repaired with a peak resident memory under
#                         64 MB (measured by TOOL, see peak_rss.cpp)
#
# Exits 0 when the case passed, 1 when it failed, 77 when it cannot run here.
set -u

program=$1
what=$2
shift 2
peak_rss=
if [[ ${1:-} == --peak-rss ]]; then
  peak_rss=$2
  shift 2
fi
[[ ${1:-} == -- ]] && shift
command=("$@")

# shellcheck source-path=SCRIPTDIR source=../support/program_case.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_case.sh"

check_mode() {  # check_mode FILE OCTAL
  local mode
  mode=$(stat -c %a "$run/$1" 2>/dev/null)
  [[ $mode == "$2" ]] || fail "$1 has mode ${mode:-?}, expected $2"
}

check_run() {  # check_run STATUS STDERR_LINE...: the console and the status
  local status=$1
  shift
  want_stderr "$@"
  check_file "standard output" "$want/stdout" "$work/stdout"
  check_file "standard error" "$want/stderr" "$work/stderr"
  check_status "$got_status" "$status"
}

# Two cards repaired, one left alone.
small_fixture() {
  printf 'Emberclaw Drkae|{3}{R}{R}|5|Creature|2\nThornwood Archer|{1}{G}|2|Creature|1\nGloomfen Wtch|{2}{B}|3|Creature|3\n' \
    >"$run/scrambled.txt"
  printf 'Emberclaw Drake\nGloomfen Witch\n' >"$run/reference.txt"
  cp "$run/scrambled.txt" "$want/echo"
  printf 'Emberclaw Drake|{3}{R}{R}|5|Creature|2\nGloomfen Witch|{2}{B}|3|Creature|3\n' >"$want/repaired"
  console_text 3 'Emberclaw Drake' 'Gloomfen Witch' >"$want/stdout"
}

case $what in
  output-dir-repaired | output-dir-echo)
    small_fixture
    if [[ $what == output-dir-repaired ]]; then taken=repairedCards.txt; else taken=$echo_file; fi
    mkdir "$run/$taken"
    echo kept >"$run/$taken/inside"
    run_program
    check_run 1 "cannot write $taken: Is a directory"
    [[ $(cat "$run/$taken/inside" 2>/dev/null) == kept ]] || fail "the directory $taken was changed"
    [[ $taken == repairedCards.txt ]] || check_file repairedCards.txt "$want/repaired" "$run/repairedCards.txt"
    [[ $taken == "$echo_file" ]] || check_file "$echo_file" "$want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file"
    ;;

  output-read-only)
    small_fixture
    printf 'an older repairedCards.txt, not to be written\n' >"$run/repairedCards.txt"
    chmod 444 "$run/repairedCards.txt"
    cp "$run/repairedCards.txt" "$want/old-repaired"
    if [[ $(id -u) == 0 ]]; then
      # Root may write any file: run as the user nobody instead, in a
      # directory and with inputs that this user can write and read.
      command -v setpriv >/dev/null || skip "no setpriv to run as an unprivileged user"
      chmod 755 "$work"
      chmod 777 "$run"
      chmod 644 "$run/scrambled.txt" "$run/reference.txt"
      command=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${command[@]}")
    fi
    run_program
    check_run 1 "cannot write repairedCards.txt: Permission denied"
    check_file "repairedCards.txt (the older one)" "$want/old-repaired" "$run/repairedCards.txt"
    check_mode repairedCards.txt 444
    check_file "$echo_file" "$want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file"
    ;;

  output-symlink)
    small_fixture
    printf 'an older repairedCards.txt\n' >"$run/repaired-target.txt"
    chmod 640 "$run/repaired-target.txt"
    ln -s repaired-target.txt "$run/repairedCards.txt"
    ln -s echo-target.txt "$run/$echo_file"
    inode=$(stat -c %i "$run/repaired-target.txt")
    run_program
    check_run 0
    for link in repairedCards.txt "$echo_file"; do
      [[ -L $run/$link ]] || fail "$link is no longer a symbolic link"
    done
    check_file "repaired-target.txt (behind repairedCards.txt)" "$want/repaired" "$run/repaired-target.txt"
    check_file "echo-target.txt (behind $echo_file)" "$want/echo" "$run/echo-target.txt"
    check_mode repaired-target.txt 640
    [[ $(stat -c %i "$run/repaired-target.txt") == "$inode" ]] || fail "repaired-target.txt was replaced, not written"
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file" repaired-target.txt echo-target.txt
    ;;

  file-size-limit)
    small_fixture
    # Enough cards left alone that the echo file outgrows the limit, while
    # "repairedCards.txt" stays well below it.
    for ((i = 0; i < 2000; i++)); do
      printf 'Unlisted Wanderer %d|{2}|2|Creature \xe2\x80\x94 Spirit|1\n' "$i"
    done >>"$run/scrambled.txt"
    console_text 2003 'Emberclaw Drake' 'Gloomfen Witch' >"$want/stdout"
    printf 'an older complete echo file\n' >"$run/$echo_file"
    printf 'an older complete repairedCards.txt\n' >"$run/repairedCards.txt"
    chmod 640 "$run/$echo_file" "$run/repairedCards.txt"
    cp "$run/$echo_file" "$want/old-echo"
    (
      trap '' XFSZ
      ulimit -f 32 || exit 99  # 32 KiB; the echo file needs about 100 KiB
      run_program
      exit "$got_status"
    )
    got_status=$?
    [[ $got_status == 99 ]] && skip "cannot set a file-size limit"
    check_run 1 "cannot write $echo_file: File too large"
    check_file "$echo_file (the older one)" "$want/old-echo" "$run/$echo_file"
    check_file repairedCards.txt "$want/repaired" "$run/repairedCards.txt"
    check_mode "$echo_file" 640
    check_mode repairedCards.txt 640
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file"
    # The same through a symbolic link, which is written in place: the limit
    # is seen before any old byte changes, and the file stays whole.
    mkdir "$work/elsewhere"
    mv "$run/$echo_file" "$work/elsewhere/echo.txt"
    ln -s "$work/elsewhere/echo.txt" "$run/$echo_file"
    (
      trap '' XFSZ
      ulimit -f 32 || exit 99
      run_program
      exit "$got_status"
    )
    got_status=$?
    check_run 1 "cannot write $echo_file: File too large"
    check_file "$echo_file (the older one, through the link)" "$want/old-echo" "$work/elsewhere/echo.txt"
    ;;

  out-of-memory)
    small_fixture
    limit_kb=49152
    # The program must run normally under the limit, or the case says nothing
    # (a sanitizer build, for one, reserves far more address space).
    (ulimit -v "$limit_kb" && run_program && exit "$got_status") || skip "does not run under ulimit -v $limit_kb"
    rm -f "$run/repairedCards.txt" "$run/$echo_file"
    line='Ashen Colossus of the Long Night|{6}{B}{B}|8|Creature|1'
    while ((${#line} < 1000)); do line="$line$line"; done
    yes "$line" | head -c $((64 * 1024 * 1024)) >"$run/scrambled.txt"
    printf 'an older repairedCards.txt\n' >"$run/repairedCards.txt"
    printf 'an older echo file\n' >"$run/$echo_file"
    cp "$run/repairedCards.txt" "$want/old-repaired"
    cp "$run/$echo_file" "$want/old-echo"
    (ulimit -v "$limit_kb" && run_program && exit "$got_status")
    got_status=$?
    : >"$want/stdout"
    check_run 1 "out of memory"
    check_file "repairedCards.txt (the older one)" "$want/old-repaired" "$run/repairedCards.txt"
    check_file "$echo_file (the older one)" "$want/old-echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file"
    ;;

  long-name-memory)
    [[ -n $peak_rss ]] || { echo "long-name-memory needs --peak-rss TOOL"; exit 2; }
    # One 50,000-byte name of random letters; the references are an
    # unrelated name of the same length and then the name with every tenth
    # byte changed (distance 5,000, below the largest passing 13,375).
    awk -v dir="$run" 'BEGIN {
      srand(2675)
      for (i = 0; i < 50000; i++) {
        a[i] = sprintf("%c", 97 + int(rand() * 26))
        u[i] = sprintf("%c", 97 + int(rand() * 26))
      }
      for (i = 0; i < 50000; i++) printf "%s", a[i] > (dir "/scrambled.txt")
      printf "|{1}|1|Giant|1\n" > (dir "/scrambled.txt")
      for (i = 0; i < 50000; i++) printf "%s", u[i] > (dir "/reference.txt")
      printf "\n" > (dir "/reference.txt")
      for (i = 0; i < 50000; i++) printf "%s", (i % 10 == 0 ? "Q" : a[i]) > (dir "/reference.txt")
      printf "\n" > (dir "/reference.txt")
    }'
    repaired_name=$(sed -n 2p "$run/reference.txt")
    [[ ${#repaired_name} == 50000 ]] || fail "fixture: reference name of ${#repaired_name} bytes"
    printf '%s|{1}|1|Giant|1\n' "$repaired_name" >"$want/repaired"
    cp "$run/scrambled.txt" "$want/echo"
    console_text 1 "$repaired_name" >"$want/stdout"
    (cd "$run" && "$peak_rss" "$work/peak" "${command[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
    got_status=$?
    check_run 0
    check_file repairedCards.txt "$want/repaired" "$run/repairedCards.txt"
    check_file "$echo_file" "$want/echo" "$run/$echo_file"
    peak_kb=$(cat "$work/peak" 2>/dev/null)
    echo "peak resident memory: ${peak_kb:-?} KiB"
    [[ -n $peak_kb ]] && ((peak_kb < 65536)) || fail "peak resident memory ${peak_kb:-?} KiB, limit 65536 KiB"
    check_names scrambled.txt reference.txt repairedCards.txt "$echo_file"
    ;;

  *)
    echo "unknown case $what"
    exit 2
    ;;
esac

if [[ $failed == 0 ]]; then echo "case $what ($program): passed"; fi
exit $failed
