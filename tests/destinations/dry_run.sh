#!/usr/bin/env bash
# Runs one program with -n (--dry-run) while its outputs are each kind of
# destination, and checks that it prints what a run prints and touches no
# file: nothing written, created, replaced, changed or locked.
#
#   dry_run.sh PROGRAM ROW -- COMMAND [ARG...]
#
# Rows:
#   kinds      repairedCards.txt made in turn a plain file, a read-only file,
#              a file with an ACL and a user attribute, another user's file
#              (as root), a hard link, a symbolic link, a dangling link, a
#              link loop, a directory, a FIFO without a reader (a program
#              that opened it would wait 10 seconds), a character device (as
#              root); the echo file there or not. Each run, with and without
#              --changes, must print the usual lines or the table, exit 0 and
#              leave every name under the scratch directory as it was: type,
#              inode, owner, mode, links, times, ACL, attributes, contents,
#              and no name more.
#   syscalls   under strace: no file opened for writing, created, renamed,
#              removed or locked (skipped without strace).
#
# Exits 0 when the row passed, 1 when it failed, 77 when it cannot run here.
set -u

program=$1
row=$2
shift 2
[[ ${1:-} == -- ]] && shift
command=("$@")

# shellcheck source-path=SCRIPTDIR source=../support/program_case.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_case.sh"

umask 022
root=false
[[ $(id -u) == 0 ]] && root=true

printf 'Emberclaw Drkae|{3}{R}{R}|5|Creature|2\nThornwood Archer|{1}{G}|2|Creature|1\nGloomfen Wtch|{2}{B}|3|Creature|3\n' \
  >"$run/scrambled.txt"
printf 'Emberclaw Drake\nGloomfen Witch\n' >"$run/reference.txt"
console_text 3 "Emberclaw Drake" "Gloomfen Witch" >"$want/lines"
printf 'line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n%s\n%s\n%s\n' \
  $'1\trepaired\tEmberclaw Drkae\tEmberclaw Drake\t2\t4\t\t-' $'2\tunmatched\tThornwood Archer\t\t-\t4\t\t-' \
  $'3\trepaired\tGloomfen Wtch\tGloomfen Witch\t1\t3\t\t-' >"$want/table"
: >"$want/empty"
mkdir "$work/elsewhere"

# Everything under the scratch directory that a write, a replacement, a
# new name, a change of owner, mode or attributes, or an opened FIFO would
# show. The times include the change time, which any change to a file sets.
state() {
  (cd "$work" && find run elsewhere -printf '%p %y %i %U:%G %m %n %s %T@ %C@ %l\n' | LC_ALL=C sort)
  (cd "$work" && find run elsewhere -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum)
  (cd "$work" && getfacl -Rcp run elsewhere 2>/dev/null; getfattr -Rd -m - run elsewhere 2>/dev/null)
}

# dry_runs LABEL: both dry runs, checked against the state before them.
dry_runs() {
  local label=$1 args console
  state >"$work/before"
  for args in "-n" "--dry-run --changes"; do
    console=lines
    [[ $args == *--changes ]] && console=table
    read -r -a argv <<<"$args"
    (cd "$run" && exec timeout 20 "${command[@]}" "${argv[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
    got_status=$?
    check_status "$got_status" 0
    check_file "$label, $args: standard output" "$want/$console" "$work/stdout"
    check_file "$label, $args: standard error" "$want/empty" "$work/stderr"
    state >"$work/after"
    cmp -s "$work/before" "$work/after" ||
      fail "$label, $args: the files changed: $(diff "$work/before" "$work/after" | head -6)"
  done
}

out=$run/repairedCards.txt
reset() {
  rm -rf "$out" "$work/elsewhere"/* "$run/$echo_file"
  [[ $1 == echo ]] && printf 'an older echo\n' >"$run/$echo_file"
}

case $row in
  kinds)
    for echo in echo no-echo; do
      reset $echo
      dry_runs "no outputs yet ($echo)"
      for kind in plain read-only acl-xattr other-owner hard-link symlink dangling-link link-loop directory fifo char-device; do
        reset $echo
        case $kind in
          plain) printf 'older\n' >"$out" ;;
          read-only) printf 'older\n' >"$out" && chmod 444 "$out" ;;
          acl-xattr)
            printf 'older\n' >"$out"
            setfacl -m u:daemon:rw "$out" 2>/dev/null || { echo "(no ACLs here)"; }
            setfattr -n user.origin -v deck "$out" 2>/dev/null || { echo "(no user attributes here)"; } ;;
          other-owner)
            $root || continue
            printf 'older\n' >"$out" && chown nobody:nogroup "$out" ;;
          hard-link) printf 'older\n' >"$work/elsewhere/second.txt" && ln "$work/elsewhere/second.txt" "$out" ;;
          symlink) printf 'older\n' >"$work/elsewhere/target.txt" && ln -s ../elsewhere/target.txt "$out" ;;
          dangling-link) ln -s ../elsewhere/made.txt "$out" ;;
          link-loop) ln -s loop.txt "$out" && ln -s repairedCards.txt "$run/loop.txt" ;;
          directory) mkdir "$out" ;;
          fifo) mkfifo "$out" ;;
          char-device)
            $root || continue
            mknod -m 666 "$work/elsewhere/null" c 1 3 2>/dev/null || continue
            ln -s ../elsewhere/null "$out" ;;
        esac
        # Older times, so that a write in the same clock tick still shows.
        find "$run" "$work/elsewhere" -mindepth 1 -exec touch -h -d '2001-01-01' {} +
        dry_runs "$kind ($echo)"
        rm -f "$run/loop.txt"
      done
    done
    ;;

  syscalls)
    command -v strace >/dev/null || skip "strace is not installed"
    printf 'older\n' >"$out"
    printf 'older\n' >"$run/$echo_file"
    # LeakSanitizer cannot run under ptrace; a sanitizer build checks its
    # leaks in the other tests.
    (cd "$run" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      exec strace -f -qq -o "$work/trace" -e trace=%file,%desc "${command[@]}" -n --changes \
      </dev/null >"$work/stdout" 2>"$work/stderr")
    got_status=$?
    check_status "$got_status" 0
    check_file "standard output" "$want/table" "$work/stdout"
    # Opens for writing or creating, renames, removals, links, new
    # directories, changes of mode, owner, times or attributes, and locks of
    # any kind (each trace line is "PID call(...) = result").
    calls='rename|renameat2?|unlink|unlinkat|link|linkat|symlink|symlinkat|mkdir|mkdirat|rmdir|truncate|ftruncate'
    calls+='|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|setxattr|lsetxattr|fsetxattr|utimensat|flock'
    touched=$(grep -E "^[0-9]+ +((open|openat|creat)\(.*O_(WRONLY|RDWR|CREAT|TMPFILE)|($calls)\(|fcntl\(.*F_(OFD_)?SETLKW?)" \
      "$work/trace" | grep -v -E '"/dev/(null|tty)"')
    [[ -z $touched ]] || fail "the dry run touched files: $(head -5 <<<"$touched")"
    ;;

  *)
    echo "unknown row $row"
    exit 2
    ;;
esac

if [[ $failed == 0 ]]; then echo "dry run, $row ($program): passed"; fi
exit $failed
