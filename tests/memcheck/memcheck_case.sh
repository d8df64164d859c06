#!/usr/bin/env bash
# Runs one end-to-end case (see ../e2e/run_case.sh) with the program under
# valgrind's memcheck: the case must pass as usual, and memcheck must report
# no error and no leak (definitely, indirectly or possibly lost memory).
#
#   memcheck_case.sh VALGRIND CASE_DIR EXPECT -- COMMAND [ARG...]
set -u

valgrind=$1
case_dir=$2
expect=$3
shift 3
[[ ${1:-} == -- ]] && shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Memcheck's own exit status 99 marks an error; its report goes to $log,
# away from the standard error that the case compares.
bash "$(dirname "$0")/../e2e/run_case.sh" "$case_dir" "$expect" -- \
  "$valgrind" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
  --errors-for-leak-kinds=definite,indirect,possible --log-file="$log" "$@"
status=$?
if [[ -s $log ]]; then
  echo "--- memcheck reported:"
  cat "$log"
  status=1
fi
exit $status
