#!/bin/sh
# Launches that cannot run end at once with a clear refusal on standard error and exit
# status 3: a MIDlet-n naming a class that is not a MIDlet, MIDlet-1 without a class,
# MIDlet-1 naming the selector, "-launch" with nothing or a JAD alone or a MIDlet named rather
# than numbered or past the suite's MIDlets, a MIDlet-Name too long, a FIFO given as the JAD,
# a JAR whose MIDlet class entry is damaged, a descriptor an installation refuses (a
# signer's certificate that expired or is not yet valid among them, one over the
# descriptor limit, one that is not descriptor text).
# usage: refused_cases.sh <Movane_VM> <work folder> <jad> <jar> (a sound suite; the cases
# change its descriptor)
set -u
vm=$1 work=$2 jad=$3 jar=$4
rm -rf "$work"
mkdir -p "$work/run"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MOVANE_RUNTIME_DIR="$work/run" MOVANE_DEVICE_ROOT="$work/dev"
# the certificate folders of the signature check are the test's own
export XDG_DATA_HOME="$work/xdg"
failures=0
pid=""
trap '[ -n "$pid" ] && { kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }' EXIT

# runs Movane_VM with the arguments after the first two; it must end within 30 s with
# status $2 and standard error holding $1's text
expect() {
  name=$1 text=$2 want=$3
  shift 3
  log="$work/$name.err"
  MOVANE_REGISTRY="$work/$name.registry" "$vm" "$@" >"$work/$name.out" 2>"$log" &
  pid=$!
  n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -le 300 ]; do
    n=$((n + 1))
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    echo "case $name: the program did not end within 30 s"
    cat "$log"
    failures=$((failures + 1))
    return
  fi
  wait "$pid"
  rc=$?
  pid=""
  if [ "$rc" != "$want" ] || ! grep -qF -- "$text" "$log"; then
    echo "case $name: exit $rc (expected $want), standard error should hold \"$text\":"
    cat "$log"
    failures=$((failures + 1))
  fi
}

# the suite's descriptor with its MIDlet-1 line replaced
descriptor() {
  grep -v '^MIDlet-1:' "$jad" >"$work/$1.jad"
  printf '%s\n' "$2" >>"$work/$1.jad"
}

descriptor object 'MIDlet-1: Plain, , java.lang.Object'
expect not_a_midlet_object "the MIDlet java.lang.Object could not be started: it is not a MIDlet" 3 \
  -launch "$work/object.jad" "$jar"
descriptor string 'MIDlet-1: Text, , java.lang.String'
expect not_a_midlet_string "the MIDlet java.lang.String could not be started: it is not a MIDlet" 3 \
  -launch "$work/string.jad" "$jar"
descriptor name_only 'MIDlet-1: hello'
expect midlet_1_name_only "is refused (-4): line" 3 -launch "$work/name_only.jad" "$jar"
expect midlet_1_name_only_says_what "\"MIDlet-1\": it is not \"name, icon, class\"" 3 \
  -launch "$work/name_only.jad" "$jar"
descriptor two 'MIDlet-1: hello, Hello'
expect midlet_1_two_parts "\"MIDlet-1\": it is not \"name, icon, class\"" 3 -launch "$work/two.jad" "$jar"
descriptor no_class 'MIDlet-1: hello, icon.png, '
expect midlet_1_no_class "\"MIDlet-1\": it names no class" 3 -launch "$work/no_class.jad" "$jar"
descriptor no_name 'MIDlet-1:  , , Greeting'
expect midlet_1_no_name "\"MIDlet-1\": the MIDlet's name is empty" 3 -launch "$work/no_name.jad" "$jar"
descriptor selector 'MIDlet-1: x, , javax.microedition.midlet.MidletSelector'
expect names_the_selector "the suite names the selector as its MIDlet" 3 -launch "$work/selector.jad" "$jar"
expect nothing_to_launch "-launch needs a JAD and a JAR, or a JAR" 3 -launch
expect launch_what "-launch needs a JAD and a JAR, or a JAR" 3 -launch "$jad"
# the MIDlet is chosen by its number (-1: none, the suite's own choice): a name or another
# negative number is refused, not run as MIDlet 0
for midlet in Greeting -2 1x 99999999999; do
  expect "midlet_$midlet" "the MIDlet to run is given by its number (0 for MIDlet-1), not \"$midlet\"" 3 \
    -launch "$jad" "$jar" "$midlet"
done
expect midlet_name_bare_jar "the MIDlet to run is given by its number (0 for MIDlet-1), not \"Greeting\"" 3 \
  -launch "$jar" Greeting
# a number past the suite's MIDlets (it has one: 0)
expect midlet_absent "has no MIDlet 1: it has 1 MIDlet, numbered from 0 (0 for MIDlet-1)" 3 -launch "$jad" "$jar" 1
expect midlet_absent_bare_jar "has no MIDlet 7: it has 1 MIDlet, numbered from 0 (0 for MIDlet-1)" 3 \
  -launch "$jar" 7
# what an installation refuses: a profile the device lacks, a certificate that cannot be
# read
sed 's/^MicroEdition-Profile: .*/MicroEdition-Profile: MIDP-9.0/' "$jad" >"$work/profile.jad"
expect profile_refused \
  "is refused as an installation refuses it (908): \"MicroEdition-Profile\" \"MIDP-9.0\" is not supported" 3 \
  -launch "$work/profile.jad" "$jar"
# a name longer than the store keeps, below and past the 256 bytes of the check's record
for length in 64 300; do
  name=$(printf "%${length}s" "" | tr ' ' n)
  sed "s/^MIDlet-Name: .*/MIDlet-Name: $name/" "$jad" >"$work/name_$length.jad"
  expect "name_$length" \
    "is refused as an installation refuses it (906): \"MIDlet-Name\" is longer than 63 bytes (it has $length)" 3 \
    -launch "$work/name_$length.jad" "$jar"
done
cp "$jad" "$work/signed.jad"
printf 'MIDlet-Certificate-1-1: AAAA\nMIDlet-Jar-RSA-SHA1: AAAA\n' >>"$work/signed.jad"
expect signature_refused "is refused as an installation refuses it (256): its certificate or signature cannot" 3 \
  -launch "$work/signed.jad" "$jar"

# a suite signed with a certificate that a trusted root issued, expired or not yet valid,
# or valid for a signer that no protection domain names: refused with 909. The root goes to the ROOT folder, the signer's certificates to PERSONAL.
certs="$work/certs"
trusted="$XDG_DATA_HOME/movane/certs"
mkdir -p "$certs/new" "$trusted/root" "$trusted/personal"
: >"$certs/index.txt"
echo 1000 >"$certs/serial"
printf '%s\n' "[ca]" "default_ca = test" "[test]" "database = $certs/index.txt" "new_certs_dir = $certs/new" \
  "serial = $certs/serial" "default_md = sha256" "policy = anything" "unique_subject = no" "[anything]" \
  "commonName = supplied" >"$certs/ca.cnf"
quiet() { "$@" >/dev/null 2>&1; }
# signed <name> <start> <end>: the suite's descriptor signed with a certificate valid
# between the two dates, as $work/<name>.jad
signed() {
  quiet openssl ca -config "$certs/ca.cnf" -batch -notext -md sha256 -cert "$certs/ca.pem" \
    -keyfile "$certs/ca.key" -in "$certs/signer.csr" -out "$certs/$1.pem" -startdate "$2" -enddate "$3" &&
    cp "$certs/$1.pem" "$trusted/personal/$1.pem" &&
    certificate=$(openssl x509 -in "$certs/$1.pem" -outform DER | openssl base64 -A) &&
    signature=$(openssl dgst -sha1 -sign "$certs/signer.key" "$jar" | openssl base64 -A) &&
    [ -n "$certificate" ] && [ -n "$signature" ] &&
    { cat "$jad"; printf 'MIDlet-Certificate-1-1: %s\nMIDlet-Jar-RSA-SHA1: %s\n' "$certificate" "$signature"; } \
      >"$work/$1.jad"
}
if quiet openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj '/CN=Launch Test Root' \
  -keyout "$certs/ca.key" -out "$certs/ca.pem" &&
  cp "$certs/ca.pem" "$trusted/root/ca.pem" &&
  quiet openssl req -new -newkey rsa:2048 -nodes -subj '/CN=Launch Test Signer' -keyout "$certs/signer.key" \
    -out "$certs/signer.csr" &&
  signed expired 20000101000000Z 20010101000000Z && signed future 20900101000000Z 20991231000000Z &&
  signed current 20200101000000Z 20991231000000Z; then
  for name in expired future; do
    expect "certificate_$name" "is refused as an installation refuses it (909): its signature cannot be verified" 3 \
      -launch "$work/$name.jad" "$jar"
  done
  # valid and vouched for by the root, but the signer is in no protection domain
  expect signer_in_no_domain \
    "is refused as an installation refuses it (909): the signer \"CN=Launch Test Signer\" belongs to no protection domain" \
    3 -launch "$work/current.jad" "$jar"
else
  echo "case certificates: the openssl command could not make the test's certificates"
  failures=$((failures + 1))
fi

# a descriptor over the descriptor limit, or one that is not descriptor text: the
# reason is said, as the installer says it
{ cat "$jad"; printf 'X-Pad: '; head -c 1048576 /dev/zero | tr '\0' p; printf '\n'; } >"$work/large.jad"
expect descriptor_over_the_limit "is refused: it is larger than 1 MB, the most a descriptor may have" 3 \
  -launch "$work/large.jad" "$jar"
{ cat "$jad"; printf 'a line without a colon\n'; } >"$work/no_colon.jad"
expect descriptor_not_text "is refused (-4): it is not descriptor text" 3 -launch "$work/no_colon.jad" "$jar"

mkfifo "$work/fifo.jad"
expect fifo_as_jad "is not a regular file" 3 -launch "$work/fifo.jad" "$jar"
expect missing_jad "cannot read the JAD $work/none.jad: No such file or directory" 3 -launch "$work/none.jad" "$jar"

# the suite's JAR with the first data byte of its MIDlet class's entry inverted: size
# and manifest unchanged, so only the class loader meets the damage
class=$(sed -n 's/^MIDlet-1: *[^,]*, *[^,]*, *//p' "$jad" | tr -d '\r')
entry=$(echo "$class" | tr . /)
cp "$jar" "$work/damaged.jar"
byte_at() { od -An -tu1 -j "$1" -N1 "$work/damaged.jar" | tr -d ' '; }
at=$(grep -obaF "$entry.class" "$work/damaged.jar" | head -n 1 | cut -d: -f1)
if [ -z "$at" ]; then
  echo "case damaged_class_entry: no entry $entry.class in $jar"
  failures=$((failures + 1))
else
  header=$((at - 30))
  data=$((header + 30 + $(byte_at $((header + 26))) + 256 * $(byte_at $((header + 27))) +
    $(byte_at $((header + 28))) + 256 * $(byte_at $((header + 29)))))
  printf "\\$(printf %o $(($(byte_at $data) ^ 255)))" |
    dd of="$work/damaged.jar" bs=1 seek=$data conv=notrunc 2>/dev/null
  expect damaged_class_entry "the MIDlet $class could not be started: java.lang.ClassNotFoundException: \
$entry: the JAR is damaged ($entry.class: " 3 -launch "$jad" "$work/damaged.jar"
fi
exit $failures
