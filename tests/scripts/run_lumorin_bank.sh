#!/usr/bin/env bash
# scripts/run lumorin gives Lumorin, started on its own, a receiver that takes
# the equaliser where Lumorin sends it: address 1 (it has been named no
# other). A stand-in for Lumorin connects to 01, sends one coefficient record
# and releases the receiver, as a download does; the frame log kept at the
# end shows the receiver answering the connect and echoing the record.
set -uo pipefail
src="$1"
bin="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/state"
ln -s "$bin/kesta-sim" "$tmp/bin/kesta-sim"
# The stand-in keeps the port open until the echo is in the log (at most
# 30 s, which only a receiver that never answers reaches).
cat >"$tmp/bin/Lumorin" <<'PROG'
#!/usr/bin/env bash
exec 3>"$KESTA_COM_DIR/COM3"
printf '#01A1\r' >&3
record='#01P90020000000'
sent=""
while [ "$SECONDS" -lt 30 ]; do
  log="$(ls "$XDG_STATE_HOME"/KESTA/sim-*.log 2>/dev/null | head -n 1)"
  if [ -z "$sent" ] && [ -n "$log" ] && grep -qF -- '-> $01\r' "$log"; then
    printf '%s\r' "$record" >&3
    sent=1
  fi
  if [ -n "$log" ] && grep -qF -- "-> $record\\r" "$log"; then
    break
  fi
  sleep 0.1
done
printf '#01A0\r' >&3
sleep 0.2
exec 3>&-
PROG
chmod +x "$tmp/bin/Lumorin"
out="$(KESTA_BIN_DIR="$tmp/bin" XDG_STATE_HOME="$tmp/state" QT_QPA_PLATFORM=offscreen \
       timeout 60 "$src/scripts/run" lumorin 2>&1)"
status=$?
fail=0
[ "$status" -eq 0 ] || { echo "FAIL: status $status"; echo "$out"; fail=1; }
grep -q "^Receiver simulator: .*(bank $src/resources/lumorin.bank)" <<<"$out" || {
  echo "FAIL: the lumorin demo does not run on resources/lumorin.bank:"; echo "$out"; fail=1; }
log="$(sed -n "s/^The simulator's frame log is kept in //p" <<<"$out")"
if [ -z "$log" ] || [ ! -s "$log" ]; then
  echo "FAIL: no frame log kept:"; echo "$out"; exit 1
fi
grep -qF -- '-> $01\r' "$log" || { echo "FAIL: no receiver answered the connect at address 1:"; cat "$log"; fail=1; }
grep -qF -- '-> #01P90020000000\r' "$log" || {
  echo "FAIL: the receiver at address 1 did not take the coefficient record:"; cat "$log"; fail=1; }
exit $fail
