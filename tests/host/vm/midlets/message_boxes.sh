#!/bin/sh
# The system message box of both programs in a real window under Xvfb: a start that
# fails, a suite the store does not hold, the manager's registry lacking a value. Each box
# must show its caption, its text and its OK button (the X screen compared with a
# reference frame); a key of the desktop (Return, Escape, the soft keys F1 and F2)
# answers it, and the program ends with its status.
# usage: message_boxes.sh <Movane_VM> <Movane_AMS> <movane-xtype> <xwd2png> <framecmp>
#   <jad> <jar> <reference folder> <folder for the screenshots>
set -u
vm=$1 ams=$2 xtype=$3 conv=$4 framecmp=$5 jad=$6 jar=$7 refs=$8 shots=$9
. "$(dirname "$0")/../shell/xvfb.sh"
work=$(mktemp -d)
xpid= ppid_=
trap 'for p in $ppid_ $xpid; do kill -KILL $p 2>/dev/null; wait $p 2>/dev/null; done; rm -rf "$work"' EXIT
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

# name | program | key | expected exit | text expected in the output | reference frame |
# the program's arguments
box() {
  name=$1 program=$2 key=$3 want=$4 text=$5 frame=$6
  shift 6
  rm -rf "$work/run" "$work/device" "$work/registry"
  mkdir -p "$work/device"
  [ "$program" = "$ams" ] && cp "$work/registry-without-volume" "$work/registry"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy MOVANE_RUNTIME_DIR="$work/run" MOVANE_DEVICE_ROOT="$work/device" \
    MOVANE_REGISTRY="$work/registry" "$program" "$@" >"$work/$name.log" 2>&1 &
  ppid_=$!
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
    cat "$work/$name.log"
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
    cat "$work/$name.log"
    failures=$((failures + 1))
  fi
}

box bad_midlet_number_return "$vm" Return 3 "Cannot run MIDlet!" cannot_run -launch "$jad" "$jar" 5
box bad_midlet_number_soft2 "$vm" F2 3 "has no MIDlet 5" cannot_run -launch "$jad" "$jar" 5
box missing_jar_escape "$vm" Escape 3 "Cannot run MIDlet!" cannot_run -launch "$jad" "$work/no-such.jar"
box missing_jar_soft1 "$vm" F1 3 "cannot read the JAR" cannot_run -launch "$jad" "$work/no-such.jar"
box no_suite_soft1 "$vm" F1 3 "no suite 7 in the store" no_suite -R 7_0
box no_suite_return "$vm" Return 3 "not exist suiteIndex=7" no_suite -R 7_0
box registry_lacks_a_value_soft2 "$ams" F2 0 '"Volume" not set!' registry_lacks_a_value
box registry_lacks_a_value_escape "$ams" Escape 0 "SoftwareReg::Init" registry_lacks_a_value
exit $failures
