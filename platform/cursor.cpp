/*
 * The current cursor is kept as an atomic pointer to one of two fixed records, plus a flag set
 * when SetCursor actually changes it. The display reads and clears that flag through
 * CursorTakeChanged.
 */
#include "platform/cursor.h"

#include <atomic>

struct CursorRecord {
    uintptr_t id;
};

namespace {
const CursorRecord arrow = {IDC_ARROW};
const CursorRecord wait = {IDC_WAIT};
std::atomic<const CursorRecord*> current{&arrow};
std::atomic<bool> changed{false};
}  // namespace

HCURSOR LoadCursorW(void*, uintptr_t id) {
    if (id == IDC_ARROW) return &arrow;
    if (id == IDC_WAIT) return &wait;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const CursorRecord* previous = current.exchange(cursor);
    // Setting the same cursor again leaves the flag as it was.
    if (previous != cursor) changed = true;
    return previous;
}

HCURSOR GetCursor(void) { return current.load(); }

int CursorIsWait(void) { return current.load() == &wait; }

int CursorTakeChanged(void) { return changed.exchange(false); }
