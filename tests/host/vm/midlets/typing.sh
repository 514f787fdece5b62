#!/bin/sh
# Movane_VM in a real window under Xvfb, typed into with the keyboard: the TextBox of the
# suite gets the text through its EDIT control and the desktop's text input, and the
# MIDlet, reading it while the editor is still open, prints it whole and ends.
# usage: typing.sh <Movane_VM> <movane-xtype> <xwd2png> <jad> <jar> <text> <expected line>
set -eu
vm=$1 xtype=$2 conv=$3 jad=$4 jar=$5 text=$6 expected=$7
. "$(dirname "$0")/../shell/xvfb.sh"
work=$(mktemp -d)
xpid= vpid=
trap 'kill $vpid $xpid 2>/dev/null || true; wait $vpid 2>/dev/null || true; rm -rf "$work"' EXIT
xvfb_start "$work"
mkdir -p "$work/device"
SDL_VIDEODRIVER=x11 MOVANE_RUNTIME_DIR="$work/run" MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" "$vm" -launch "$jad" "$jar" >"$work/out.txt" 2>"$work/err.txt" &
vpid=$!
# the box is up (and being edited) once the MIDlet has set it and the window shows it
i=0
while ! grep -q '^shown$' "$work/out.txt" || ! { cp "$work/Xvfb_screen0" "$work/screen.xwd" &&
  "$conv" "$work/screen.xwd" "$work/screen.png" >/dev/null 2>&1; }; do
  i=$((i + 1)); [ $i -gt 200 ] && { echo "the text box was never shown"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
  kill -0 $vpid 2>/dev/null || { echo "Movane_VM ended early"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
  sleep 0.1
done
"$xtype" 10 "$text"
i=0
while kill -0 $vpid 2>/dev/null; do
  i=$((i + 1)); [ $i -gt 300 ] && { echo "Movane_VM did not end"; exit 1; }
  sleep 0.1
done
wait $vpid || { echo "Movane_VM failed"; cat "$work/err.txt"; exit 1; }
vpid=
cat "$work/out.txt"
grep -qxF "$expected" "$work/out.txt" || { echo "expected the line: $expected"; exit 1; }
