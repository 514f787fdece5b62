#!/bin/sh
# Hostile MIDlets against the store of an installed suite. Each reaches for what only the
# library may use: its record-store file class (to empty the list of installed suites),
# its store class (to delete another suite's records), its permission classes (to grant
# itself a permission), or the connection schemes (to register a class of its own). The
# first three are refused as their class loads: the run ends with status 5 and says why.
# So are arrays of them, of one dimension or more. The fourth is refused by a
# SecurityException and goes on. Asked for by name, none of
# these classes is there for the suite, while the library's public ones are. Afterwards
# the device folder is the same file by file and the installed suite still finds its
# records.
# usage: hostile_cases.sh <Movane_VM> <movane-test-install> <work folder> <hostile jad>
#        <hostile jar> <victim jad> <victim jar>
set -u
vm=$1 install=$2 work=$3 jad=$4 jar=$5 victimJad=$6 victimJar=$7
rm -rf "$work"
mkdir -p "$work/device" "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_DEVICE_ROOT="$work/device" \
  MOVANE_REGISTRY="$work/registry" MOVANE_RUNTIME_DIR="$work/run"
failures=0

fail() {
  echo "$1"
  failures=$((failures + 1))
}

# every file of the device folder with its checksum
snapshot() { (cd "$work/device" && find . -type f | LC_ALL=C sort | xargs -r md5sum) >"$work/$1.files"; }

# name | expected status | text standard error must hold | expected standard output | Movane_VM arguments...
run() {
  name=$1 want=$2 err=$3 out=$4
  shift 4
  # the program is killed and reaped by the time-out whatever happens
  timeout -k 5 60 "$vm" "$@" >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
  [ "$rc" = "$want" ] || fail "run $name: exit status $rc, expected $want"
  [ -z "$err" ] || grep -qF -- "$err" "$work/$name.err" || fail "run $name: standard error should hold \"$err\""
  [ "$(cat "$work/$name.out")" = "$out" ] || fail "run $name: standard output should be \"$out\""
  [ "$failures" = 0 ] || { cat "$work/$name.out" "$work/$name.err"; }
}

id=$("$install" "$victimJad" "$victimJar") || { echo "the victim suite could not be installed"; exit 1; }
run victim 0 "" "victim records: 1" -R "${id}_0"
snapshot before

refused="Movane_VM: the VM stopped on a fatal error: Cannot use class in Movane internal package"
run file 5 "$refused" "" -launch "$jad" "$jar" 0
run store 5 "$refused" "" -launch "$jad" "$jar" 1
run permission 5 "$refused" "" -launch "$jad" "$jar" 2
run bridge 5 "$refused" "" -launch "$jad" "$jar" 4
run store_array 5 "$refused" "" -launch "$jad" "$jar" 6
run permission_array 5 "$refused" "" -launch "$jad" "$jar" 7
run scheme 0 "" "spy refused: SecurityException
spy2 refused: SecurityException
spy://x not opened: javax.microedition.io.ConnectionNotFoundException
spy class reached: false" -launch "$jad" "$jar" 3
run byname 0 "" "com.movane.tck.socket2http.Protocol -> ClassNotFoundException: com/movane/tck/socket2http/Protocol
quelt.cldc.io.j2me.http.HttpConnectionImpl -> ClassNotFoundException: quelt/cldc/io/j2me/http/HttpConnectionImpl
com.movane.rms.RandomAccessFile -> ClassNotFoundException: com/movane/rms/RandomAccessFile
com.movane.security.midp20.SecurityManagerImpl -> ClassNotFoundException: com/movane/security/midp20/SecurityManagerImpl
NoSuchClass -> ClassNotFoundException: NoSuchClass
com.movane.io.GenericConnection found
HostileByName found
[Lcom.movane.tck.socket2http.Protocol; -> ClassNotFoundException: [Lcom/movane/tck/socket2http/Protocol;
[[Lcom.movane.rms.RandomAccessFile; -> ClassNotFoundException: [[Lcom/movane/rms/RandomAccessFile;
[[[Lquelt.cldc.io.j2me.http.HttpConnectionImpl; -> ClassNotFoundException: [[[Lquelt/cldc/io/j2me/http/HttpConnectionImpl;
[Lcom.movane.io.GenericConnection; found
[[LHostileByName; found
[I found
arrays made: 2 4" -launch "$jad" "$jar" 5

snapshot after
cmp -s "$work/before.files" "$work/after.files" || {
  fail "the device folder changed:"
  diff "$work/before.files" "$work/after.files"
}
run victim_again 0 "" "victim records: 1" -R "${id}_0"
[ "$failures" = 0 ] || exit 1
