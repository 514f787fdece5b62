// Looks a method or field of a loaded class up by its name.
#pragma once

#include <string.h>

#include "vm/core/records.h"
#include "vm/core/tables.h"

// Walks the class's method table in order and returns the first method whose name text, from
// changeKeyToName, equals name byte for byte; returns null when nothing matches.
inline MethodRecord* methodNamed(ClassRecord* c, const char* name) {
    // The methodTable check sits in the loop condition, so a class with no method table gives null
    // without any lookup.
    for (uint32_t i = 0; c->methodTable && i < c->methodTable->length; i++) {
        MethodRecord* m = &c->methodTable->methods[i];
        int length = 0;
        const char* text = changeKeyToName(m->nt.k.nameKey, &length);
        // Lengths are compared first, so memcmp never reads past either string; a key with no text
        // is skipped.
        if (text && (size_t)length == strlen(name) && memcmp(text, name, (size_t)length) == 0) return m;
    }
    return nullptr;
}

// The same first-match search, over the field table and each field's nameKey.
inline FieldRecord* fieldNamed(ClassRecord* c, const char* name) {
    for (uint32_t i = 0; c->fieldTable && i < c->fieldTable->length; i++) {
        FieldRecord* f = &c->fieldTable->fields[i];
        int length = 0;
        const char* text = changeKeyToName(f->nameKey, &length);
        if (text && (size_t)length == strlen(name) && memcmp(text, name, (size_t)length) == 0) return f;
    }
    return nullptr;
}
