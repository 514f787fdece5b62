// The store's switch journal: an update writes its new files beside the old ones, then
// records in "gfs://java/install.jnl" which finished files replace which and which old
// files go. The journal's arrival (written whole in one step) decides the update; the
// switch that follows, and the store's next start when a crash cut it short, carry it out.
// Without a journal the files beside are an update's leftovers and the old suite stands.
#pragma once

#include <string>
#include <vector>

extern const char QMMS_JOURNAL_FILE[];  // "gfs://java/install.jnl"

struct QmmsJournal {
    // (finished file, the file it replaces), switched in this order
    std::vector<std::pair<std::string, std::string>> moves;
    // old files removed after the moves
    std::vector<std::string> removals;
};

// Writes the journal whole: 0, or -1 with no journal on the disk.
int qmms_writeJournal(const QmmsJournal& journal);

// Carries out a journal found on the disk, under the store lock: each finished file that is
// still there replaces its target, each removal goes, then the journal. 0 when there was
// none, 1 when it was carried out, -1 when a step failed (the journal stays for the next
// try) or the journal cannot be read (then it is set aside as "install.jnl.bad" and
// reported).
int qmms_finishJournal(void);

// The journal's text and its reading, for the tests.
std::string qmms_journalText(const QmmsJournal& journal);
bool qmms_parseJournal(const char* text, size_t length, QmmsJournal* out);
