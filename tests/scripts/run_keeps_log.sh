#!/usr/bin/env bash
# scripts/run keeps the simulator's frame log after the program ends and says
# where it is, so the wire of a session can still be read afterwards. A log
# that stays empty is removed, and the end of the run says so rather than
# leaving the name given at the start to lead nowhere.
set -uo pipefail
src="$1"
bin="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

# Runs scripts/run with a stand-in for Kvt2Net whose body is $1; sets $out.
run_with() {
  rm -rf "$tmp/bin" "$tmp/state"
  mkdir "$tmp/bin" "$tmp/state"
  ln -s "$bin/kesta-sim" "$tmp/bin/kesta-sim"
  printf '#!/usr/bin/env bash\n%s\n' "$1" >"$tmp/bin/Kvt2Net"
  chmod +x "$tmp/bin/Kvt2Net"
  out="$(KESTA_BIN_DIR="$tmp/bin" XDG_STATE_HOME="$tmp/state" QT_QPA_PLATFORM=offscreen \
         timeout 120 "$src/scripts/run" 2>&1)"
  status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: status $status"; echo "$out"; fail=1; }
  announced="$(sed -n 's/^Receiver simulator: .*, frame log in //p' <<<"$out")"
  case "$announced" in "$tmp/state/"*) ;; *) echo "FAIL: log not under XDG_STATE_HOME: $announced"; fail=1 ;; esac
}

# A session that sends the release frame to all receivers: the log is kept
# and named again at the end.
# It ends once the simulator has logged the frame (a busy machine may take a while).
run_with "printf '#00A0\r' >\"\$KESTA_COM_DIR/COM3\"
for _ in \$(seq 600); do
  grep -qs '#00A0' \"\$XDG_STATE_HOME\"/KESTA/sim-*.log && break
  sleep 0.1
done"
kept="$(sed -n "s/^The simulator's frame log is kept in //p" <<<"$out")"
if [ -z "$announced" ] || [ "$announced" != "$kept" ]; then
  echo "FAIL: the log announced at the start ($announced) is not the one named at the end ($kept)"; echo "$out"; fail=1
fi
if [ ! -s "$kept" ] || ! grep -q '#00A0' "$kept"; then
  echo "FAIL: the kept log does not hold the frame sent:"; cat "$kept" 2>/dev/null; fail=1
fi

# A session in which nothing goes over the line: the empty log is removed,
# and the last line names it and says why.
run_with "sleep 0.2"
expected="The simulator's frame log $announced was removed: nothing went over the line."
if [ -z "$announced" ] || [ "$(tail -n 1 <<<"$out")" != "$expected" ]; then
  echo "FAIL: the end of the run does not say the empty log was removed:"; echo "$out"; fail=1
fi
if grep -q "kept in" <<<"$out"; then
  echo "FAIL: an empty log is said to be kept:"; echo "$out"; fail=1
fi
if [ -n "$announced" ] && [ -e "$announced" ]; then
  echo "FAIL: the empty log is still there: $announced"; fail=1
fi
exit $fail
