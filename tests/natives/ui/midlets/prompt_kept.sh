#!/bin/sh
# An installed suite's "always" outlasts its run: the suite is installed, run with
# "Movane_VM -R <id>_0" and answered "Allow and don't ask again"; the second run is
# granted at once, with no prompt on the screen.
# usage: prompt_kept.sh <Movane_VM> <movane-test-install> <movane-framecmp> <jad> <jar>
#        <this folder> <work folder>
set -u
vm=$1 install=$2 compare=$3 jad=$4 jar=$5 here=$6 work=$7
rm -rf "$work"
mkdir -p "$work/device" "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" MOVANE_RUNTIME_DIR="$work/run"
failures=0

id=$("$install" "$jad" "$jar") || { echo "the suite could not be installed"; exit 1; }

# run | expected output | frame written | its reference
run() {
  name=$1 want=$2 frame=$3 reference=$4
  mkdir -p "$work/$name"
  # the program is killed and reaped by the time-out whatever happens
  MOVANE_INPUT="$here/prompt_kept_$name.script" MOVANE_FRAMES="$work/$name" \
    timeout -k 5 45 "$vm" -R "${id}_0" >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
  # standard output is the MIDlet's alone
  cp "$work/$name.out" "$work/$name.midlet"
  if [ "$rc" != 0 ]; then
    echo "run $name: exit status $rc"
    cat "$work/$name.err"
    failures=$((failures + 1))
  fi
  if ! cmp -s "$work/$name.midlet" "$here/$want"; then
    echo "run $name: standard output differs"
    diff "$here/$want" "$work/$name.midlet"
    failures=$((failures + 1))
  fi
  if ! "$compare" "$here/frames/prompt/$reference" "$work/$name/$frame.png"; then
    echo "run $name: frame $frame differs from $reference; the frame is $work/$name/$frame.png"
    failures=$((failures + 1))
  fi
}

run first prompt_kept_first.txt kept_asked prompt.png
[ -n "$(find "$work/device" -name "$id.mss" -size +12c)" ] || {
  echo "the suite's security file holds no states after the first run"
  failures=$((failures + 1))
}
run second prompt_kept_second.txt kept_granted always_back.png
[ "$failures" = 0 ] || exit 1
