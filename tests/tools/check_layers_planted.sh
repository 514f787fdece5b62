#!/bin/sh
# The layer check reads the tree's own table of layers: it passes a tree that keeps to
# it and names each planted upward or sideways include and link, a folder that has no
# place in the order, a name of the table that matches nothing, and a missing table.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/vm/core/sub" "$tree/vm/services" "$tree/kit" "$tree/left" "$tree/right"
cat >"$tree/LAYERS" <<'EOF'
# lowest first
platform
vm/core
vm/services   # a comment after a name
kit
kit/base.*
kit/top.*
left right
EOF
mkdir -p "$tree/platform" && : >"$tree/platform/p32.h"
printf '#include "platform/p32.h"\n#include "vm/core/heap.h"\n' >"$tree/vm/core/a.cpp"
printf '#include "vm/core/heap.h"\n' >"$tree/vm/services/b.cpp"
printf 'movane_folder_library(movane_vm_core LIBS movane_platform)\n' >"$tree/vm/core/CMakeLists.txt"
printf 'movane_folder_library(movane_vm_services LIBS movane_vm_core)\n' >"$tree/vm/services/CMakeLists.txt"
# a file of the folder's own layer, and a group above it that uses both
printf '#include "vm/services/b.h"\n' >"$tree/kit/util.cpp"
: >"$tree/kit/base.h"
printf '#include "kit/base.h"\n#include "kit/util.h"\n' >"$tree/kit/base.cpp"
printf '#include "kit/base.h"\n' >"$tree/kit/top.h"
printf '#include "kit/top.h"\n#include "kit/base.h"\n' >"$tree/kit/top.cpp"
printf '#include "kit/top.h"\n' >"$tree/left/l.cpp"
printf '#include "kit/base.h"\n' >"$tree/right/r.cpp"
printf 'movane_folder_library(movane_left LIBS movane_vm_core)\n' >"$tree/left/CMakeLists.txt"
printf 'movane_folder_library(movane_right LIBS movane_vm_core)\n' >"$tree/right/CMakeLists.txt"
if ! out=$(sh "$check" "$tree" 2>&1); then
    echo "a tree in order was refused:"; echo "$out"; exit 1
fi

# a subfolder belongs to its folder's layer
printf '#include "vm/services/vmstate.h"\n' >"$tree/vm/core/sub/c.cpp"
printf '  #  include "vm/services/vmstate.h"  // spaced\n' >>"$tree/vm/core/a.cpp"
printf 'movane_folder_library(movane_vm_core LIBS movane_platform\n  movane_vm_services)\n' >"$tree/vm/core/CMakeLists.txt"
mkdir -p "$tree/newfolder" && : >"$tree/newfolder/x.cpp"
# inside one folder: the group below reaches the one above, a plain file reaches a group
printf '#include "kit/top.h"\n' >>"$tree/kit/base.cpp"
printf '#include "kit/base.h"\n' >>"$tree/kit/util.cpp"
# side by side on one line
printf '#include "right/r.h"\n' >>"$tree/left/l.cpp"
printf 'movane_folder_library(movane_right LIBS movane_vm_core movane_left)\n' >"$tree/right/CMakeLists.txt"
printf 'vm/gone\nkit/gone.*\n' >>"$tree/LAYERS"
out=$(sh "$check" "$tree" 2>&1) && { echo "planted violations passed:"; echo "$out"; exit 1; }
status=0
for expected in \
    "vm/core/sub/c.cpp includes vm/services/vmstate.h (vm/services lies above vm/core)" \
    "vm/core/a.cpp includes vm/services/vmstate.h (vm/services lies above vm/core)" \
    "vm/core/CMakeLists.txt links movane_vm_services (vm/services lies above vm/core)" \
    "newfolder has no place in the layer order" \
    "kit/base.cpp includes kit/top.h (kit/top.* lies above kit/base.*)" \
    "kit/util.cpp includes kit/base.h (kit/base.* lies above kit)" \
    "left/l.cpp includes right/r.h (right stands beside left)" \
    "right/CMakeLists.txt links movane_left (left stands beside right)" \
    "LAYERS names vm/gone, which holds no sources" \
    "LAYERS names kit/gone.*, which holds no sources"; do
    case $out in
    *"$expected"*) ;;
    *) echo "missing: $expected"; status=1 ;;
    esac
done
[ $status -eq 0 ] || echo "$out"

rm "$tree/LAYERS"
out=$(sh "$check" "$tree" 2>&1) && { echo "a tree without its table passed:"; echo "$out"; exit 1; }
case $out in
*"LAYERS is missing"*) ;;
*) echo "missing: the missing table named"; echo "$out"; status=1 ;;
esac
exit $status
