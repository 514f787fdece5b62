#!/bin/sh
# The hook registry check passes a tree whose tables are all listed, and names each
# planted table that is not: one named "...Hooks", one mostly of function pointers.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/vm/core" "$tree/tests"
printf '# Hook tables\n| `CoreHooks` | `a` |\n- `StreamOps`: handed down\n' >"$tree/HOOKS.md"
cat >"$tree/vm/core/a.h" <<'END'
struct CoreHooks {
    void (*a)(void);
};
struct StreamOps {
    int (*read)(void* to, int size);
    int (*close)(void);
    int state;
};
// a record, not a table: one pointer among three fields, another only in a comment
struct Record {
    int size;
    int flags;  // was void (*old)(void);
    void (*onFree)(void);
};
END
printf 'struct TestOnlyHooks {\n    void (*a)(void);\n};\n' >"$tree/tests/t.h"
if ! out=$(sh "$check" "$tree" 2>&1); then
    echo "a tree whose tables are listed was refused:"; echo "$out"; exit 1
fi

cat >>"$tree/vm/core/a.h" <<'END'
typedef struct PlayerHooks {
    int unused;
} PlayerHooks;
struct ShellTable {
    void (*post)(unsigned message,
                 unsigned word);
    int (*state)(void);
};
END
out=$(sh "$check" "$tree" 2>&1) && { echo "unlisted tables passed:"; echo "$out"; exit 1; }
status=0
for expected in \
    "PlayerHooks (vm/core/a.h) is not listed in HOOKS.md" \
    "ShellTable (vm/core/a.h) is not listed in HOOKS.md"; do
    case $out in
    *"$expected"*) ;;
    *) echo "missing: $expected"; status=1 ;;
    esac
done
for unexpected in CoreHooks StreamOps Record TestOnlyHooks; do
    case $out in
    *"$unexpected "*) echo "named a listed or non-table struct: $unexpected"; status=1 ;;
    esac
done
[ $status -eq 0 ] || echo "$out"
exit $status
