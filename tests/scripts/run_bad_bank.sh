#!/usr/bin/env bash
# scripts/run with a bank that is missing or does not parse stops with the
# simulator's own message and a non-zero status, before Kvt2Net starts.
set -uo pipefail
src="$1"
bin="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
printf 'this is no bank\n' >"$tmp/broken.bank"
fail=0
for bank in "$tmp/missing.bank" "$tmp/broken.bank"; do
  out="$(KESTA_BIN_DIR="$bin" KESTA_BANK="$bank" QT_QPA_PLATFORM=offscreen timeout 60 "$src/scripts/run" 2>&1)"
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "FAIL: $bank: status $status"; fail=1
  fi
  if ! grep -q "kesta-sim: .*$(basename "$bank")" <<<"$out"; then
    echo "FAIL: $bank: no message of the simulator naming the bank:"; echo "$out"; fail=1
  fi
  if grep -q "Receiver simulator:" <<<"$out"; then
    echo "FAIL: $bank: went on as if the simulator ran"; fail=1
  fi
done
exit $fail
