#!/bin/sh
# A wait counts each event once: after one has been waited for, a second wait with no new
# event runs out at its limit with a message naming its line, and the script goes on to
# its end.
# usage: wait_missed.sh <Movane_VM> <jad> <jar> <script> <expected output> <message of the
#        wait that runs out> <work folder>
set -u
vm=$1 jad=$2 jar=$3 script=$4 expected=$5 missed=$6 work=$7
rm -rf "$work"
mkdir -p "$work/device" "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" MOVANE_RUNTIME_DIR="$work/run" MOVANE_WAIT_LIMIT=3000 \
  MOVANE_INPUT="$script"
# the program is killed and reaped by the time-out whatever happens
timeout -k 5 120 "$vm" -launch "$jad" "$jar" >"$work/out" 2>"$work/err"
rc=$?
failures=0
if [ "$rc" != 0 ]; then
  echo "exit status $rc"
  failures=1
fi
if ! cmp -s "$work/out" "$expected"; then
  echo "standard output differs"
  diff "$expected" "$work/out"
  failures=1
fi
# the first wait passed; the second ran out
if [ "$(grep -c 'within [0-9]* ms' "$work/err")" != 1 ] || ! grep -q "$missed" "$work/err"; then
  echo "standard error has not \"$missed\" as its only wait that ran out:"
  cat "$work/err"
  failures=1
fi
[ "$failures" = 0 ] || exit 1
