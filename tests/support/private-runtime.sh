#!/bin/sh
# Runs one test with a runtime folder of its own. Tests run side by side;
# Lumorin's message channel and the programs' instance locks live in the
# runtime folder, so one test's Lumorin window would otherwise be "the
# window exists" for another test, and one test's lock would refuse another.
dir=$(mktemp -d "${TMPDIR:-/tmp}/kesta-run.XXXXXX") || exit 1
XDG_RUNTIME_DIR="$dir" "$@"
rc=$?
rm -rf "$dir"
exit $rc
