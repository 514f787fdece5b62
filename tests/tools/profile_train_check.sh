#!/bin/sh
# tools/profile-train with a movane-kvm that is a script: it refuses missing programs and a
# program that writes no counts under the expected name, and a training gives the counts
# the profile's name, counted from none.
set -u
train=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
kvm="$dir/movane-kvm" jar="$dir/speed.jar" demo="$dir/demo.jar" profile="$dir/profile"
counts="$profile/counting.gcda" named="$profile/profiled.gcda"
: >"$jar"
: >"$demo"
fail() { echo "$1"; echo "$2"; exit 1; }
expect() {  # what the output must hold, and whether the run must succeed
    if out=$(sh "$train" "$kvm" "$jar" "$demo" "$profile" counting.gcda profiled.gcda 2>&1); then ok=yes; else ok=no; fi
    [ "$ok" = "$2" ] || fail "profile-train succeeded: $ok, expected $2:" "$out"
    case $out in *"$1"*) ;; *) fail "no \"$1\" in the output:" "$out" ;; esac
}

expect "movane-kvm is missing; build first" no

# a program that runs but counts nothing
printf '#!/bin/sh\necho run >> "%s/runs"\n' "$dir" >"$kvm"
chmod +x "$kvm"
expect "wrote no profile as $counts" no

# one that writes a profile, but elsewhere
printf '#!/bin/sh\nmkdir -p "%s" && : > "%s/other.gcda"\n' "$profile" "$profile" >"$kvm"
expect "wrote no profile as $counts" no

# one that fails
printf '#!/bin/sh\nexit 3\n' >"$kvm"
expect "failed on $kvm" no

# one that counts where it should: the counts end under the profile's name
printf '#!/bin/sh\necho run >> "%s/runs"\nmkdir -p "%s" && echo x >> "%s"\n' "$dir" "$profile" "$counts" >"$kvm"
rm -f "$dir/runs"
expect "profile of the dispatch loop in $named" yes
[ "$(wc -l <"$dir/runs")" -eq 10 ] || fail "the training ran $(wc -l <"$dir/runs") programs, expected 10" ""
[ -f "$counts" ] && fail "the counts stayed under the counting name" ""
[ "$(wc -l <"$named")" -eq 10 ] || fail "the profile holds $(wc -l <"$named") runs, expected 10" ""

# again: counted from none, not added to the last training's
expect "profile of the dispatch loop in $named" yes
[ "$(wc -l <"$named")" -eq 10 ] || fail "counts of an earlier training were kept" "$(cat "$named")"
echo "profile-train: all cases passed"
