#!/bin/sh
# "-launch" as a user types it on a fresh machine: the device folder is made when
# missing, and a suite that cannot start ends the program with the message instead of
# leaving an empty window open.
# A JAR alone runs as the installer takes one.
# A descriptor of many short lines runs as the installer takes it.
# A window closed under a running MIDlet (SIGTERM comes as the close button) stops it
# and ends the program.
# A run whose suite used record stores leaves no file of its own in the device folder.
# usage: launch_cases.sh <Movane_VM> <jad> <jar> <work folder> <jad> <jar of a MIDlet
# that runs until stopped> <jad> <jar of a MIDlet that uses a record store>
set -u
vm=$1 jad=$2 jar=$3 work=$4 longJad=$5 longJar=$6 storeJad=$7 storeJar=$8
rm -rf "$work"
mkdir -p "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_RUNTIME_DIR="$work/run"
failures=0
# every program started here ends with the script, whatever path it takes
pids=""
trap 'for p in $pids; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done' EXIT

# name | device root | JAR given | expected exit | text expected on stdout+stderr
check() {
  name=$1 root=$2 jarArg=$3 want=$4 text=$5 jadArg=${6:-$jad}
  out="$work/$name.log"
  MOVANE_DEVICE_ROOT="$root" MOVANE_REGISTRY="$work/$name.registry" \
    timeout -k 5 60 "$vm" -launch "$jadArg" "$jarArg" >"$out" 2>&1
  rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF "$text" "$out"; then
    echo "case $name: exit $rc (expected $want), output should hold \"$text\":"
    cat "$out"
    failures=$((failures + 1))
  fi
}

check fresh_device_root "$work/fresh/a/b/device" "$jar" 0 "greeting: Hello from the descriptor"
[ -d "$work/fresh/a/b/device" ] || { echo "case fresh_device_root: the device folder was not made"; failures=$((failures + 1)); }
check missing_jar "$work/dev" "$work/no-such.jar" 3 "Cannot run MIDlet!"
touch "$work/plain-file"
check device_root_is_a_file "$work/plain-file" "$jar" 1 "cannot make the device folder"

# a suite under a folder with a space and a non-ASCII name
odd="$work/My Games/$(printf 'caf\303\251')"
name=$(printf 'gr\303\274\303\237e')
mkdir -p "$odd"
cp "$jad" "$odd/$name.jad"
cp "$jar" "$odd/$name jar.jar"
check odd_path "$work/dev" "$odd/$name jar.jar" 0 "greeting: Hello from the descriptor" "$odd/$name.jad"

# a valid descriptor of 8,674 short lines (112,000 bytes): short lines of its own first,
# then the suite's; it runs as its installation would
python3 - "$jad" "$work/long.jad" <<'EOF'
import sys
base = open(sys.argv[1], "rb").read()
if not base.endswith(b"\n"):
    base += b"\n"
lines, size = 8674, 112000
pad = lines - base.count(b"\n")
room = size - len(base)
out = []
for n in range(pad):
    key = b"X%d: " % n
    width = room // (pad - n)
    out.append(key + b"v" * (width - len(key) - 1) + b"\n")
    room -= width
open(sys.argv[2], "wb").write(b"".join(out) + base)
EOF
check many_short_lines "$work/dev" "$jar" 0 "greeting: Hello from the descriptor" "$work/long.jad"

# the files of the device folder after a run of a suite with record stores are those of
# one without: the lock on the stores goes with the run, as the stores of a suite run
# from files do
check no_stores "$work/plain-device" "$jar" 0 "greeting: Hello from the descriptor"
check stores "$work/store-device" "$storeJar" 0 "3 records, version 3" "$storeJad"
(cd "$work/plain-device" && find . | LC_ALL=C sort) >"$work/plain.files"
(cd "$work/store-device" && find . | LC_ALL=C sort) >"$work/store.files"
if ! cmp -s "$work/plain.files" "$work/store.files"; then
  echo "case stores: the run left files of its own in the device folder:"
  diff "$work/plain.files" "$work/store.files"
  failures=$((failures + 1))
fi

# a JAR alone: with the descriptor beside it (the same name ending in ".jad"), else with
# one made of its manifest; a JAR whose manifest names no MIDlet cannot make one
# name | JAR | expected exit | text expected | more arguments
bare() {
  name=$1 jarArg=$2 want=$3 text=$4
  shift 4
  out="$work/$name.log"
  MOVANE_DEVICE_ROOT="$work/dev" MOVANE_REGISTRY="$work/$name.registry" \
    timeout -k 5 60 "$vm" -launch "$jarArg" "$@" >"$out" 2>&1
  rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF "$text" "$out"; then
    echo "case $name: exit $rc (expected $want), output should hold \"$text\":"
    cat "$out"
    failures=$((failures + 1))
  fi
}
mkdir -p "$work/alone" "$work/twin" "$work/nameless"
cp "$jar" "$work/alone/Greeting Game.JAR"
bare jar_alone "$work/alone/Greeting Game.JAR" 0 "greeting: Hello from the descriptor"
bare jar_alone_names_its_suite "$work/alone/Greeting Game.JAR" 0 "startApp of Greeting"
bare jar_alone_with_a_midlet_number "$work/alone/Greeting Game.JAR" 0 "startApp of Greeting" 0
cp "$jar" "$work/twin/g.jar"
sed 's/^Greeting-Text: .*/Greeting-Text: Hello from the twin/' "$jad" >"$work/twin/g.jad"
bare jar_with_its_twin "$work/twin/g.jar" 0 "greeting: Hello from the twin"
python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMIDlet-Name: Nameless\n")
z.close()' "$work/nameless/n.jar"
bare jar_without_midlets "$work/nameless/n.jar" 3 "its manifest cannot make one"

# "-R" of a suite the store does not hold is a start that failed: it says so and exits 3
# name | arguments of -R | expected exit | text expected
stored() {
  name=$1 which=$2 want=$3 text=$4
  out="$work/$name.log"
  MOVANE_DEVICE_ROOT="$work/dev" MOVANE_REGISTRY="$work/$name.registry" \
    timeout -k 5 60 "$vm" -R "$which" >"$out" 2>&1
  rc=$?
  if [ "$rc" != "$want" ] || ! grep -qF "$text" "$out"; then
    echo "case $name: exit $rc (expected $want), output should hold \"$text\":"
    cat "$out"
    failures=$((failures + 1))
  fi
}
stored unknown_suite 5_0 3 "no suite 5 in the store"
stored unknown_suite_alone 7 3 "no suite 7 in the store"

# closed while running: the program must end well before the time-out
MOVANE_DEVICE_ROOT="$work/dev" MOVANE_REGISTRY="$work/closed.registry" \
  timeout -k 5 60 "$vm" -launch "$longJad" "$longJar" >"$work/closed.log" 2>&1 &
pid=$!
pids="$pids $pid"
# closed once the MIDlet runs (its startApp has said so), however long that took; a run
# that never says so is closed at the deadline and shows it in its log
tries=0
while ! grep -q "^startApp" "$work/closed.log" 2>/dev/null && [ $tries -lt 300 ] && kill -0 $pid 2>/dev/null; do
  sleep 0.1
  tries=$((tries + 1))
done
kill -TERM $pid 2>/dev/null
wait $pid
rc=$?
# 124: the time-out came, 137: its kill after the TERM that was not heeded
if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
  echo "case closed_while_running: the program did not end after its window was closed"
  cat "$work/closed.log"
  failures=$((failures + 1))
fi
exit $failures
