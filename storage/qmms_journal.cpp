// The store's switch journal.
#include "storage/qmms_journal.h"

#include "storage/qmfs.h"
#include "storage/qmms_index.h"

#include <string.h>

// Writes a planned set of file moves and removals as a line-based text journal, reads such text
// back strictly, and carries it out under the store lock. qmms_writeJournal checks every name and
// writes the whole text with qmfs_replaceFile. qmms_finishJournal later reads the journal back,
// performs each move whose source still exists, then each removal, and deletes the journal only
// when every step succeeded. A journal that cannot be read or parsed is moved aside instead.
const char QMMS_JOURNAL_FILE[] = "gfs://java/install.jnl";
static const char JOURNAL_ASIDE[] = "gfs://java/install.jnl.bad";
static const char JOURNAL_HEAD[] = "movane-switch 1";

// A journal names a few files of the store; anything longer is not one of ours.
enum { MAX_JOURNAL = 16384, MAX_NAME = 200 };

// A name passes only when it is 1 to 200 bytes long and holds no space, control byte or DEL, so it
// comes back from the space-split parse as one word; "a b" fails.
static bool plainName(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME) return false;
    for (char c : name)
        if ((unsigned char)c <= ' ' || c == 0x7F) return false;
    return true;
}

std::string qmms_journalText(const QmmsJournal& journal) {
    std::string text = std::string(JOURNAL_HEAD) + "\n";
    for (const auto& m : journal.moves) text += "move " + m.first + " " + m.second + "\n";
    for (const auto& r : journal.removals) text += "remove " + r + "\n";
    return text + "end\n";
}

// Every line, the last too, must end in a newline, the first line must be the head and the last
// "end"; anything else answers false.
bool qmms_parseJournal(const char* text, size_t length, QmmsJournal* out) {
    out->moves.clear();
    out->removals.clear();
    if (text == nullptr || length > MAX_JOURNAL) return false;
    std::string all(text, length);
    std::vector<std::string> lines;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) return false;  // every line ends, "end" too
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 2 || lines.front() != JOURNAL_HEAD || lines.back() != "end") return false;
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        const std::string& l = lines[i];
        std::vector<std::string> words;
        // The "<=" lets a trailing space yield a final empty word, so "remove x " gives three
        // words and fails, as does a doubled space.
        for (size_t at = 0; at <= l.size();) {
            size_t end = l.find(' ', at);
            if (end == std::string::npos) end = l.size();
            words.push_back(l.substr(at, end - at));
            at = end + 1;
        }
        if (words.size() == 3 && words[0] == "move" && plainName(words[1]) && plainName(words[2]))
            out->moves.emplace_back(words[1], words[2]);
        else if (words.size() == 2 && words[0] == "remove" && plainName(words[1]))
            out->removals.push_back(words[1]);
        else
            return false;
    }
    return true;
}

// Names are checked before writing so that the text written always parses back with
// qmms_parseJournal.
int qmms_writeJournal(const QmmsJournal& journal) {
    for (const auto& m : journal.moves)
        if (!plainName(m.first) || !plainName(m.second)) return -1;
    for (const auto& r : journal.removals)
        if (!plainName(r)) return -1;
    std::string text = qmms_journalText(journal);
    if (text.size() > MAX_JOURNAL) return -1;
    return qmfs_replaceFile(QMMS_JOURNAL_FILE, text.data(), (int)text.size()) == 0 ? 0 : -1;
}

static bool exists(const std::string& uri) {
    QmfsStat st;
    return qmfs_stat(uri.c_str(), &st) == 0;
}

// Answers 0 when there is no journal, 1 when every step and the journal's own removal worked, and
// -1 when the journal was set aside or a step failed.
int qmms_finishJournal(void) {
    qmms_lockStore();
    QmfsStat st;
    if (qmfs_stat(QMMS_JOURNAL_FILE, &st) != 0) {
        qmms_unlockStore();
        return 0;
    }
    std::string text;
    bool read = false;
    // A journal larger than MAX_JOURNAL leaves read false and is set aside like unparseable text.
    if (st.size <= MAX_JOURNAL) {
        text.resize((size_t)st.size);
        QmfsMode mode = QmfsReadExisting;
        int h = qmfs_open(QMMS_JOURNAL_FILE, &mode);
        read = h >= 0 && (st.size == 0 || qmfs_read(h, &text[0], (int)st.size) == (int)st.size);
        if (h >= 0) qmfs_close(h);
    }
    QmmsJournal journal;
    if (!read || !qmms_parseJournal(text.data(), text.size(), &journal)) {
        // not what the store writes: kept aside for a person to look at, never half obeyed
        qmfs_replace(QMMS_JOURNAL_FILE, JOURNAL_ASIDE);
        qmms_reportRepair("qmms_journal", "qmms_finishJournal",
                          "install.jnl cannot be read: set aside as install.jnl.bad, the update it records is dropped");
        qmms_unlockStore();
        return -1;
    }
    bool ok = true, index = false;
    // a finished file that is gone was moved already: the journal is carried out again
    // from the start after a crash
    for (const auto& m : journal.moves) {
        if (!exists(m.first)) continue;
        if (qmfs_replace(m.first.c_str(), m.second.c_str()) != 0) ok = false;
        // The index flag is set only when a move onto the index file was actually made, so the
        // caches are told only then.
        index = index || m.second == QMMS_INDEX_FILE;
    }
    for (const std::string& r : journal.removals)
        if (exists(r) && qmfs_remove(r.c_str()) != 0) ok = false;
    if (index) qmms_indexChanged();
    // A failed step keeps the journal, so the next call retries it from the start.
    if (ok && qmfs_remove(QMMS_JOURNAL_FILE) != 0) ok = false;
    qmms_unlockStore();
    return ok ? 1 : -1;
}
