#!/usr/bin/env bash
# Runs one program under one injected fault and checks what it reports and
# what it leaves on disk.
#
#   fault_case.sh PROGRAM FAULT [--preload LIB] -- COMMAND [ARG...]
#
# PROGRAM is cardrestore, cardrestore-plain or cardrestore-onepass (it sets
# the message prefix, the echo file, the order in which the outputs are
# written and what goes to standard output); COMMAND runs the built program.
# Each run happens in a fresh scratch directory that is removed afterwards,
# and every case checks standard error, the exit status, every output file
# byte for byte and that no other file (no temporary file) is left.
#
# Faults:
#   input-missing-scrambled       no card list, the reference list present, no
#                                 older outputs: none is created
#   input-dir-scrambled, input-dir-reference      the input name is a directory
#   input-unreadable-scrambled, input-unreadable-reference
#                                 the input is a symbolic link to /proc/self/mem,
#                                 whose reading fails with EIO even for root
#                                 (these four find older outputs there: those
#                                 made from the broken input stay byte for byte
#                                 as they were, the others are written)
#   workdir-immutable             chattr +i on the working directory, so that
#                                 nothing can be created in it, with an older
#                                 repairedCards.txt there and no echo file:
#                                 the older file is written in place, the echo
#                                 file cannot be created
#   stdout-closed                 the program starts with standard output closed
#   stdout-pipe-closed            PROGRAM | head -n 1, with SIGPIPE left at its
#                                 default: the files written, no message, status
#                                 0; then a run that succeeds; then one cut
#                                 short whose echo file is a directory: status 1
#   file-size-signal              ulimit -f below the size of both outputs, with
#                                 SIGXFSZ left at its default, older outputs present
#   disk-full                     as root, a 256 KiB file system (tmpfs in a
#                                 mount namespace of its own) with room for the
#                                 inputs and an older echo file but not for a
#                                 second copy of it: the older echo file stays,
#                                 and the message says that replacing needs room
#                                 for both
#   disk-full-in-place            as root, a 200 KiB file system (tmpfs in a
#                                 mount namespace of its own) on which the echo
#                                 file is a symbolic link to an older file of
#                                 27 KiB, and the new echo does not fit: the
#                                 room is taken before the first old byte
#                                 changes, so the older file stays whole, and
#                                 the message is that of a full disk
#   directory-flush-fails         every fsync of a directory fails (LIB, see
#                                 failDirectorySync.cpp, preloaded), older
#                                 outputs present: both are replaced, and each
#                                 is reported as replaced with its directory
#                                 not flushed
#   name-gone-at-open             the older repairedCards.txt is removed just
#                                 before the program's open of it (LIB with
#                                 REMOVE_AT_OPEN): the file that the open makes
#                                 is not kept, the output is made anew, 0644
#
# Exits 0 when the case passed, 1 when it failed, 77 when it cannot run here.
set -u

program=$1
fault=$2
shift 2
preload=
if [[ ${1:-} == --preload ]]; then
  preload=$2
  shift 2
fi
[[ ${1:-} == -- ]] && shift
command=("$@")

# shellcheck source-path=SCRIPTDIR source=../support/program_case.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_case.sh"

# A small card list: two cards repaired, one left alone.
small_fixture() {
  printf 'Lanterm|3|1|Artifact|2\nSotne Bridge|0|0|Land|1\nGravel Warden|1R|2|Creature|4\n' >"$run/scrambled.txt"
  printf 'Lantern\nStone Bridge\n' >"$run/reference.txt"
  cp "$run/scrambled.txt" "$work/want/echo"
  printf 'Lantern|3|1|Artifact|2\nStone Bridge|0|0|Land|1\n' >"$work/want/repaired"
  cp "$run/scrambled.txt" "$work/scrambled.orig"
  cp "$run/reference.txt" "$work/reference.orig"
}

check_inputs_unchanged() {
  local name
  for name in scrambled.txt reference.txt; do
    [[ -f $run/$name && ! -L $run/$name ]] || continue
    check_file "input $name" "$work/${name%.txt}.orig" "$run/$name"
  done
}

# break_input NAME: replaces the input NAME as the fault says (removed, a
# directory, or a link to /proc/self/mem) and sets message to what the
# program must report.
break_input() {
  rm "$run/$1"
  case $fault in
    input-missing-*)
      message="cannot open $1: No such file or directory"
      ;;
    input-dir-*)
      mkdir "$run/$1"
      message="cannot read $1: Is a directory"
      ;;
    input-unreadable-*)
      [[ -r /proc/self/mem ]] || skip "no /proc/self/mem here"
      ln -s /proc/self/mem "$run/$1"
      message="cannot read $1: Input/output error"
      ;;
  esac
}

# older_outputs: both outputs exist with older contents, kept in want/.
older_outputs() {
  printf 'an older complete version\n' >"$run/repairedCards.txt"
  printf 'another older version\n' >"$run/$echo_file"
  cp "$run/repairedCards.txt" "$work/want/old-repaired"
  cp "$run/$echo_file" "$work/want/old-echo"
}

# need_small_disk: skips unless a tmpfs can be mounted in a mount namespace
# of the run's own; makes $work/src for the files the disk starts with.
need_small_disk() {
  command -v unshare >/dev/null || skip "no unshare"
  unshare -m true 2>/dev/null || skip "no mount namespace of its own here (needs root)"
  mkdir "$work/src" "$work/after"
}

# run_on_small_disk SIZE: runs the program on a tmpfs of SIZE holding a copy
# of $work/src, seen by this run alone. The console goes to $work/stdout and
# $work/stderr, what the run leaves to $work/after, its exit status to
# $status.
run_on_small_disk() {
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare -m bash -c '
    fs=$1 size=$2 from=$3 to=$4
    shift 4
    mount -t tmpfs -o size="$size" tmpfs "$fs" || exit 99
    cp -a "$from"/. "$fs"/
    (cd "$fs" && "$@" </dev/null >"$to/stdout" 2>"$to/stderr")
    status=$?
    cp -a "$fs"/. "$to/after/"
    exit $status' _ "$run" "$1" "$work/src" "$work" "${command[@]}"
  status=$?
  [[ $status == 99 ]] && skip "cannot mount a tmpfs here"
}

case $fault in
  input-missing-scrambled)
    small_fixture
    break_input scrambled.txt
    run_program
    check_status $? 1
    want_stderr "$message"
    check_file stderr "$work/want/stderr" "$work/stderr"
    console_text 0 >"$work/want/stdout"
    check_file stdout "$work/want/stdout" "$work/stdout"
    check_names reference.txt
    check_inputs_unchanged
    ;;

  input-dir-* | input-unreadable-*)
    # An input that cannot be read leaves the outputs made from it as they
    # were; the echo is made from the card list alone.
    broken=${fault##*-}.txt
    small_fixture
    older_outputs
    break_input "$broken"
    run_program
    check_status $? 1
    want_stderr "$message"
    check_file stderr "$work/want/stderr" "$work/stderr"
    if [[ $broken == scrambled.txt ]]; then
      console_text 0 >"$work/want/stdout"
      check_file "older $echo_file" "$work/want/old-echo" "$run/$echo_file"
    else
      console_text 3 >"$work/want/stdout"
      check_file "$echo_file" "$work/want/echo" "$run/$echo_file"
    fi
    check_file stdout "$work/want/stdout" "$work/stdout"
    check_file "older repairedCards.txt" "$work/want/old-repaired" "$run/repairedCards.txt"
    check_names scrambled.txt reference.txt "${outputs[@]}"
    check_inputs_unchanged
    ;;

  workdir-immutable)
    small_fixture
    older_outputs
    rm "$run/$echo_file"
    inode=$(stat -c %i "$run/repairedCards.txt")
    chattr +i "$run" 2>/dev/null || skip "chattr +i is not supported here (needs root and a file system that has it)"
    if touch "$run/probe" 2>/dev/null; then
      rm -f "$run/probe"
      skip "chattr +i does not stop file creation here"
    fi
    run_program
    check_status $? 1
    want_stderr "cannot write $echo_file: Operation not permitted"
    check_file stderr "$work/want/stderr" "$work/stderr"
    console_text 3 Lantern "Stone Bridge" >"$work/want/stdout"
    check_file stdout "$work/want/stdout" "$work/stdout"
    check_file "repairedCards.txt (written in place)" "$work/want/repaired" "$run/repairedCards.txt"
    [[ $(stat -c %i "$run/repairedCards.txt") == "$inode" ]] || fail "repairedCards.txt is another file now"
    check_names scrambled.txt reference.txt repairedCards.txt
    check_inputs_unchanged
    ;;

  stdout-closed)
    small_fixture
    (cd "$run" && "${command[@]}" </dev/null >&- 2>"$work/stderr")
    status=$?
    console_text 3 Lantern "Stone Bridge" >"$work/want/stdout"
    if [[ -s $work/want/stdout ]]; then
      check_status $status 1
      want_stderr "cannot write standard output: Bad file descriptor"
    else
      check_status $status 0  # a program that prints nothing misses nothing
      want_stderr
    fi
    check_file stderr "$work/want/stderr" "$work/stderr"
    check_file repairedCards.txt "$work/want/repaired" "$run/repairedCards.txt"
    check_file "$echo_file" "$work/want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt "${outputs[@]}"
    check_inputs_unchanged
    ;;

  stdout-pipe-closed)
    env --default-signal=PIPE true 2>/dev/null || skip "env cannot reset SIGPIPE to its default here"
    # Enough repair lines to fill the pipe many times over after head has
    # gone, so that a write to it must fail.
    cards=40000
    awk -v n=$cards 'BEGIN { for (i = 0; i < n; i++) print "Lanterm|3|1|Artifact|" i }' >"$run/scrambled.txt"
    printf 'Lantern\n' >"$run/reference.txt"
    cp "$run/scrambled.txt" "$work/want/echo"
    sed 's/^Lanterm|/Lantern|/' "$run/scrambled.txt" >"$work/want/repaired"
    cp "$run/scrambled.txt" "$work/scrambled.orig"
    cp "$run/reference.txt" "$work/reference.orig"
    printf 'older\n' >"$run/repairedCards.txt"
    printf 'older\n' >"$run/$echo_file"
    names=()
    for ((i = 0; i < cards; i++)); do names+=(Lantern); done
    console_text $cards "${names[@]}" >"$work/want/stdout"

    # The program's own SIGPIPE disposition is the default here, whatever
    # the test runner ignores.
    (cd "$run" && exec env --default-signal=PIPE "${command[@]}" </dev/null 2>"$work/stderr") | head -n 1 >"$work/head"
    statuses=("${PIPESTATUS[@]}")
    head -n 1 "$work/want/stdout" >"$work/want/head"
    check_file "first console line" "$work/want/head" "$work/head"
    # A reader gone early is no failure: the output ends without a word.
    check_status "${statuses[0]}" 0
    want_stderr
    check_file stderr "$work/want/stderr" "$work/stderr"
    check_file repairedCards.txt "$work/want/repaired" "$run/repairedCards.txt"
    check_file "$echo_file" "$work/want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt "${outputs[@]}"

    # A run after the failure succeeds and writes complete files again.
    printf 'older\n' >"$run/repairedCards.txt"
    run_program
    check_status $? 0
    want_stderr
    check_file "stderr of the second run" "$work/want/stderr" "$work/stderr"
    check_file "stdout of the second run" "$work/want/stdout" "$work/stdout"
    check_file "repairedCards.txt of the second run" "$work/want/repaired" "$run/repairedCards.txt"
    check_file "$echo_file of the second run" "$work/want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt "${outputs[@]}"

    # Cut short again while the echo file cannot be written (its name is a
    # directory): the status is that of the rest of the run, 1, with that
    # failure alone on standard error.
    rm "$run/$echo_file"
    mkdir "$run/$echo_file"
    printf 'older\n' >"$run/repairedCards.txt"
    (cd "$run" && exec env --default-signal=PIPE "${command[@]}" </dev/null 2>"$work/stderr") | head -n 1 >/dev/null
    statuses=("${PIPESTATUS[@]}")
    check_status "${statuses[0]}" 1
    want_stderr "cannot write $echo_file: Is a directory"
    check_file "stderr of the third run" "$work/want/stderr" "$work/stderr"
    check_file "repairedCards.txt of the third run" "$work/want/repaired" "$run/repairedCards.txt"
    rmdir "$run/$echo_file"
    check_inputs_unchanged
    ;;

  file-size-signal)
    env --default-signal=XFSZ true 2>/dev/null || skip "env cannot reset SIGXFSZ to its default here"
    # 300 cards of about 1 kB each: both outputs pass the 100 kB limit, the
    # console text stays far below it.
    count=$(printf 'x%.0s' $(seq 1000))
    awk -v n=300 -v c="$count" 'BEGIN { for (i = 0; i < n; i++) print "Lanterm|3|1|Artifact|" c i }' >"$run/scrambled.txt"
    printf 'Lantern\n' >"$run/reference.txt"
    cp "$run/scrambled.txt" "$work/scrambled.orig"
    cp "$run/reference.txt" "$work/reference.orig"
    older_outputs
    names=()
    for ((i = 0; i < 300; i++)); do names+=(Lantern); done
    console_text 300 "${names[@]}" >"$work/want/stdout"
    (cd "$run" && ulimit -f 100 && exec env --default-signal=XFSZ "${command[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
    check_status $? 1
    messages=()
    for out in "${outputs[@]}"; do messages+=("cannot write $out: File too large"); done
    want_stderr "${messages[@]}"
    check_file stderr "$work/want/stderr" "$work/stderr"
    check_file stdout "$work/want/stdout" "$work/stdout"
    check_file "older repairedCards.txt" "$work/want/old-repaired" "$run/repairedCards.txt"
    check_file "older $echo_file" "$work/want/old-echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt "${outputs[@]}"
    check_inputs_unchanged
    ;;

  disk-full)
    need_small_disk
    # 3,000 cards of about 35 bytes that no reference name repairs: the echo
    # file is about 105 KiB, and repairedCards.txt empty.
    awk 'BEGIN { for (i = 0; i < 3000; i++) printf "Unlisted Wanderer %d|{2}|2|Creature|1\n", i }' >"$work/src/scrambled.txt"
    printf 'Lantern\n' >"$work/src/reference.txt"
    awk 'BEGIN { for (i = 0; i < 3000; i++) printf "an older echo line %d|{2}|2|Creature|1\n", i }' >"$work/src/$echo_file"
    printf 'an older complete version\n' >"$work/src/repairedCards.txt"
    cp "$work/src/$echo_file" "$work/want/old-echo"
    : >"$work/want/repaired"
    console_text 3000 >"$work/want/stdout"
    run_on_small_disk 256k
    check_status $status 1
    want_stderr "cannot write $echo_file (replacing it needs room for the old and the new contents at once): No space left on device"
    check_file stderr "$work/want/stderr" "$work/stderr"
    check_file stdout "$work/want/stdout" "$work/stdout"
    run=$work/after
    check_file "older $echo_file" "$work/want/old-echo" "$run/$echo_file"
    check_file repairedCards.txt "$work/want/repaired" "$run/repairedCards.txt"
    check_names scrambled.txt reference.txt "${outputs[@]}"
    ;;

  disk-full-in-place)
    need_small_disk
    awk 'BEGIN { for (i = 0; i < 3000; i++) printf "Unlisted Wanderer %d|{2}|2|Creature|1\n", i }' >"$work/src/scrambled.txt"
    printf 'Lantern\n' >"$work/src/reference.txt"
    awk 'BEGIN { for (i = 0; i < 700; i++) printf "an older echo line %d|{2}|2|Creature|1\n", i }' >"$work/want/old-echo"
    : >"$work/want/repaired"
    console_text 3000 >"$work/want/stdout"
    mkdir "$work/src/else"
    cp "$work/want/old-echo" "$work/src/else/echo"
    ln -s else/echo "$work/src/$echo_file"
    run_on_small_disk 200k
    check_status $status 1
    want_stderr "cannot write $echo_file: No space left on device"
    check_file stderr "$work/want/stderr" "$work/stderr"
    check_file stdout "$work/want/stdout" "$work/stdout"
    run=$work/after
    check_file "older else/echo (through $echo_file)" "$work/want/old-echo" "$run/else/echo"
    [[ -L $run/$echo_file ]] || fail "$echo_file is no longer a link"
    check_file repairedCards.txt "$work/want/repaired" "$run/repairedCards.txt"
    check_names scrambled.txt reference.txt "${outputs[@]}" else
    ;;

  directory-flush-fails)
    [[ -n $preload ]] || { echo "directory-flush-fails needs --preload LIB"; exit 2; }
    small_fixture
    older_outputs
    # A sanitizer runtime would insist on coming first among the libraries.
    (cd "$run" && LD_PRELOAD=$preload ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
      "${command[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
    check_status $? 1
    messages=()
    for out in "${outputs[@]}"; do messages+=("replaced $out, but cannot flush its directory: Input/output error"); done
    want_stderr "${messages[@]}"
    check_file stderr "$work/want/stderr" "$work/stderr"
    console_text 3 Lantern "Stone Bridge" >"$work/want/stdout"
    check_file stdout "$work/want/stdout" "$work/stdout"
    check_file repairedCards.txt "$work/want/repaired" "$run/repairedCards.txt"
    check_file "$echo_file" "$work/want/echo" "$run/$echo_file"
    check_names scrambled.txt reference.txt "${outputs[@]}"
    check_inputs_unchanged
    ;;

  name-gone-at-open)
    # The older repairedCards.txt goes between the look at the name and its
    # open (LIB, with REMOVE_AT_OPEN): the open makes a file of mode 0 in
    # its place, which on ext2 (in a loop image, in a mount namespace of
    # the run's own) always gets the freed inode number. That file is the
    # open's own, never kept: it goes again, and the output is made as a
    # new name, with the mode a plain open gives.
    [[ -n $preload ]] || { echo "name-gone-at-open needs --preload LIB"; exit 2; }
    [[ $(id -u) == 0 ]] || skip "needs root to mount a file system"
    command -v mkfs.ext2 >/dev/null || skip "no mkfs.ext2 (package e2fsprogs)"
    unshare -m true 2>/dev/null || skip "no mount namespace of its own here"
    small_fixture
    older_outputs
    truncate -s 64M "$work/ext2.img"
    mkfs.ext2 -q -F "$work/ext2.img" >/dev/null 2>&1 || skip "mkfs.ext2 cannot make a file system here"
    mkdir "$work/ext2"
    # shellcheck disable=SC2016  # expanded by the inner shell
    unshare -m bash -c '
      w=$1 r=$2 lib=$3
      shift 3
      mount -o loop "$w/ext2.img" "$w/ext2" 2>/dev/null || exit 99
      cd "$w/ext2" || exit 98
      for trial in 0 1 2 3 4; do
        cp "$r"/* .
        (umask 022 && REMOVE_AT_OPEN=repairedCards.txt LD_PRELOAD=$lib \
          ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "$@" </dev/null >"$w/stdout" 2>"$w/stderr")
        echo "$? $(stat -c %a repairedCards.txt) $(cmp -s repairedCards.txt "$w/want/repaired" && echo whole) $(ls -A | grep -cvx lost+found)"
        rm -f ./*.txt
      done >"$w/trials"' _ "$work" "$run" "$preload" "${command[@]}"
    case $? in
      99) skip "cannot mount an ext2 image here" ;;
      98) fail "could not set the case up" ;;
    esac
    # Each trial: exit 0, mode 644, the new contents, and the four names
    # of the inputs and outputs only.
    while read -r status mode whole names; do
      [[ "$status $mode $whole $names" == "0 644 whole 4" ]] ||
        fail "a trial gave exit $status, mode $mode, ${whole:-not whole}, $names names: $(cat "$work/stderr")"
    done <"$work/trials"
    [[ $(wc -l <"$work/trials") == 5 ]] || fail "$(wc -l <"$work/trials") trials ran, not 5"
    ;;

  *)
    echo "unknown fault $fault"
    exit 2
    ;;
esac

if [[ $failed == 0 ]]; then echo "fault $fault ($program): passed"; fi
exit $failed
