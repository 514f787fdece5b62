// The manager's view of a suite's permission settings: the interaction mode of each
// permission group, read and changed over the loaded protection domain (load it for
// the suite first: qmms_loadPermissionDomain(suite, 1)). Both calls release the loaded
// data when they succeed, so each read or change loads it anew.
#pragma once

#include <stdint.h>

struct QmmsGroupValue {
    int32_t group;
    int32_t textId;   // the text of the group's name
    char name[32];    // that text, at most 31 bytes, zero-filled when unknown
    int32_t mode;     // QMMS_PCS_ALLOWED for a state granted outright, else its mode bits
    int32_t allowed;  // QMMS_PCS_FIXED when the mode cannot be chosen, else the allowed-mode mask
};
static_assert(sizeof(QmmsGroupValue) == 48, "QmmsGroupValue size");

enum { QMMS_PCS_ALLOWED = 256, QMMS_PCS_FIXED = 4096 };

// 0, or -1 with the reason in qmms_pcs_errorText().
int qmms_pcs_getGroupValue(int group, QmmsGroupValue* out);
// Sets every member permission of the group to mode (one of the four mode bits, and one
// the group allows), keeping the other bits of each state and marking it the user's
// choice; a mode record of the domain for the group and mode sets the other group it
// names too. 0; -3 when a restriction record forbids it next to another group's mode;
// -1 otherwise (qmms_pcs_errorText() says why). Nothing is written unless all is well.
int qmms_pcs_setGroupValue(int group, int mode);
// The text of the last failure (the manager shows or traces it); "" after none.
const char* qmms_pcs_errorText(void);
void qmms_pcs_setErrorText(const char* text);
