#!/bin/sh
# The system message box of both programs in a real window under Xvfb: a start that
# fails, a suite the store does not hold, the manager's registry lacking a value, and the
# resume question of a game in the store that was paused, met as a person meets it (the
# X focus taken by another X window and given back). Each box must show its caption, its
# text and its buttons (the X screen compared with a reference frame); a key of the
# desktop (Return, Escape, the soft keys F1 and F2) answers it, and the program ends with
# its status.
# usage: message_boxes.sh <Movane_VM> <Movane_AMS> <movane-xtype> <xwd2png> <framecmp>
#   <jad> <jar> <reference folder> <folder for the screenshots> <movane-xfocus>
#   <movane-test-install> <game jad> <game jar>
set -u
vm=$1 ams=$2 xtype=$3 conv=$4 framecmp=$5 jad=$6 jar=$7 refs=$8 shots=$9
xfocus=${10} install=${11} gameJad=${12} gameJar=${13}
. "$(dirname "$0")/../shell/xvfb.sh"
work=$(mktemp -d)
xpid= ppid_= fpid=
trap 'for p in $fpid $ppid_ $xpid; do kill -KILL $p 2>/dev/null; wait $p 2>/dev/null; done; rm -rf "$work"' EXIT
xvfb_start "$work"
mkdir -p "$shots"
failures=0

# a registry as the manager writes it, less "Volume"
cat >"$work/registry-without-volume" <<REG
; Movane registry

[HKEY_CURRENT_USER\\Software\\Movane]
"Ams_Run_Vm"=dword:00000001
"Movane_Dir"="$work"
"TraceLog"=dword:00000000
"BackLightAlways"=dword:00000000
"DEFAULT_DOWNLOAD_URL"=""
"Gfs_Java_PhysicalPath"="\\\\Storage\\\\Movane\\\\java"
"NetworkTimeout"=dword:0000001e
"JavaHeapSize"=dword:001db000
"AmsListIconSize"=dword:00000020
"ConnMgr_DestNet"=""
REG

# await <pattern> <what>: until a line of the case's output matches, within 20 s, while
# the program runs; says what did not come otherwise
await() {
  found=0
  xvfb_await "$work/$name.log" "$1" $ppid_ || found=$?
  [ $found = 0 ] && return 0
  [ $found = 1 ] && echo "case $name: $2 did not come" || echo "case $name: ended before $2"
  return 1
}

# The game loses the X focus to another X window once it runs and gets it back once it
# is paused, as when a person switches programs and back; the other window is gone
# once the question is up (the focus stays with the game).
xfocus_away_and_back() {
  await '^startApp$' "the game's start" || return 1
  # the person clicks the game's window first: SDL's event log says it took the focus
  "$xfocus" 20 give && await 'FOCUS_GAINED' "the window's focus" || return 1
  "$xfocus" 20 take >"$work/take.txt" &
  fpid=$!
  i=0
  while ! grep -q '^took the focus$' "$work/take.txt"; do
    i=$((i + 1)); [ $i -gt 200 ] && { echo "case $name: the other window never took the focus"; return 1; }
    sleep 0.1
  done
  await '^pauseApp$' "pauseApp" && "$xfocus" 20 give && await 'Resume or Stop' "the resume question" || return 1
  kill $fpid
  wait $fpid 2>/dev/null
  fpid=
}

# name | program | how the box comes (start: by itself; xfocus: the X focus away and
# back; script: the script's pause and resume, which take the desktop's path) | key | expected exit | text expected in the output | reference frame | the
# program's arguments ("<game>" stands for the game installed in the store)
box() {
  name=$1 program=$2 reach=$3 key=$4 want=$5 text=$6 frame=$7
  shift 7
  rm -rf "$work/run" "$work/device" "$work/registry"
  mkdir -p "$work/device"
  [ "$program" = "$ams" ] && cp "$work/registry-without-volume" "$work/registry"
  if [ "${1-}" = -R ] && [ "${2-}" = "<game>" ]; then
    id=$(MOVANE_DEVICE_ROOT="$work/device" MOVANE_REGISTRY="$work/registry" "$install" "$gameJad" "$gameJar") ||
      { echo "case $name: the game could not be installed"; failures=$((failures + 1)); return; }
    set -- -R "${id}_0"
  fi
  events=0 input=
  [ "$reach" = xfocus ] && events=1
  [ "$reach" = script ] && input="$work/pause_resume.input"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_EVENT_LOGGING=$events MOVANE_RUNTIME_DIR="$work/run" \
    MOVANE_DEVICE_ROOT="$work/device" MOVANE_REGISTRY="$work/registry" MOVANE_INPUT=$input \
    "$program" "$@" >"$work/$name.log" 2>&1 &
  ppid_=$!
  if [ "$reach" = xfocus ] && ! xfocus_away_and_back; then
    grep -v '^INFO: SDL EVENT' "$work/$name.log"
    failures=$((failures + 1))
    for p in $fpid $ppid_; do kill -KILL $p 2>/dev/null; wait $p 2>/dev/null; done
    fpid= ppid_=
    return
  fi
  # the box is up once the screen shows it; until then, or past the deadline, no key goes
  i=0 shown=no
  while [ $i -lt 150 ] && kill -0 $ppid_ 2>/dev/null; do
    cp "$work/Xvfb_screen0" "$work/screen.xwd" &&
      "$conv" "$work/screen.xwd" "$shots/$name.png" >/dev/null 2>&1 &&
      "$framecmp" "$refs/$frame.png" "$shots/$name.png" >"$work/cmp.txt" 2>&1 && { shown=yes; break; }
    i=$((i + 1))
    sleep 0.1
  done
  if [ $shown = no ]; then
    echo "case $name: the screen never showed the box of $frame.png: $(cat "$work/cmp.txt" 2>/dev/null)"
    echo "  the last screen: $shots/$name.png"
    grep -v '^INFO: SDL EVENT' "$work/$name.log"
    failures=$((failures + 1))
  fi
  "$xtype" 10 "" "$key" >/dev/null 2>&1
  i=0
  while kill -0 $ppid_ 2>/dev/null && [ $i -lt 150 ]; do
    i=$((i + 1))
    sleep 0.1
  done
  if kill -0 $ppid_ 2>/dev/null; then
    echo "case $name: the program did not end after $key"
    kill -KILL $ppid_ 2>/dev/null
    failures=$((failures + 1))
  fi
  wait $ppid_
  rc=$?
  ppid_=
  if [ "$rc" != "$want" ] || ! grep -qF "$text" "$work/$name.log"; then
    echo "case $name: exit $rc (expected $want), output should hold \"$text\":"
    grep -v '^INFO: SDL EVENT' "$work/$name.log"
    failures=$((failures + 1))
  fi
}

box bad_midlet_number_return "$vm" start Return 3 "Cannot run MIDlet!" cannot_run -launch "$jad" "$jar" 5
box bad_midlet_number_soft2 "$vm" start F2 3 "has no MIDlet 5" cannot_run -launch "$jad" "$jar" 5
box missing_jar_escape "$vm" start Escape 3 "Cannot run MIDlet!" cannot_run -launch "$jad" "$work/no-such.jar"
box missing_jar_soft1 "$vm" start F1 3 "cannot read the JAR" cannot_run -launch "$jad" "$work/no-such.jar"
box no_suite_soft1 "$vm" start F1 3 "no suite 7 in the store" no_suite -R 7_0
box no_suite_return "$vm" start Return 3 "not exist suiteIndex=7" no_suite -R 7_0
box registry_lacks_a_value_soft2 "$ams" start F2 0 '"Volume" not set!' registry_lacks_a_value
box registry_lacks_a_value_escape "$ams" start Escape 0 "SoftwareReg::Init" registry_lacks_a_value
box resume_xfocus_return "$vm" xfocus Return 0 "the game goes on" resume_question -R "<game>"
box resume_xfocus_soft2 "$vm" xfocus F2 0 "destroyApp true" resume_question -R "<game>"
box resume_xfocus_soft1 "$vm" xfocus F1 0 "the game goes on" resume_question -R "<game>"
box resume_xfocus_escape "$vm" xfocus Escape 0 "destroyApp true" resume_question -R "<game>"
# no answer in the script: the drawn question waits for the key
printf '0 wait shown\n0 pause\n0 wait paused\n0 resume\n' >"$work/pause_resume.input"
box resume_script_return "$vm" script Return 0 "the game goes on" resume_question -R "<game>"
box resume_script_escape "$vm" script Escape 0 "destroyApp true" resume_question -R "<game>"
exit $failures
