#!/bin/sh
# A MIDlet asked a thousand times keeps working, and a run holds as many global roots at
# its end after a thousand prompts as after one. Soft key 2 answers each prompt, once it is
# shown, with its selected row ("Allow and ask me next time"); the script holds more
# answers than prompts come, and the run ends with the MIDlet.
# usage: many_prompts.sh <Movane_VM> <work folder> <jad asking once> <its jar>
#        <jad asking a thousand times> <its jar>
set -u
vm=$1 work=$2 oneJad=$3 oneJar=$4 manyJad=$5 manyJar=$6
rm -rf "$work"
mkdir -p "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_RUNTIME_DIR="$work/run"
failures=0
awk 'BEGIN { for (t = 0; t < 20100; t += 20) { print t " wait prompt"; print t " key press F2"; print t + 10 " key release F2" } }' \
  >"$work/answers.input"

# name | jad | jar | expected standard output
run() {
  name=$1 jad=$2 jar=$3 want=$4
  # the program is killed and reaped by the time-out whatever happens
  MOVANE_DEVICE_ROOT="$work/$name.device" MOVANE_REGISTRY="$work/$name.registry" MOVANE_TRACE="$work/$name.trace" \
    MOVANE_INPUT="$work/answers.input" timeout -k 5 400 "$vm" -launch "$jad" "$jar" >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
  if [ "$rc" != 0 ] || [ "$(cat "$work/$name.out")" != "$want" ]; then
    echo "run $name: exit status $rc, standard output should be \"$want\":"
    cat "$work/$name.out" "$work/$name.err"
    failures=$((failures + 1))
  fi
}

roots() { sed -n 's/.*global roots at the end of the run: \([0-9]*\).*/\1/p' "$work/$1.trace" | tail -n 1; }

run once "$oneJad" "$oneJar" "asked 1 times, granted 1"
run many "$manyJad" "$manyJar" "asked 1000 times, granted 1000"
once=$(roots once)
many=$(roots many)
if [ -z "$once" ] || [ "$once" != "$many" ]; then
  echo "global roots at the end: $once after one prompt, $many after a thousand"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] || exit 1
