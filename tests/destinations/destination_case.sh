#!/usr/bin/env bash
# Runs one program with "repairedCards.txt" made one kind of destination,
# and checks what every name shows afterwards.
#
#   destination_case.sh PROGRAM ROW -- COMMAND [ARG...]
#
# PROGRAM is cardrestore, cardrestore-plain or cardrestore-onepass; COMMAND
# runs the built program. Each row states, for every name involved, the
# node type, owner, group, mode, number of links, ACL, user extended
# attributes and whether it is still the same file (inode), the contents
# seen through every name, standard error and the exit status; the echo
# file is written as usual in every row, and no other file is left.
#
# Rows (the method the programs must choose in brackets):
#   plain               a file of the user's, 0644 (replaced)
#   mode-0600, mode-0640
#                       the same with those modes (replaced, mode kept)
#   mode-0444           read-only: as root replaced with the mode kept; as
#                       another user refused, the file as it was
#   other-owner         as root, a file of nobody:nogroup (replaced, owner
#                       and group kept)
#   acl                 0640 with user:daemon:rw, so that the mask is wider
#                       than the group entry (replaced, the ACL exactly kept,
#                       the group entry not widened)
#   user-xattr          a file with user.origin (replaced, attribute kept)
#   hard-link           a second name in another directory (written in
#                       place: both names show the new contents)
#   symlink             a link to a file in another directory (written in
#                       place through the link; the link stays)
#   dangling-link       a link to a name not there yet (the system creates
#                       the file behind it)
#   link-loop           two links to each other (refused: a loop)
#   char-device         as root, a link to a character device made with
#                       mknod in the scratch directory, like /dev/null
#                       (written as it is; the device stays)
#   fifo-reader         a FIFO with a reader (the reader gets the card list;
#                       the FIFO stays)
#   sticky-foreign-link in a sticky world-writable directory, another user's
#                       link to a root file, run as root where
#                       fs.protected_symlinks is 1 (refused by the system;
#                       skipped where the setting is 0)
#   unwritable-dir      outputs writable by the user in a directory the user
#                       may not write, run as nobody (written in place)
#   sticky-other-file, sticky-group-other-file
#                       as root, nobody's 0666 file in a sticky directory
#                       writable by all (by the group): refused by the
#                       system as to a plain write, where fs.protected_regular
#                       is 1 (2) or more; skipped below that
#   sticky-other-fifo, sticky-group-other-fifo
#                       the same for nobody's FIFO and fs.protected_fifos
#                       (its reader gets nothing)
#   nobody-root-file    a root file, 0666, in a 0777 directory, run as nobody
#                       (written in place: owner kept, same file)
#   append-only-dir     chattr +a on the directory (the older output written
#                       in place, the new echo file made; no temporary name)
#   bind-mount          as root, a file bind-mounted at the name in a mount
#                       namespace of the run's own (the mounted file written
#                       in place)
#   file-flags          as root, chattr +dAScus and whichever of x, j, C, m
#                       and P the file system has (replaced, flags kept)
#   set-id-modes        as nobody, the user's own file with modes 4755, 2755
#                       and 6755 (replaced, every set-ID bit kept)
#   capability          as root, a file with cap_net_raw+ep (replaced, the
#                       capability kept)
#   project-id          as root, on XFS in a loop image, a file of project
#                       4242 (replaced, the project ID kept)
#   interrupt-no-fallocate
#                       as root, the echo file a link to a file on ext2 (no
#                       fallocate): 30 runs ended by SIGINT, SIGTERM or
#                       SIGHUP at random moments (old or new, never old
#                       bytes and zeros)
#   two-runs-append-only
#                       as root, 20 trials of two runs at once in a chattr +a
#                       directory without outputs (both whole, exit 0)
#   read-lease          another process holds a read lease and lets it go
#                       when told (the run waits for that, as a plain write)
#   held-lock           another process holds a POSIX record lock on the
#                       file behind a symbolic link for 1.5 s from the run's
#                       start (the write in place waits for it to go, then
#                       writes the whole new contents)
#   held-flock          the same with a flock(2) lock (waited for too)
#   input-write-lease   another process holds a write lease on scrambled.txt
#                       and lets it go half a second after the run's open
#                       began to break it (the run waits for that, as a
#                       plain read does, and writes every output)
#   fifo-input          scrambled.txt is a FIFO that no one writes (after
#                       10 s a failed input; its outputs stay as they were)
#   two-runs-symlink, two-runs-hard-link
#                       20 trials of two runs at once, in two directories
#                       whose echo files are one file (every trial whole)
#
# A Windows program under wine runs the rows windows-plain (replaced with
# ReplaceFile), windows-hard-link and windows-mode-0444 (refused even for
# root, as Windows refuses to write a read-only file). Wine shows no Windows
# owner, mode or security descriptor, so these rows check the contents,
# names and inodes only.
#
# Exits 0 when the row passed, 1 when it failed, 77 when it cannot run here
# (it needs root, or a tool, or a system setting that is missing).
set -u

program=$1
row=$2
shift 2
[[ ${1:-} == -- ]] && shift
command=("$@")

# shellcheck source-path=SCRIPTDIR source=../support/program_case.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_case.sh"

windows=false
if [[ $row == windows-* ]]; then
  windows=true
  row=${row#windows-}
  # A Windows program ends the lines of its files and messages with CR LF.
  crlf() { sed -i 's/$/\r/' "$@"; }
else
  crlf() { :; }
fi
for tool in getfacl setfacl getfattr setfattr; do
  command -v $tool >/dev/null || skip "no $tool (packages acl and attr)"
done
umask 022
me=$(id -un):$(id -gn)
root=false
[[ $(id -u) == 0 ]] && root=true
need_root() { $root || skip "needs root: $*"; }

# describe NAME: what the name shows, relative to $work: type, owner:group,
# mode, links, ACL entries, user attributes. A link shows its own text.
describe() {
  local path=$work/$1 type acl xattr
  if [[ -L $path ]]; then
    printf '%s: link to %s\n' "$1" "$(readlink "$path")"
    return
  fi
  [[ -e $path ]] || { printf '%s: missing\n' "$1"; return; }
  type=$(stat -c %F "$path")
  type=${type/regular empty file/regular file}
  acl=$(getfacl -cp "$path" 2>/dev/null | grep -v '^$' | paste -sd, -)
  xattr=$(getfattr -d -m '^user\.' --absolute-names "$path" 2>/dev/null | grep -v -e '^#' -e '^$' | paste -sd, -)
  printf '%s: %s %s %s links=%s acl=%s xattr=%s\n' "$1" "$type" "$(stat -c %U:%G "$path")" "$(stat -c %a "$path")" \
    "$(stat -c %h "$path")" "$acl" "${xattr:--}"
}

# expect NAME DESCRIPTION: NAME must be described so.
expect() {
  $windows && return
  local got
  got=$(describe "$1")
  [[ $got == "$1: $2" ]] || fail "$(printf '%s\n    expected: %s\n    actual:   %s' "$1" "$1: $2" "$got")"
}

# same_file NAME / new_file NAME: the inode noted by note_inode before the
# run is, or is not, the one there now (written in place or replaced).
declare -A inodes
note_inode() { inodes[$1]=$(stat -c %i "$work/$1"); }
same_file() { [[ $(stat -c %i "$work/$1") == "${inodes[$1]}" ]] || fail "$1 is another file now (replaced, not written in place)"; }
new_file() { [[ $(stat -c %i "$work/$1") != "${inodes[$1]}" ]] || fail "$1 is the same file (written in place, not replaced)"; }

# as_nobody: the program runs as nobody:nogroup from here on (as root; a
# user who is not root runs it as themselves). The program and the scratch
# directory are made reachable by nobody.
as_nobody() {
  $root || return 0
  command -v setpriv >/dev/null || skip "no setpriv to run as an unprivileged user"
  chmod 755 "$work"
  cp "${command[-1]}" "$work/program"
  chmod 755 "$work/program"
  command[-1]=$work/program
  command=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- "${command[@]}")
}

# need_setting NAME LEAST: skips unless the sysctl NAME is at least LEAST
# (the tests never change it).
need_setting() {
  local value
  value=$(cat "/proc/sys/fs/$1" 2>/dev/null) || skip "no fs.$1 here"
  ((value >= $2)) || skip "fs.$1 is $value here, the row needs $2 or more"
}

# start_holder LOG WHAT SCRIPT ARGS...: starts the helper SCRIPT (beside this
# file) in the background, its output in LOG, and waits for its first line,
# "held"; skips the row when it could not take WHAT (a lease, a lock).
# Sets holder to its process id.
start_holder() {
  local log=$1 what=$2 script=$3
  shift 3
  python3 "$(dirname "${BASH_SOURCE[0]}")/$script" "$@" >"$log" 2>&1 &
  holder=$!
  for _ in $(seq 100); do [[ -s $log ]] && break; sleep 0.05; done
  [[ $(head -n 1 "$log") == held ]] || { kill $holder 2>/dev/null; skip "no $what here: $(cat "$log")"; }
}

# The sticky directory of a sticky-*-file or -fifo row, made of $run:
# writable by all, or by its group for a sticky-group-* row, where the
# protection named in $1 applies only from the setting 2.
make_sticky_run() {
  local mode=1777 level=1
  [[ $row == sticky-group-* ]] && mode=1770 level=2
  need_setting "$1" $level
  chmod $mode "$run"
}

# Two cards repaired, one left alone; the output in question holds an older
# list, the echo file does not exist yet.
printf 'Emberclaw Drkae|{3}{R}{R}|5|Creature|2\nThornwood Archer|{1}{G}|2|Creature|1\nGloomfen Wtch|{2}{B}|3|Creature|3\n' \
  >"$run/scrambled.txt"
printf 'Emberclaw Drake\nGloomfen Witch\n' >"$run/reference.txt"
cp "$run/scrambled.txt" "$want/echo"
printf 'Emberclaw Drake|{3}{R}{R}|5|Creature|2\nGloomfen Witch|{2}{B}|3|Creature|3\n' >"$want/repaired"
printf 'an older repairedCards.txt\n' >"$want/old"
crlf "$want/echo" "$want/repaired"
mkdir "$work/elsewhere"
out=run/repairedCards.txt

# Checks the console and status of the run, the echo file, and that the
# working directory holds only the names given.
check_run() {  # check_run STATUS [STDERR_LINE...]
  local status=$1
  shift
  want_stderr "$@"
  crlf "$want/stderr"
  check_file "standard error" "$want/stderr" "$work/stderr"
  check_status "$got_status" "$status"
  check_file "$echo_file" "$want/echo" "$run/$echo_file"
}
names_left() { check_names scrambled.txt reference.txt "$echo_file" "$@"; }

case $row in
  plain | mode-0600 | mode-0640 | mode-0444)
    mode=644
    [[ $row == mode-* ]] && mode=${row#mode-0}
    cp "$want/old" "$work/$out"
    chmod "$mode" "$work/$out"
    note_inode $out
    if [[ $mode == 444 ]] && { ! $root || $windows; }; then
      run_program
      check_run 1 "cannot write repairedCards.txt: Permission denied"
      check_file "$out" "$want/old" "$work/$out"
      same_file $out
    else
      run_program
      check_run 0
      check_file "$out" "$want/repaired" "$work/$out"
      new_file $out
    fi
    acl=$(getfacl -cp "$work/$out" | grep -v '^$' | paste -sd, -)
    expect $out "regular file $me $mode links=1 acl=$acl xattr=-"
    names_left repairedCards.txt
    ;;

  other-owner)
    need_root "to give a file to another user"
    cp "$want/old" "$work/$out"
    chmod 640 "$work/$out"
    chown nobody:nogroup "$work/$out"
    note_inode $out
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    new_file $out
    expect $out "regular file nobody:nogroup 640 links=1 acl=user::rw-,group::r--,other::--- xattr=-"
    names_left repairedCards.txt
    ;;

  acl)
    cp "$want/old" "$work/$out"
    chmod 640 "$work/$out"
    setfacl -m u:daemon:rw "$work/$out" 2>/dev/null || skip "no ACLs on this file system"
    note_inode $out
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    new_file $out
    expect $out "regular file $me 660 links=1 acl=user::rw-,user:daemon:rw-,group::r--,mask::rw-,other::--- xattr=-"
    names_left repairedCards.txt
    ;;

  user-xattr)
    cp "$want/old" "$work/$out"
    setfattr -n user.origin -v deck "$work/$out" 2>/dev/null || skip "no user attributes on this file system"
    note_inode $out
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    new_file $out
    expect $out "regular file $me 644 links=1 acl=user::rw-,group::r--,other::r-- xattr=user.origin=\"deck\""
    names_left repairedCards.txt
    ;;

  hard-link)
    cp "$want/old" "$work/elsewhere/second.txt"
    ln "$work/elsewhere/second.txt" "$work/$out"
    note_inode $out
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    check_file "elsewhere/second.txt (its other name)" "$want/repaired" "$work/elsewhere/second.txt"
    same_file $out
    for name in $out elsewhere/second.txt; do
      expect "$name" "regular file $me 644 links=2 acl=user::rw-,group::r--,other::r-- xattr=-"
    done
    names_left repairedCards.txt
    ;;

  symlink)
    cp "$want/old" "$work/elsewhere/target.txt"
    chmod 640 "$work/elsewhere/target.txt"
    ln -s ../elsewhere/target.txt "$work/$out"
    note_inode elsewhere/target.txt
    run_program
    check_run 0
    check_file "$out (through the link)" "$want/repaired" "$work/$out"
    check_file "elsewhere/target.txt" "$want/repaired" "$work/elsewhere/target.txt"
    same_file elsewhere/target.txt
    expect $out "link to ../elsewhere/target.txt"
    expect elsewhere/target.txt "regular file $me 640 links=1 acl=user::rw-,group::r--,other::--- xattr=-"
    names_left repairedCards.txt
    ;;

  dangling-link)
    ln -s ../elsewhere/made.txt "$work/$out"
    run_program
    check_run 0
    check_file "elsewhere/made.txt" "$want/repaired" "$work/elsewhere/made.txt"
    expect $out "link to ../elsewhere/made.txt"
    expect elsewhere/made.txt "regular file $me 644 links=1 acl=user::rw-,group::r--,other::r-- xattr=-"
    names_left repairedCards.txt
    ;;

  link-loop)
    ln -s loop.txt "$work/$out"
    ln -s repairedCards.txt "$run/loop.txt"
    run_program
    check_run 1 "cannot write repairedCards.txt: Too many levels of symbolic links"
    expect $out "link to loop.txt"
    expect run/loop.txt "link to repairedCards.txt"
    names_left repairedCards.txt loop.txt
    ;;

  char-device)
    need_root "to make a device node"
    # Major 1, minor 3 is the null device: writes to it vanish.
    mknod -m 666 "$work/elsewhere/null" c 1 3 2>/dev/null || skip "mknod is not permitted here"
    ln -s ../elsewhere/null "$work/$out"
    run_program
    check_run 0
    expect $out "link to ../elsewhere/null"
    expect elsewhere/null "character special file root:root 666 links=1 acl=user::rw-,group::rw-,other::rw- xattr=-"
    [[ $(stat -c %t:%T "$work/elsewhere/null") == 1:3 ]] || fail "elsewhere/null is another device now"
    names_left repairedCards.txt
    ;;

  fifo-reader)
    mkfifo -m 644 "$work/$out"
    timeout 20 cat "$work/$out" >"$work/read" &
    reader=$!
    run_program
    wait $reader
    check_run 0
    check_file "what the FIFO's reader read" "$want/repaired" "$work/read"
    expect $out "fifo $me 644 links=1 acl=user::rw-,group::r--,other::r-- xattr=-"
    names_left repairedCards.txt
    ;;

  sticky-foreign-link)
    need_root "to own a link as another user"
    [[ $(cat /proc/sys/fs/protected_symlinks 2>/dev/null) == 1 ]] || skip "fs.protected_symlinks is not 1 here"
    printf 'root alone writes this\n' >"$work/elsewhere/victim.conf"
    chmod 600 "$work/elsewhere/victim.conf"
    cp "$work/elsewhere/victim.conf" "$want/victim"
    chmod 1777 "$run"
    ln -s ../elsewhere/victim.conf "$work/$out"
    chown -h nobody:nogroup "$work/$out"
    run_program
    check_run 1 "cannot write repairedCards.txt: Permission denied"
    check_file "elsewhere/victim.conf" "$want/victim" "$work/elsewhere/victim.conf"
    expect $out "link to ../elsewhere/victim.conf"
    expect elsewhere/victim.conf "regular file root:root 600 links=1 acl=user::rw-,group::---,other::--- xattr=-"
    names_left repairedCards.txt
    ;;

  unwritable-dir)
    # Both outputs exist, writable by everyone, in a directory that the
    # user running the program may not write.
    cp "$want/old" "$work/$out"
    cp "$want/old" "$run/$echo_file"
    chmod 666 "$work/$out" "$run/$echo_file"
    note_inode $out
    note_inode "run/$echo_file"
    user=$me
    as_nobody
    chmod 555 "$run"
    run_program
    chmod 755 "$run"
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    same_file $out
    same_file "run/$echo_file"
    for name in $out "run/$echo_file"; do
      expect "$name" "regular file $user 666 links=1 acl=user::rw-,group::rw-,other::rw- xattr=-"
    done
    names_left repairedCards.txt
    ;;

  sticky-other-file | sticky-group-other-file)
    # Another user's file, writable by all, in a sticky directory of root's:
    # a plain write (O_CREAT) is refused by fs.protected_regular, for root
    # too; a group-writable sticky directory needs the setting 2.
    need_root "to give a file to another user"
    cp "$want/old" "$work/$out"
    chmod 666 "$work/$out"
    chown nobody:nogroup "$work/$out"
    make_sticky_run protected_regular
    note_inode $out
    run_program
    check_run 1 "cannot write repairedCards.txt: Permission denied (it is another user's, in a sticky directory: this user may neither write it nor replace it)"
    check_file "$out" "$want/old" "$work/$out"
    same_file $out
    expect $out "regular file nobody:nogroup 666 links=1 acl=user::rw-,group::rw-,other::rw- xattr=-"
    names_left repairedCards.txt
    ;;

  sticky-other-fifo | sticky-group-other-fifo)
    # The same for another user's FIFO and fs.protected_fifos: its reader
    # gets nothing.
    need_root "to give a FIFO to another user"
    mkfifo -m 666 "$work/$out"
    chown nobody:nogroup "$work/$out"
    make_sticky_run protected_fifos
    timeout 15 cat "$work/$out" >"$work/read" &
    reader=$!
    run_program
    kill $reader 2>/dev/null
    wait $reader 2>/dev/null
    check_run 1 "cannot write repairedCards.txt: Permission denied (it is another user's, in a sticky directory: this user may neither write it nor replace it)"
    [[ -s $work/read ]] && fail "the FIFO's reader got $(wc -c <"$work/read") bytes"
    expect $out "fifo nobody:nogroup 666 links=1 acl=user::rw-,group::rw-,other::rw- xattr=-"
    names_left repairedCards.txt
    ;;

  nobody-root-file)
    # A root file writable by all in a directory writable by all, written
    # by nobody: a new file could not be given to root, so it is written in
    # place and stays root's.
    need_root "to run as another user"
    cp "$want/old" "$work/$out"
    chmod 666 "$work/$out"
    chmod 777 "$run"
    note_inode $out
    as_nobody
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    same_file $out
    expect $out "regular file root:root 666 links=1 acl=user::rw-,group::rw-,other::rw- xattr=-"
    names_left repairedCards.txt
    ;;

  append-only-dir)
    # chattr +a: names can be added, none removed or renamed over. The
    # older output is written in place, the new echo file linked at its
    # name once complete; no temporary name is ever made.
    cp "$want/old" "$work/$out"
    note_inode $out
    chattr +a "$run" 2>/dev/null || skip "chattr +a is not supported here (needs root and a file system that has it)"
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    same_file $out
    expect $out "regular file $me 644 links=1 acl=user::rw-,group::r--,other::r-- xattr=-"
    names_left repairedCards.txt
    chattr -a "$run"
    ;;

  bind-mount)
    # A file bind-mounted at the name, in a mount namespace of the run's
    # own: a rename cannot replace a mount point, so the mounted file is
    # written in place, and the name's own file underneath stays as it was.
    need_root "to mount"
    command -v unshare >/dev/null || skip "no unshare"
    unshare -m true 2>/dev/null || skip "no mount namespace of its own here"
    cp "$want/old" "$work/$out"
    cp "$want/old" "$work/elsewhere/mounted.txt"
    note_inode elsewhere/mounted.txt
    # shellcheck disable=SC2016  # expanded by the inner shell
    command=(unshare -m bash -c 'mount --bind "$1" "$2" || exit 99; shift 2; exec "$@"' _ "$work/elsewhere/mounted.txt"
      "$work/$out" "${command[@]}")
    run_program
    [[ $got_status == 99 ]] && skip "cannot bind-mount a file here"
    check_run 0
    check_file "elsewhere/mounted.txt (mounted at the name)" "$want/repaired" "$work/elsewhere/mounted.txt"
    check_file "$out (under the mount)" "$want/old" "$work/$out"
    same_file elsewhere/mounted.txt
    names_left repairedCards.txt
    ;;

  file-flags)
    # chattr flags that a replacement must carry: nodump, noatime,
    # synchronous writes, compression, undeletable, secure deletion.
    need_root "to set every file flag"
    cp "$want/old" "$work/$out"
    note_inode $out
    chattr +dAScus "$work/$out" 2>/dev/null || chattr +dAS "$work/$out" 2>/dev/null ||
      skip "these chattr flags are not supported here"
    # And those beyond what the system lets a user change, each where this
    # file system has it: direct access, data journalling (a privilege of
    # its own), no copy-on-write, no compression, project inheritance.
    for flag in x j C m P; do chattr +$flag "$work/$out" 2>/dev/null; done
    flags=$(lsattr -d "$work/$out" | cut -d' ' -f1)
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    new_file $out
    [[ $(lsattr -d "$work/$out" | cut -d' ' -f1) == "$flags" ]] ||
      fail "flags $(lsattr -d "$work/$out" | cut -d' ' -f1), expected $flags"
    names_left repairedCards.txt
    ;;

  set-id-modes)
    # The user's own file with set-ID bits, replaced by a user who is not
    # root (nobody, where the tests run as root): the new file has every
    # bit, given after its contents, whose first write would clear them.
    cp "$want/old" "$work/$out"
    if $root; then
      chown nobody:nogroup "$work/$out" "$run"
    fi
    as_nobody
    for mode in 4755 2755 6755; do
      cp "$want/old" "$work/$out"
      chmod "$mode" "$work/$out"
      note_inode $out
      run_program
      check_run 0
      check_file "$out ($mode)" "$want/repaired" "$work/$out"
      new_file $out
      [[ $(stat -c %a "$work/$out") == "$mode" ]] || fail "$out has mode $(stat -c %a "$work/$out"), expected $mode"
    done
    names_left repairedCards.txt
    ;;

  capability)
    # File capabilities (security.capability), which a write clears: a
    # replacement gives them to the new file after its contents.
    need_root "to set file capabilities"
    command -v setcap >/dev/null && command -v getcap >/dev/null || skip "no setcap and getcap (package libcap2-bin)"
    cp "$want/old" "$work/$out"
    chmod 755 "$work/$out"
    setcap cap_net_raw+ep "$work/$out" 2>/dev/null || skip "no file capabilities here"
    caps=$(getcap "$work/$out" | cut -d' ' -f2-)
    note_inode $out
    run_program
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    new_file $out
    [[ $(getcap "$work/$out" | cut -d' ' -f2-) == "$caps" ]] ||
      fail "capabilities '$(getcap "$work/$out" | cut -d' ' -f2-)', expected '$caps'"
    expect $out "regular file $me 755 links=1 acl=user::rwx,group::r-x,other::r-x xattr=-"
    names_left repairedCards.txt
    ;;

  project-id)
    # A project ID (chattr -p, which quotas count by) on XFS, in a loop
    # image mounted in a mount namespace of the run's own: the replacement
    # carries it.
    need_root "to mount a file system"
    command -v mkfs.xfs >/dev/null || skip "no mkfs.xfs (package xfsprogs)"
    command -v unshare >/dev/null && unshare -m true 2>/dev/null || skip "no mount namespace of its own here"
    truncate -s 320M "$work/xfs.img"
    mkfs.xfs -q "$work/xfs.img" 2>/dev/null || skip "mkfs.xfs cannot make a file system here"
    mkdir "$work/xfs"
    cp "$want/old" "$work/old-output"
    # shellcheck disable=SC2016  # expanded by the inner shell
    unshare -m bash -c '
      mount -o loop "$1/xfs.img" "$1/xfs" 2>/dev/null || exit 99
      cd "$1/xfs" && cp "$2/scrambled.txt" "$2/reference.txt" . && cp "$1/old-output" repairedCards.txt || exit 98
      chattr -p 4242 repairedCards.txt 2>/dev/null || exit 99
      before=$(stat -c %i repairedCards.txt)
      w=$1
      shift 2
      "$@" </dev/null >"$w/stdout" 2>"$w/stderr"
      echo $? >"$w/status"
      lsattr -p repairedCards.txt | awk "{ print \$1 }" >"$w/project"
      [[ $(stat -c %i repairedCards.txt) != "$before" ]] && echo replaced >"$w/replaced"
      cp repairedCards.txt "$w/after"' _ "$work" "$run" "${command[@]}"
    case $? in
      99) skip "no XFS with project IDs here" ;;
      98) fail "could not set the row up" ;;
    esac
    got_status=$(cat "$work/status" 2>/dev/null)
    want_stderr
    check_file "standard error" "$want/stderr" "$work/stderr"
    check_status "$got_status" 0
    check_file "$out (on XFS)" "$want/repaired" "$work/after"
    [[ -e $work/replaced ]] || fail "$out was written in place, not replaced"
    [[ $(cat "$work/project") == 4242 ]] || fail "project ID $(cat "$work/project"), expected 4242"
    ;;

  interrupt-no-fallocate)
    # On ext2, which has no fallocate, the room for a write in place is
    # taken by zeros past the old end. SIGINT, SIGTERM and SIGHUP at random
    # moments of runs that write a 100,000-byte echo file through a
    # symbolic link leave it old or new, never the old bytes with zeros or
    # a part of the new ones after them.
    need_root "to mount a file system"
    command -v mkfs.ext2 >/dev/null || skip "no mkfs.ext2 (package e2fsprogs)"
    command -v unshare >/dev/null && unshare -m true 2>/dev/null || skip "no mount namespace of its own here"
    truncate -s 256M "$work/ext2.img"
    mkfs.ext2 -q -F "$work/ext2.img" >/dev/null 2>&1 || skip "mkfs.ext2 cannot make a file system here"
    mkdir "$work/ext2"
    awk 'BEGIN { for (i = 0; i < 300000; i++) printf "Unlisted Wanderer of the Far Reaches %d|{2}|2|Creature|%d\n", i, i }' \
      >"$run/scrambled.txt"
    cp "$run/scrambled.txt" "$work/new-echo"
    awk 'BEGIN { for (i = 0; i < 5000; i++) printf "an older echo file, line %05d\n", i }' | head -c 100000 >"$work/old-echo"
    ln -s "$work/ext2/echo.txt" "$run/$echo_file"
    # shellcheck disable=SC2016  # expanded by the inner shell
    unshare -m bash -c '
      w=$1 r=$2
      shift 2
      mount -o loop "$w/ext2.img" "$w/ext2" 2>/dev/null || exit 99
      cp "$w/old-echo" "$w/ext2/echo.txt"
      fallocate -l 4096 "$w/ext2/probe" 2>/dev/null && exit 98
      rm -f "$w/ext2/probe"
      started=$(date +%s%N)
      (cd "$r" && "$@" </dev/null >/dev/null 2>&1)
      took=$((($(date +%s%N) - started) / 1000000 + 1))
      cmp -s "$w/ext2/echo.txt" "$w/new-echo" || exit 97
      for signal in INT TERM HUP; do
        for ((trial = 0; trial < 10; trial++)); do
          cp "$w/old-echo" "$w/ext2/echo.txt"
          (cd "$r" && exec "$@" </dev/null >/dev/null 2>&1) &
          pid=$!
          delay=$((RANDOM * took / 32768))
          sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
          kill -"$signal" $pid 2>/dev/null
          wait $pid 2>/dev/null
          if cmp -s "$w/ext2/echo.txt" "$w/old-echo"; then
            echo "$signal old"
          elif cmp -s "$w/ext2/echo.txt" "$w/new-echo"; then
            echo "$signal new"
          else
            echo "$signal neither: $(stat -c %s "$w/ext2/echo.txt") bytes, $(tr -d "\\000" <"$w/ext2/echo.txt" | wc -c) not NUL"
          fi
        done
      done >"$w/trials"' _ "$work" "$run" "${command[@]}"
    case $? in
      99) skip "cannot mount an ext2 image here" ;;
      98) skip "this ext2 has fallocate: the row shows nothing" ;;
      97) fail "an uninterrupted run did not write the new echo file" ;;
    esac
    grep -q neither "$work/trials" && fail "$(grep neither "$work/trials" | head -5)"
    grep -q old "$work/trials" && grep -q new "$work/trials" || echo "note: every trial ended the same way: $(sort "$work/trials" | uniq -c | paste -sd, -)"
    ;;

  two-runs-append-only)
    # Two runs at once in a directory that lets no name go (chattr +a) and
    # holds no outputs yet, 20 trials: the run that finds its name made by
    # the other meanwhile writes it in place, never fails.
    need_root "to set chattr +a"
    cp "$run/scrambled.txt" "$run/reference.txt" "$work/"
    for ((trial = 0; trial < 20; trial++)); do
      dir=$work/trial$trial
      mkdir "$dir"
      cp "$work/scrambled.txt" "$work/reference.txt" "$dir/"
      chattr +a "$dir" 2>/dev/null || skip "chattr +a is not supported here"
      (cd "$dir" && "${command[@]}" </dev/null >/dev/null 2>"$work/stderr-a") &
      first=$!
      (cd "$dir" && "${command[@]}" </dev/null >/dev/null 2>"$work/stderr-b")
      second=$?
      wait $first
      statuses="$? $second"
      chattr -a "$dir"
      [[ $statuses == "0 0" ]] || fail "trial $trial: exit statuses $statuses: $(cat "$work/stderr-a" "$work/stderr-b")"
      cmp -s "$dir/repairedCards.txt" "$want/repaired" || fail "trial $trial: repairedCards.txt is not whole"
      cmp -s "$dir/$echo_file" "$want/echo" || fail "trial $trial: $echo_file is not whole"
      [[ $(find "$dir" -name '.*.tmp' | wc -l) == 0 ]] || fail "trial $trial: a temporary name is left"
    done
    ;;

  read-lease | input-write-lease)
    # read-lease: another process holds a read lease on the output and lets
    # it go when told (SIGIO): the open waits for that, as a plain write
    # does. input-write-lease: it holds a write lease on the card list,
    # which any other open breaks, and lets go half a second later: the
    # open waits for that, as a plain read does, rather than failing at
    # once. Either way the run then writes every output as usual.
    command -v python3 >/dev/null || skip "no python3 to hold a lease"
    cp "$want/old" "$work/$out"
    if [[ $row == read-lease ]]; then
      start_holder "$work/lease" lease hold_lease.py "$work/$out"
      least=0
    else
      start_holder "$work/lease" lease hold_lease.py "$run/scrambled.txt" write 0.5
      least=400
    fi
    started=$(date +%s%N)
    run_program
    took=$((($(date +%s%N) - started) / 1000000))
    wait $holder
    check_run 0
    check_file "$out" "$want/repaired" "$work/$out"
    [[ $(tail -n 1 "$work/lease") == released ]] || fail "the lease was not broken: $(cat "$work/lease")"
    ((took >= least)) || fail "the run took $took ms: it did not wait for the lease to go"
    ((took < 5000)) || fail "the run took $took ms, waiting for the lease"
    names_left repairedCards.txt
    ;;

  held-lock | held-flock)
    # Another process holds the file behind the link locked (lockf: a lock
    # of its process, which conflicts with the program's open-file-
    # description lock; or flock(2), which the program takes too) for 1.5
    # s. The write in place waits for it: the file is as it was when the
    # holder lets go, the run ends after that, and the file then holds the
    # whole new contents.
    command -v python3 >/dev/null || skip "no python3 to hold a lock"
    cp "$want/old" "$work/elsewhere/target.txt"
    ln -s ../elsewhere/target.txt "$work/$out"
    note_inode elsewhere/target.txt
    kind=
    [[ $row == held-flock ]] && kind=flock
    start_holder "$work/lock" lock hold_lock.py "$work/elsewhere/target.txt" 1.5 "$work/seen" $kind
    started=$(date +%s%N)
    run_program
    ended=$(date +%s%N)
    wait $holder
    check_run 0
    check_file "elsewhere/target.txt (through the link)" "$want/repaired" "$work/elsewhere/target.txt"
    same_file elsewhere/target.txt
    check_file "elsewhere/target.txt while it was locked" "$want/old" "$work/seen"
    read -r word released < <(tail -n 1 "$work/lock")
    [[ $word == released ]] || fail "the holder did not let go: $(cat "$work/lock")"
    ((ended > ${released:-0})) || fail "the run ended $(((released - ended) / 1000000)) ms before the lock was let go"
    took=$(((ended - started) / 1000000))
    ((took >= 1000)) || fail "the run took $took ms: it did not wait for the lock"
    expect $out "link to ../elsewhere/target.txt"
    names_left repairedCards.txt
    ;;

  fifo-input)
    # The card list is a FIFO that no one writes: after the same wait as an
    # output FIFO gets for a reader, it fails as an input that cannot be
    # opened, and the outputs made from it stay as they were.
    rm "$run/scrambled.txt"
    mkfifo "$run/scrambled.txt"
    cp "$want/old" "$work/$out"
    [[ $echo_file == cardOutput.txt ]] && cp "$want/old" "$run/$echo_file"
    started=$(date +%s)
    run_program
    took=$(($(date +%s) - started))
    want_stderr "cannot open scrambled.txt: no process opened scrambled.txt for writing within 10 seconds"
    crlf "$want/stderr"
    check_file "standard error" "$want/stderr" "$work/stderr"
    check_status "$got_status" 1
    check_file "$out" "$want/old" "$work/$out"
    ((took >= 9 && took <= 30)) || fail "the wait for a writer took $took s, not about 10"
    if [[ $echo_file == cardOutput.txt ]]; then
      check_file "$echo_file" "$want/old" "$run/$echo_file"
      check_names scrambled.txt reference.txt "$echo_file" repairedCards.txt
    else
      check_names scrambled.txt reference.txt repairedCards.txt
    fi
    ;;

  two-runs-symlink | two-runs-hard-link)
    # Two runs at once, in two directories whose outputs are one file
    # (through a symbolic link, or hard-linked): each output is written in
    # place, and the lock keeps every trial's result whole, one run's or
    # the other's.
    trials=20
    mkdir "$work/a" "$work/b" "$work/shared"
    awk 'BEGIN { for (i = 0; i < 40000; i++) printf "First list card %d|{1}|1|Creature|%d\n", i, i }' >"$work/a/scrambled.txt"
    awk 'BEGIN { for (i = 0; i < 40000; i++) printf "Second list card %d|{2}|2|Instant|%d\n", i, i }' >"$work/b/scrambled.txt"
    for side in a b; do
      printf 'Lantern\n' >"$work/$side/reference.txt"
      (cd "$work/$side" && "${command[@]}" </dev/null >/dev/null 2>&1)
      cp "$work/$side/$echo_file" "$want/echo-$side"
      rm "$work/$side/$echo_file"
    done
    whole=0
    for ((trial = 0; trial < trials; trial++)); do
      rm -f "$work/shared/echo" "$work/a/$echo_file" "$work/b/$echo_file"
      cp "$want/old" "$work/shared/echo"
      for side in a b; do
        if [[ $row == two-runs-symlink ]]; then
          ln -s ../shared/echo "$work/$side/$echo_file"
        else
          ln "$work/shared/echo" "$work/$side/$echo_file"
        fi
      done
      (cd "$work/a" && "${command[@]}" </dev/null >/dev/null 2>"$work/stderr-a") &
      first=$!
      (cd "$work/b" && "${command[@]}" </dev/null >/dev/null 2>"$work/stderr-b") &
      second=$!
      wait $first || fail "trial $trial: the first run failed: $(cat "$work/stderr-a")"
      wait $second || fail "trial $trial: the second run failed: $(cat "$work/stderr-b")"
      if cmp -s "$work/shared/echo" "$want/echo-a" || cmp -s "$work/shared/echo" "$want/echo-b"; then
        whole=$((whole + 1))
      fi
      [[ -s $work/stderr-a || -s $work/stderr-b ]] && fail "trial $trial: $(cat "$work/stderr-a" "$work/stderr-b")"
    done
    echo "$whole of $trials trials left the shared output whole"
    ((whole == trials)) || fail "$((trials - whole)) of $trials trials left a mixed file"
    ;;

  *)
    echo "unknown row $row"
    exit 2
    ;;
esac

if [[ $failed == 0 ]]; then echo "destination $row ($program): passed"; fi
exit $failed
