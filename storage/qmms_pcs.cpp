// Group modes of a suite's permission settings over the loaded protection domain.
#include "storage/qmms_pcs.h"

#include <stdio.h>
#include <string.h>

#include "storage/qmms_domainfile.h"
#include "storage/qmms_permission.h"
#include "storage/qmms_suitefiles.h"

namespace {

// The reason for the last failure of either call, read through qmms_pcs_errorText; each failure
// overwrites it and each success empties it.
char errorText[256];

// Formats the reason with up to two numbers and answers -1, so a failing path can return it
// directly; numbers beyond the format's conversions are ignored.
int failWith(const char* format, int a = 0, int b = 0) {
    snprintf(errorText, sizeof errorText, format, a, b);
    return -1;
}

// The permissions of group g (at most QMMS_MAX_PERMISSIONS) into members; their number,
// or -1 when the group cannot be read.
int membersOf(int g, int32_t* members) {
    // Mask 32 makes the group info count the group's permissions into info[0]; that count is
    // bounded before qmms_getGroupPermissions fills members, whose room is QMMS_MAX_PERMISSIONS
    // entries.
    int32_t info[6] = {0};
    if (qmms_getPermissionGroupInfo(g, info, 32) != 0 || info[0] < 0 || info[0] > QMMS_MAX_PERMISSIONS) return -1;
    if (qmms_getGroupPermissions(g, members) != 0) return -1;
    return info[0];
}

// Without a loaded domain the count is -1, which fails the range test.
bool permissionCountValid(int* count) {
    *count = qmms_getPermissionCount();
    return *count >= 0 && *count <= QMMS_MAX_PERMISSIONS;
}

}  // namespace

const char* qmms_pcs_errorText(void) { return errorText; }

void qmms_pcs_setErrorText(const char* text) { snprintf(errorText, sizeof errorText, "%s", text ? text : ""); }

int qmms_pcs_getGroupValue(int group, QmmsGroupValue* out) {
    int count = 0;
    // With no domain loaded the message shows -1 as the count, whatever permissionCountValid left
    // in count.
    if (qmms_getLoadedDomain() < 0 || !permissionCountValid(&count))
        return failWith("Incorrect PCS data with %d total permissions.", qmms_getLoadedDomain() < 0 ? -1 : count);
    if (out == nullptr) return failWith("Failed to retrieve group information.");
    int32_t info[6] = {0};
    // Mask 0x3C asks for the member count, the group's flag word (info[1]), its allowed-mode mask
    // (info[2]) and three more words, the first of which (info[3]) names the group's text.
    if (qmms_getPermissionGroupInfo(group, info, 0x3C) != 0) return failWith("Failed to retrieve group information.");
    memset(out, 0, sizeof *out);
    out->group = group;
    out->textId = info[3];
    const char* text = nullptr;
    int length = 0;
    // The memset left the name zeroed, so copying at most 31 bytes keeps it terminated; a text
    // that cannot be found leaves it empty.
    if (qmms_getPermissionText(info[3], &text, &length) == 0 && text != nullptr && length > 0) {
        size_t n = (size_t)length < sizeof out->name - 1 ? (size_t)length : sizeof out->name - 1;
        memcpy(out->name, text, n);
    }
    uint32_t states[QMMS_MAX_PERMISSIONS + 1] = {0};
    int32_t members[QMMS_MAX_PERMISSIONS] = {0};
    if (qmms_loadSuitePermissions(states) != 0) return failWith("Failed to load permission setting file.");
    int n = membersOf(group, members);
    if (n < 0) return failWith("Failed to load permission setting file.");
    // An empty group has no member to read a mode from.
    if (n == 0) return failWith("Corrupt PCS permanent setting date.");
    // The group's mode is read from its first member alone; the other members are assumed to share
    // it.
    const uint32_t first = states[members[0]];
    out->mode = (first & QMMS_STATE_ALLOWED) ? QMMS_PCS_ALLOWED : (int32_t)(first & QMMS_MODE_MASK);
    out->allowed = ((uint32_t)info[1] & 0x1000) ? QMMS_PCS_FIXED : info[2];
    // Only success releases the domain; every failing path above returns with it still loaded.
    qmms_unloadPermissionDomain();
    errorText[0] = 0;
    return 0;
}

int qmms_pcs_setGroupValue(int group, int mode) {
    const int groups = qmms_getGroupCount();
    if (qmms_getLoadedDomain() < 0) return failWith("Incorrect PCS data with %d total groups.", -1);
    if (groups < 0) return failWith("Incorrect PCS data with %d total groups.", groups);
    int count = 0;
    if (!permissionCountValid(&count)) return failWith("Incorrect PCS data with %d total permissions.", count);
    // Only the four mode bits fit the state's mode field, and only those the group offers.
    int32_t info[6] = {0};
    // Mask 0x0C fills only info[1], whose bit 0x1000 marks a fixed group, and info[2], the mask of
    // modes the group allows.
    if (qmms_getPermissionGroupInfo(group, info, 0x0C) != 0) return failWith("Corrupt PCS permanent setting date.");
    const bool single =
        mode == QMMS_MODE_BLANKET || mode == QMMS_MODE_SESSION || mode == QMMS_MODE_ONESHOT || mode == QMMS_MODE_NO;
    if (!single || ((uint32_t)info[1] & 0x1000) || !((uint32_t)info[2] & (uint32_t)mode))
        return failWith("Mode %d cannot be chosen for group %d.", mode, group);
    uint32_t states[QMMS_MAX_PERMISSIONS + 1] = {0};
    if (qmms_loadSuitePermissions(states) != 0) return failWith("Failed to load permission setting file.");
    int32_t members[QMMS_MAX_PERMISSIONS] = {0};
    // A restriction record refuses the mode next to another group's current mode.
    for (int g = 0; g < groups; g++) {
        if (g == group) continue;
        int n = membersOf(g, members);
        if (n <= 0) continue;
        int32_t query[10] = {group, mode, g, (int32_t)(states[members[0]] & QMMS_MODE_MASK), 0, 0, 0, 0, 0, 0};
        if (qmms_findRestrictionRecord(query) == 0) {
            snprintf(errorText, sizeof errorText, "Restriction for group %d and %d.", group, g);
            return -3;
        }
    }
    // A matching mode record answers in [2] another group and in [3] the mode to force on its
    // members; those states keep their other bits and are not marked as the user's choice.
    int32_t exclusion[4] = {group, mode, -1, -1};
    if (qmms_findModeRecord(exclusion) == 0 && exclusion[2] != group && exclusion[2] >= 0) {
        int n = membersOf(exclusion[2], members);
        if (n < 0) return failWith("Corrupt PCS permanent setting date.");
        for (int i = 0; i < n; i++)
            states[members[i]] =
                (states[members[i]] & ~(uint32_t)QMMS_MODE_MASK) | ((uint32_t)exclusion[3] & QMMS_MODE_MASK);
    }
    int n = membersOf(group, members);
    if (n < 0) return failWith("Corrupt PCS permanent setting date.");
    // The chosen group's members get the new mode and the user-set bit while their other bits
    // stay.
    for (int i = 0; i < n; i++)
        states[members[i]] = (states[members[i]] & ~(uint32_t)QMMS_MODE_MASK) | (uint32_t)mode | QMMS_STATE_USER_SET;
    // A failed commit returns before the unload, so the domain stays loaded.
    if (qmms_commitPermissionStates(states) != 0) return failWith("Failed to save permission setting file.");
    qmms_unloadPermissionDomain();
    errorText[0] = 0;
    return 0;
}
