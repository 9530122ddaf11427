#!/usr/bin/env bash
# kesta-sim --help says what every option it takes does and where the bank
# file format is described; an option added to the parser without a line in
# the help fails here.
set -uo pipefail
src="$1"
bin="$2"
fail=0
help="$("$bin/kesta-sim" --help 2>/dev/null)"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: --help ends with status $status"; fail=1; }
grep -q '^usage: kesta-sim ' <<<"$help" || { echo "FAIL: no usage line on standard output:"; echo "$help"; fail=1; }
grep -q 'sim/bank\.h' <<<"$help" || { echo "FAIL: the help does not say where the bank format is described"; fail=1; }
# Every option of the parser: a line of its own that starts with it and
# goes on to say something.
options="$(grep -o 'a == "-[-a-z]*"' "$src/sim/main.cpp" | sed 's/a == "\(.*\)"/\1/' | sort -u)"
[ -n "$options" ] || { echo "FAIL: no options found in sim/main.cpp"; fail=1; }
for o in $options; do
  if ! grep -Eq -- "^  ([-a-z]+, )*$o(, [-a-z]+)*( [^ ]+)?  +[a-z]" <<<"$help"; then
    echo "FAIL: no line of the help describes $o"; fail=1
  fi
done
# A wrong argument still gets the short usage on standard error.
"$bin/kesta-sim" --bogus >/dev/null 2>"${TMPDIR:-/tmp}/sim_help.$$"
status=$?
grep -q '^usage: kesta-sim ' "${TMPDIR:-/tmp}/sim_help.$$" || { echo "FAIL: no usage for a wrong argument"; fail=1; }
[ "$status" -eq 2 ] || { echo "FAIL: a wrong argument ends with status $status"; fail=1; }
rm -f "${TMPDIR:-/tmp}/sim_help.$$"
[ "$fail" -eq 0 ] || echo "$help"
exit $fail
