#!/bin/sh
# tools/profile-train on a build folder whose movane-kvm is a script: it refuses a folder
# without its programs and a program that writes no profile under the expected name,
# trains once, then again only when the program changes.
set -u
train=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
counts="$build/profile/vm#core#CMakeFiles#movane_vm_core.dir#interp.cpp.gcda"
mkdir -p "$build/host/vm/kvm" "$build/tests/host/vm"
kvm="$build/host/vm/kvm/movane-kvm"
: >"$build/tests/host/vm/speed.jar"
: >"$build/host/vm/kvm/demo.jar"
fail() { echo "$1"; echo "$2"; exit 1; }
expect() {  # what the output must hold, and whether the run must succeed
    if out=$(sh "$train" "$build" 2>&1); then ok=yes; else ok=no; fi
    [ "$ok" = "$2" ] || fail "profile-train succeeded: $ok, expected $2:" "$out"
    case $out in *"$1"*) ;; *) fail "no \"$1\" in the output:" "$out" ;; esac
}

expect "movane-kvm is missing; build first" no

# a program that runs but counts nothing
printf '#!/bin/sh\necho run >> "%s/runs"\n' "$build" >"$kvm"
chmod +x "$kvm"
expect "wrote no profile as $counts" no

# one that writes a profile, but elsewhere
printf '#!/bin/sh\nmkdir -p "%s/profile" && : > "%s/profile/other.gcda"\n' "$build" "$build" >"$kvm"
expect "wrote no profile as $counts" no

# one that writes it under the name the build expects
printf '#!/bin/sh\necho run >> "%s/runs"\nmkdir -p "%s/profile" && echo x >> "$2"\n' "$build" "$build" >"$kvm"
sed -i "s|\"\$2\"|\"$counts\"|" "$kvm"
rm -f "$build/runs"
# all older than the profile to come, to the second
touch -d '-1 minute' "$kvm" "$build/tests/host/vm/speed.jar" "$build/host/vm/kvm/demo.jar"
expect "profile of the dispatch loop" yes
runs=$(wc -l <"$build/runs")
[ "$runs" -eq 10 ] || fail "the training ran $runs programs, expected 10" ""
[ "$(wc -l <"$counts")" -eq 10 ] || fail "counts of an earlier training were kept" "$(cat "$counts")"

# nothing changed: nothing runs
if ! out=$(sh "$train" "$build" 2>&1) || [ -n "$out" ] || [ "$(wc -l <"$build/runs")" -ne 10 ]; then
    fail "a fresh profile was made again:" "$out"
fi

# a newer program: trained again, from no counts
touch -d '+1 minute' "$kvm"
expect "profile of the dispatch loop" yes
[ "$(wc -l <"$build/runs")" -eq 20 ] || fail "a newer program was not trained again" ""
[ "$(wc -l <"$counts")" -eq 10 ] || fail "counts of an earlier training were kept" "$(cat "$counts")"
echo "profile-train: all cases passed"
