#!/bin/sh
# A game in Movane_VM's real window under Xvfb loses the X focus to another X client's
# window and gets it back, as when a person switches programs: pauseApp runs while the
# other window is in front, the resume question asks once the game's window has the
# focus again, and the script's answer (as a person's) decides: yes, the game starts
# again and goes on; no, the MIDlet is destroyed. Either way the program then ends.
# usage: focus.sh <Movane_VM> <movane-xfocus> <jad> <jar> <yes|no> <expected output>
set -eu
vm=$1 xfocus=$2 jad=$3 jar=$4 answer=$5 expected=$6
. "$(dirname "$0")/../shell/xvfb.sh"
work=$(mktemp -d)
xpid= vpid= fpid=
trap 'kill $fpid $vpid $xpid 2>/dev/null || true; wait $fpid $vpid 2>/dev/null || true; rm -rf "$work"' EXIT
xvfb_start "$work"
mkdir -p "$work/device"
echo "0 answer $answer" >"$work/input"
# SDL's event log says when the window has taken the focus it was given
SDL_VIDEODRIVER=x11 SDL_EVENT_LOGGING=1 MOVANE_RUNTIME_DIR="$work/run" MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" MOVANE_INPUT="$work/input" "$vm" -launch "$jad" "$jar" \
  >"$work/out.txt" 2>"$work/err.txt" &
vpid=$!

fail() {
  echo "$1"
  echo "--- standard output"; cat "$work/out.txt"
  echo "--- standard error (without SDL's event log)"; grep -v '^INFO: SDL EVENT' "$work/err.txt" || true
  exit 1
}

# await <file> <pattern> <what>: until a line of the file matches, within 20 s
await() {
  found=0
  xvfb_await "$1" "$2" $vpid || found=$?
  [ $found = 0 ] || { [ $found = 1 ] && fail "$3 did not come"; fail "Movane_VM ended before $3"; }
}

await "$work/out.txt" '^startApp$' "the game's start"
# the person clicks the game's window: it has the X focus
"$xfocus" 20 give
await "$work/err.txt" 'FOCUS_GAINED' "the window's focus"
# another program comes to the front
"$xfocus" 20 take >"$work/take.txt" &
fpid=$!
await "$work/take.txt" '^took the focus$' "the other window's focus"
await "$work/out.txt" '^pauseApp$' "pauseApp"
grep -q 'Resume or Stop' "$work/err.txt" && fail "the question asked before the focus came back"
# and the person goes back to the game
"$xfocus" 20 give
await "$work/err.txt" 'Movane Resume or Stop: The application .* is paused. Do you want to resume?' "the resume question"
kill $fpid
wait $fpid 2>/dev/null || true
fpid=
i=0
while kill -0 $vpid 2>/dev/null; do
  i=$((i + 1)); [ $i -gt 300 ] && fail "Movane_VM did not end"
  sleep 0.1
done
status=0
wait $vpid || status=$?
vpid=
[ $status = 0 ] || fail "Movane_VM ended with status $status"
cmp -s "$expected" "$work/out.txt" || { echo "--- expected"; cat "$expected"; fail "the output is not as expected"; }
cat "$work/out.txt"
