#!/bin/sh
# A prompt wait counts each prompt once: after one prompt is answered, a second wait with
# no new prompt runs out at its limit with a message naming its line, and the script goes
# on to its end.
# usage: prompt_missed.sh <Movane_VM> <jad> <jar> <this folder> <work folder>
set -u
vm=$1 jad=$2 jar=$3 here=$4 work=$5
rm -rf "$work"
mkdir -p "$work/device" "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" MOVANE_RUNTIME_DIR="$work/run" MOVANE_WAIT_LIMIT=3000 \
  MOVANE_INPUT="$here/prompt_missed.script"
# the program is killed and reaped by the time-out whatever happens
timeout -k 5 120 "$vm" -launch "$jad" "$jar" >"$work/out" 2>"$work/err"
rc=$?
failures=0
if [ "$rc" != 0 ]; then
  echo "exit status $rc"
  failures=1
fi
if ! cmp -s "$work/out" "$here/prompt_missed.txt"; then
  echo "standard output differs"
  diff "$here/prompt_missed.txt" "$work/out"
  failures=1
fi
# the first wait passed; the second ran out
missed="MOVANE_INPUT line 10: no permission prompt was shown within 3000 ms"
if [ "$(grep -c 'within [0-9]* ms' "$work/err")" != 1 ] || ! grep -q "$missed" "$work/err"; then
  echo "standard error has not \"$missed\" as its only wait that ran out:"
  cat "$work/err"
  failures=1
fi
[ "$failures" = 0 ] || exit 1
