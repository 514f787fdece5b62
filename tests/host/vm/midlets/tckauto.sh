#!/bin/sh
# "-tckauto" with a test server's URL the client cannot take: the program says why and
# ends with the status of a start that could not be made, well before the time-out. A
# URL of 115 characters is the longest taken; one more is refused.
# usage: tckauto.sh <Movane_VM> <work folder>
set -u
vm=$1 work=$2
rm -rf "$work"
mkdir -p "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_RUNTIME_DIR="$work/run"
export MOVANE_DEVICE_ROOT="$work/device" MOVANE_REGISTRY="$work/registry"
# http://127.0.0.1:9/ and 97 more characters: 116 in all
long="http://127.0.0.1:9/$(printf '%097d' 0)"
if [ "${#long}" != 116 ]; then echo "the test's URL has ${#long} characters"; exit 1; fi
# timeout kills and reaps the program if it hangs
timeout -k 5 30 "$vm" -tckauto "$long" >"$work/out.log" 2>&1
rc=$?
if [ "$rc" != 3 ] || ! grep -qF "the test server's URL has 116 characters; at most 115 are allowed" "$work/out.log" ||
   ! grep -qF "the test run could not be started" "$work/out.log"; then
  echo "exit $rc (expected 3; 124 is the time-out), output:"
  cat "$work/out.log"
  exit 1
fi
# one character less is taken: the cycle starts (and stops, here without the heap setting)
timeout -k 5 30 "$vm" -tckauto "${long%0}" >"$work/out115.log" 2>&1
rc=$?
if [ "$rc" != 3 ] || grep -qF "at most 115 are allowed" "$work/out115.log" ||
   ! grep -qF "the test cycle needs the JavaHeapSize setting" "$work/out115.log"; then
  echo "115 characters: exit $rc (expected 3; 124 is the time-out), output:"
  cat "$work/out115.log"
  exit 1
fi
exit 0
