#!/bin/sh
# Runs a program that prints, flushes and then waits to be killed; what it printed must
# reach its output files while it waits. Kills it once they hold all of it, or after a
# minute without, and says what they held.
# usage: killed_run.sh <movane-kvm> <test programs JAR>; MOVANE_TEST_KVM takes over the first
set -u
kvm=${MOVANE_TEST_KVM:-$1}
jar=$2
dir=$(mktemp -d)
"$kvm" -classpath "$jar" PrintThenWait >"$dir/out" 2>"$dir/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
printf 'a line\nflushed' >"$dir/want-out"
printf 'error text' >"$dir/want-err"
tries=0
while [ $tries -lt 600 ]; do
    if cmp -s "$dir/out" "$dir/want-out" && cmp -s "$dir/err" "$dir/want-err"; then
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break  # it ended on its own
    sleep 0.1
    tries=$((tries + 1))
done
echo "the waiting program's output never became whole"
echo "--- standard output"; cat "$dir/out"; echo
echo "--- standard error"; cat "$dir/err"; echo
exit 1
