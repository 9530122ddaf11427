#!/usr/bin/env bash
# scripts/run keeps the simulator's frame log after the program ends and says
# where it is, so the wire of a session can still be read afterwards.
set -uo pipefail
src="$1"
bin="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/state"
ln -s "$bin/kesta-sim" "$tmp/bin/kesta-sim"
# A stand-in for Kvt2Net: sends the release frame to all receivers and ends
# once the simulator has logged it (a busy machine may take a while).
cat >"$tmp/bin/Kvt2Net" <<'PROG'
#!/usr/bin/env bash
printf '#00A0\r' >"$KESTA_COM_DIR/COM3"
for _ in $(seq 600); do
  grep -qs '#00A0' "$XDG_STATE_HOME"/KESTA/sim-*.log && break
  sleep 0.1
done
PROG
chmod +x "$tmp/bin/Kvt2Net"
out="$(KESTA_BIN_DIR="$tmp/bin" XDG_STATE_HOME="$tmp/state" QT_QPA_PLATFORM=offscreen \
       timeout 120 "$src/scripts/run" 2>&1)"
status=$?
fail=0
[ "$status" -eq 0 ] || { echo "FAIL: status $status"; echo "$out"; fail=1; }
announced="$(sed -n 's/^Receiver simulator: .*, frame log in //p' <<<"$out")"
kept="$(sed -n "s/^The simulator's frame log is kept in //p" <<<"$out")"
if [ -z "$announced" ] || [ "$announced" != "$kept" ]; then
  echo "FAIL: the log announced at the start ($announced) is not the one named at the end ($kept)"; echo "$out"; fail=1
fi
case "$kept" in "$tmp/state/"*) ;; *) echo "FAIL: log not under XDG_STATE_HOME: $kept"; fail=1 ;; esac
if [ ! -s "$kept" ] || ! grep -q '#00A0' "$kept"; then
  echo "FAIL: the kept log does not hold the frame sent:"; cat "$kept" 2>/dev/null; fail=1
fi
exit $fail
