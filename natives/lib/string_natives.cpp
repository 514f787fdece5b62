// String and StringBuffer natives. Every check comes before the first change; objects
// held across an allocation sit in temporary roots and are re-read afterwards.
#include "natives/lib/string_natives.h"

#include <string.h>

#include "natives/lib/nativestack.h"
#include "platform/vmsections.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/core/utf.h"
#include "vm/trace/tracelog.h"

static const char StringIndexOutOfBoundsException[] = "java/lang/StringIndexOutOfBoundsException";
static const char IndexOutOfBoundsException[] = "java/lang/IndexOutOfBoundsException";

// The interned "null" that insert appends for a null string, kept after first use.
static VMBSS StringInstance* InternedNull;

// ---------------------------------------------------------------------------------
// Case tables

bool isLowerCaseChar(uint16_t c) {
    // This covers Latin-1 only: a-z, 0xDF-0xF6 and 0xF8-0xFF. 0xF7 and every unit above 0xFF
    // belong to neither case.
    return (c >= 0x61 && c <= 0x7A) || (c >= 0xDF && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}
bool isUpperCaseChar(uint16_t c) {
    // The uppercase ranges mirror the lowercase ones 0x20 lower, skipping 0xD7.
    return (c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}
// In both ranges, cases sit 0x20 apart: 0x41 becomes 0x61, and 0xC9 becomes 0xE9.
uint16_t toLowerCaseChar(uint16_t c) { return isUpperCaseChar(c) ? (uint16_t)(c + 0x20) : c; }
uint16_t toUpperCaseChar(uint16_t c) {
    // 0xDF and 0xFF count as lowercase but have no partner here: 0xBF and 0xDF, their values minus
    // 0x20, are not uppercase letters. So both come back unchanged.
    if (c == 0xDF || c == 0xFF) return c;
    return isLowerCaseChar(c) ? (uint16_t)(c - 0x20) : c;
}

// ---------------------------------------------------------------------------------
// Helpers

static inline StringInstance* popString() { return (StringInstance*)popObject(); }
// A string's characters start at offset within its value array. That array may be shared with
// other strings (trim) or with a StringBuffer (toString, newString).
static inline uint16_t* chars(StringInstance* s) { return s->value->u.sdata + s->offset; }

[[noreturn]] static void indexErrorWithMessage(int32_t index) {
    // The message is formatted into the shared MessageBuffer before raising; this function never
    // returns.
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "String index out of range: %d", index);
    raiseExceptionWithMessage(StringIndexOutOfBoundsException, MessageBuffer);
}

static ArrayObject* newCharArray(int32_t length) { return instantiateArray(PrimitiveArrayClasses[T_CHAR], length); }

// A new String over the array, offset 0; the array is rooted while the String is made.
static StringInstance* newStringOver(ArrayObject* array, int32_t count) {
    return instantiateStringFromCharArray(array, count);
}

// ---------------------------------------------------------------------------------
// String

void Java_java_lang_String_charAt() {
    int32_t i = popInt();
    StringInstance* s = popString();
    // An out-of-range index raises the exception without a message.
    if (i < 0 || i >= s->count) raiseException(StringIndexOutOfBoundsException);
    pushInt(chars(s)[i]);
}

static int32_t indexOfChar(StringInstance* s, int32_t ch, int32_t from) {
    // A negative start is treated as 0; a start at or past count finds nothing and answers -1.
    if (from < 0) from = 0;
    const uint16_t* c = chars(s);
    for (int32_t i = from; i < s->count; i++) {
        // ch is compared as an int, so a value above 0xFFFF never matches.
        if (c[i] == ch) return i;
    }
    return -1;
}

void Java_java_lang_String_indexOf__I() {
    int32_t ch = popInt();
    StringInstance* s = popString();
    pushInt(indexOfChar(s, ch, 0));
}

void Java_java_lang_String_indexOf__II() {
    // from was pushed last, then ch, then the receiver.
    int32_t from = popInt();
    int32_t ch = popInt();
    StringInstance* s = popString();
    pushInt(indexOfChar(s, ch, from));
}

void Java_java_lang_String_lastIndexOfChar() {
    int32_t from = popInt();
    int32_t ch = popInt();
    StringInstance* s = popString();
    // from is clamped to the last index. A negative from skips the loop and answers -1, and so
    // does an empty string, where from becomes -1.
    if (from >= s->count) from = s->count - 1;
    const uint16_t* c = chars(s);
    int32_t found = -1;
    for (int32_t i = from; i >= 0; i--) {
        if (c[i] == ch) {
            found = i;
            break;
        }
    }
    pushInt(found);
}

void Java_java_lang_String_indexOfString() {
    int32_t from = popInt();
    StringInstance* sub = popString();
    StringInstance* s = popString();
    // Only the searched-for string is tested for null.
    if (sub == nullptr) raiseException(NullPointerException);
    int32_t count = s->count, n = sub->count;
    // A start at or past the end finds only the empty string, and only in the empty string from 0:
    // "".indexOf("", 0) is 0, while "ab".indexOf("", 2) is -1.
    if (from >= count) {
        pushInt(count == 0 && from == 0 && n == 0 ? 0 : -1);
        return;
    }
    if (from < 0) from = 0;
    // An empty search string is found at the clamped start.
    if (n == 0) {
        pushInt(from);
        return;
    }
    const uint16_t* c = chars(s);
    const uint16_t* p = chars(sub);
    // count - n is the last start that leaves room for sub: with count 5 and n 2, starts run 0..3.
    // Each candidate is screened by its first character before the full compare.
    for (int32_t i = from; i <= count - n; i++) {
        if (c[i] != p[0]) continue;
        int32_t k = 1;
        while (k < n && c[i + k] == p[k]) k++;
        if (k == n) {
            pushInt(i);
            return;
        }
    }
    pushInt(-1);
}

void Java_java_lang_String_equals() {
    OBJECT other = popObject();
    StringInstance* s = popString();
    // The same object is equal without reading any characters.
    if (other == (OBJECT)s) {
        pushInt(1);
        return;
    }
    // An object of any class but String answers false.
    if (other == nullptr || other->clazz != JavaLangString) {
        pushInt(0);
        return;
    }
    StringInstance* o = (StringInstance*)other;
    // Counts are compared first, then count * 2 bytes in one memcmp.
    pushInt(o->count == s->count && memcmp(chars(o), chars(s), (size_t)s->count * 2) == 0 ? 1 : 0);
}

void Java_java_lang_String_hashCode() {
    StringInstance* s = popString();
    uint32_t h = 0;
    const uint16_t* c = chars(s);
    // Unsigned arithmetic wraps mod 2^32, as Java's int does: "ab" gives 31 * 97 + 98 = 3105.
    for (int32_t i = 0; i < s->count; i++) h = 31 * h + c[i];
    pushInt((int32_t)h);
}

void Java_java_lang_String_startsWith() {
    int32_t t = popInt();
    StringInstance* prefix = popString();
    StringInstance* s = popString();
    if (prefix == nullptr) raiseException(NullPointerException);
    // t past count - prefix.count leaves too few characters: with s of 5 and a prefix of 3, t may
    // be 0..2.
    if (t < 0 || t > s->count - prefix->count) {
        pushInt(0);
        return;
    }
    pushInt(memcmp(chars(s) + t, chars(prefix), (size_t)prefix->count * 2) == 0 ? 1 : 0);
}

void Java_java_lang_String_compareTo() {
    StringInstance* other = popString();
    StringInstance* s = popString();
    if (other == nullptr) raiseException(NullPointerException);
    int32_t n = s->count < other->count ? s->count : other->count;
    const uint16_t* a = chars(s);
    const uint16_t* b = chars(other);
    // four characters at a time past the common start (sorted keys share long ones),
    // then the first that differs
    int32_t i = 0;
    // memcpy keeps the 8-byte reads free of alignment demands. A differing block stops with i at
    // its start, so the loop below finds the exact character.
    for (; i + 4 <= n; i += 4) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    for (; i < n; i++) {
        if (a[i] != b[i]) {
            pushInt((int32_t)a[i] - (int32_t)b[i]);
            return;
        }
    }
    // When the common part is equal, the shorter string sorts first: "ab" against "abc" gives -1.
    pushInt(s->count - other->count);
}

void Java_java_lang_String_regionMatches() {
    int32_t len = popInt();
    int32_t ooffset = popInt();
    StringInstance* other = popString();
    int32_t toffset = popInt();
    int32_t ignoreCase = popInt();
    StringInstance* s = popString();
    if (other == nullptr) raiseException(NullPointerException);
    // The arithmetic is 64-bit, so count - len cannot overflow. A negative len passes these tests,
    // compares nothing and answers 1.
    if (ooffset < 0 || toffset < 0 || (int64_t)toffset > (int64_t)s->count - len ||
        (int64_t)ooffset > (int64_t)other->count - len) {
        pushInt(0);
        return;
    }
    const uint16_t* a = chars(s) + toffset;
    const uint16_t* b = chars(other) + ooffset;
    for (int32_t i = 0; i < len; i++) {
        uint16_t x = a[i], y = b[i];
        if (x == y) continue;
        if (!ignoreCase) {
            pushInt(0);
            return;
        }
        // A case-blind compare maps both characters to upper case, then maps those back to lower
        // case. For example, 0xC9 and 0xE9 meet as 0xC9.
        uint16_t ux = toUpperCaseChar(x), uy = toUpperCaseChar(y);
        if (ux == uy || toLowerCaseChar(ux) == toLowerCaseChar(uy)) continue;
        pushInt(0);
        return;
    }
    pushInt(1);
}

// The receiver itself when every character is already a letter of the target case.
static void convertCase(bool upper) {
    StringInstance* s = popString();
    int32_t count = s->count;
    int32_t skipped = 0;
    const uint16_t* c = chars(s);
    while (skipped < count && (upper ? isUpperCaseChar(c[skipped]) : isLowerCaseChar(c[skipped]))) skipped++;
    if (skipped == count) {
        pushObject(s);
        return;
    }
    // s is rooted because newCharArray may collect and move it, and chars(s) is read again after
    // the allocation.
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&s);
    ArrayObject* array = newCharArray(count);
    c = chars(s);
    // The skipped prefix is copied as is; only the rest goes through the case table.
    memcpy(array->u.sdata, c, (size_t)skipped * 2);
    for (int32_t i = skipped; i < count; i++) array->u.sdata[i] = upper ? toUpperCaseChar(c[i]) : toLowerCaseChar(c[i]);
    // The roots are dropped before newStringOver, which roots the array itself.
    TemporaryRootsLength = savedRoots;
    pushObject(newStringOver(array, count));
}

void Java_java_lang_String_toLowerCase() { convertCase(false); }
void Java_java_lang_String_toUpperCase() { convertCase(true); }

void Java_java_lang_String_replace() {
    uint16_t to = (uint16_t)popInt();
    uint16_t from = (uint16_t)popInt();
    StringInstance* s = popString();
    // When from equals to, or from is absent, the receiver itself is returned without a copy.
    int32_t first = from == to ? -1 : indexOfChar(s, from, 0);
    if (first < 0) {
        pushObject(s);
        return;
    }
    int32_t count = s->count;
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&s);
    ArrayObject* array = newCharArray(count);
    const uint16_t* c = chars(s);
    // Characters before the first match are copied unchanged.
    memcpy(array->u.sdata, c, (size_t)first * 2);
    for (int32_t i = first; i < count; i++) array->u.sdata[i] = c[i] == from ? to : c[i];
    TemporaryRootsLength = savedRoots;
    pushObject(newStringOver(array, count));
}

void Java_java_lang_String_trim() {
    StringInstance* s = popString();
    const uint16_t* c = chars(s);
    int32_t start = 0, end = s->count;
    while (start < end && c[start] <= 0x20) start++;
    while (end > start && c[end - 1] <= 0x20) end--;
    // Nothing to trim, so the receiver itself is returned.
    if (start == 0 && end == s->count) {
        pushObject(s);
        return;
    }
    int32_t savedRoots = TemporaryRootsLength;
    // s is rooted because instantiate may move it before its fields are read.
    makeTemporaryRoot(&s);
    StringInstance* result = (StringInstance*)instantiate(JavaLangString);
    // The result shares s's value array with offset moved by start: "  ab " at offset 0 gives
    // offset 2 and count 2, with nothing copied.
    result->value = s->value;
    result->offset = s->offset + start;
    result->count = end - start;
    TemporaryRootsLength = savedRoots;
    pushObject(result);
}

void Java_java_lang_String_newString() {
    OBJECT buffer = popObject();
    StringInstance* s = popString();
    // Only the buffer is tested for null.
    if (buffer == nullptr) raiseException(NullPointerException);
    // The String takes over the buffer's array without copying. The buffer is marked shared, so
    // its next change copies first.
    s->value = (ArrayObject*)getObjectFieldByIndex(buffer, STRINGBUFFER_VALUE_SLOT);
    s->offset = 0;
    s->count = getIntFieldByIndex(buffer, STRINGBUFFER_COUNT_SLOT);
    setIntFieldByIndex(buffer, STRINGBUFFER_SHARED_SLOT, 1);
}

void Java_java_lang_String_intern() {
    StringInstance* s = popString();
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&s);
    // The UTF length is measured first, then a block is made with one byte more for the
    // terminator: "é" needs 2 bytes plus 1.
    int32_t length = unicode2utfstrlen(chars(s), s->count);
    char* utf = mallocBytes(length + 1);
    unicode2utf(chars(s), s->count, utf, length + 1);
    // The table reads the text after allocating: it must not move meanwhile.
    lockObjectMemory(utf);
    StringInstance* interned = internString(utf, length, 1);
    unlockObjectMemory(utf);
    TemporaryRootsLength = savedRoots;
    pushObject(interned);
}

// ---------------------------------------------------------------------------------
// StringBuffer

static inline ArrayObject* bufferValue(OBJECT sb) {
    // These are field slots of a StringBuffer: its value array, the used count, and a flag set
    // while a String views the same array.
    return (ArrayObject*)getObjectFieldByIndex(sb, STRINGBUFFER_VALUE_SLOT);
}
static inline int32_t bufferCount(OBJECT sb) { return getIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT); }
static inline bool bufferShared(OBJECT sb) { return getIntFieldByIndex(sb, STRINGBUFFER_SHARED_SLOT) != 0; }

// Installs a new char[] of the given capacity holding the first count characters.
// *sbCell is a rooted cell; the buffer keeps its array when the allocation fails.
static void replaceValue(OBJECT* sbCell, int32_t capacity) {
    // The allocation may move sb, so sb is read from its cell only afterwards. Only count
    // characters are copied, not the old capacity. The shared flag is cleared because the new
    // array belongs to the buffer alone.
    ArrayObject* array = newCharArray(capacity);
    OBJECT sb = *sbCell;
    memcpy(array->u.sdata, bufferValue(sb)->u.sdata, (size_t)bufferCount(sb) * 2);
    setObjectFieldByIndex(sb, STRINGBUFFER_VALUE_SLOT, array);
    setIntFieldByIndex(sb, STRINGBUFFER_SHARED_SLOT, 0);
}

static void growTo(OBJECT* sbCell, int32_t needed) {
    // The buffer grows to the larger of 2 * capacity + 2 and needed: capacity 16 needing 20 gives
    // 34, and needing 50 gives 50. When there is enough room, nothing is copied or unshared.
    int32_t capacity = (int32_t)bufferValue(*sbCell)->length;
    if (needed <= capacity) return;
    int32_t doubled = 2 * capacity + 2;
    replaceValue(sbCell, doubled > needed ? doubled : needed);
}

static void unshare(OBJECT* sbCell) {
    // A shared buffer gets a fresh copy of the same capacity.
    if (bufferShared(*sbCell)) replaceValue(sbCell, (int32_t)bufferValue(*sbCell)->length);
}

// Appends count characters read through *sourceCell (a rooted object) at offset bytes.
static void appendChars(OBJECT* sbCell, OBJECT* sourceCell, const uint16_t* (*at)(OBJECT, int32_t), int32_t start,
                        int32_t count) {
    // used is read before growing, and the source is read through its cell afterwards because
    // growing may move it. memmove copes when the source is the buffer's own array.
    int32_t used = bufferCount(*sbCell);
    growTo(sbCell, used + count);
    memmove(bufferValue(*sbCell)->u.sdata + used, at(*sourceCell, start), (size_t)count * 2);
    setIntFieldByIndex(*sbCell, STRINGBUFFER_COUNT_SLOT, used + count);
}

static const uint16_t* stringCharsAt(OBJECT s, int32_t start) { return chars((StringInstance*)s) + start; }
static const uint16_t* arrayCharsAt(OBJECT a, int32_t start) { return ((ArrayObject*)a)->u.sdata + start; }

// Each call goes through internString; insert instead keeps its result in InternedNull.
static StringInstance* internedNullForAppend() { return internString("null", 4, 1); }

void Java_java_lang_StringBuffer_append__Ljava_lang_String_2() {
    // The string was pushed last, so it pops before the buffer.
    OBJECT s = popObject();
    OBJECT sb = popObject();
    int32_t savedRoots = TemporaryRootsLength;
    // Both cells are rooted before any allocation; the interned "null" then replaces s in its
    // rooted cell.
    makeTemporaryRoot(&sb);
    makeTemporaryRoot(&s);
    if (s == nullptr) s = (OBJECT)internedNullForAppend();
    appendChars(&sb, &s, stringCharsAt, 0, ((StringInstance*)s)->count);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

// The decimal text of value, written backwards so that it ends at end; returns its start.
static char* decimalText(int32_t value, char* end) {
    // The magnitude is worked in unsigned so the minimum int converts: 0 - 0x80000000 gives
    // 2147483648.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    // The do-while writes '0' for zero.
    do {
        *--end = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--end = '-';
    return end;
}

void Java_java_lang_StringBuffer_append__I() {
    int32_t value = popInt();
    OBJECT sb = popObject();
    // 12 bytes hold the longest text, "-2147483648", at 11 characters.
    char text[12];
    const char* digits = decimalText(value, text + sizeof text);
    // n counts the characters written: -45 gives 3.
    int32_t n = (int32_t)(text + sizeof text - digits);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    int32_t used = bufferCount(sb);
    growTo(&sb, used + n);
    uint16_t* to = bufferValue(sb)->u.sdata + used;
    // Each digit byte is widened to a char.
    for (int32_t i = 0; i < n; i++) to[i] = (uint8_t)digits[i];
    setIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT, used + n);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_append___3C() {
    OBJECT array = popObject();
    OBJECT sb = popObject();
    // The array is tested for null before rooting; a null array leaves the buffer unchanged.
    if (array == nullptr) raiseException(NullPointerException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    makeTemporaryRoot(&array);
    appendChars(&sb, &array, arrayCharsAt, 0, (int32_t)((ArrayObject*)array)->length);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_append___3CII() {
    int32_t len = popInt();
    int32_t off = popInt();
    OBJECT array = popObject();
    OBJECT sb = popObject();
    if (array == nullptr) raiseException(NullPointerException);
    // The sum is 64-bit so off + len cannot overflow: off 2 and len 3 fit an array of 5.
    if (len < 0 || off < 0 || (int64_t)off + len > (int64_t)((ArrayObject*)array)->length)
        raiseException(IndexOutOfBoundsException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    makeTemporaryRoot(&array);
    appendChars(&sb, &array, arrayCharsAt, off, len);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_append__C() {
    uint16_t c = (uint16_t)popInt();
    OBJECT sb = popObject();
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    int32_t used = bufferCount(sb);
    growTo(&sb, used + 1);
    bufferValue(sb)->u.sdata[used] = c;
    setIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT, used + 1);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_toString() {
    OBJECT sb = popObject();
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    // instantiate may move sb, which is why it is rooted. The String shares the buffer's array,
    // and the shared flag makes the buffer's next change copy first.
    StringInstance* s = (StringInstance*)instantiate(JavaLangString);
    s->value = bufferValue(sb);
    s->offset = 0;
    s->count = bufferCount(sb);
    setIntFieldByIndex(sb, STRINGBUFFER_SHARED_SLOT, 1);
    TemporaryRootsLength = savedRoots;
    pushObject(s);
}

void Java_java_lang_StringBuffer_ensureCapacity() {
    int32_t n = popInt();
    OBJECT sb = popObject();
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    // This only grows the buffer; a smaller n changes nothing.
    growTo(&sb, n);
    TemporaryRootsLength = savedRoots;
}

void Java_java_lang_StringBuffer_charAt() {
    int32_t i = popInt();
    OBJECT sb = popObject();
    if (i < 0 || i >= bufferCount(sb)) indexErrorWithMessage(i);
    pushInt(bufferValue(sb)->u.sdata[i]);
}

void Java_java_lang_StringBuffer_setLength() {
    int32_t n = popInt();
    OBJECT sb = popObject();
    // A negative length is rejected before any change.
    if (n < 0) indexErrorWithMessage(n);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    // growTo may already replace the array here when n exceeds the capacity.
    growTo(&sb, n);
    int32_t count = bufferCount(sb);
    // When shortening, the count is set first. A shared array is then replaced: by a fresh 16-char
    // array for length 0, or otherwise by a same-size copy of the new count only.
    if (n <= count) {
        setIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT, n);
        if (bufferShared(sb)) {
            if (n == 0) {
                ArrayObject* fresh = newCharArray(16);
                setObjectFieldByIndex(sb, STRINGBUFFER_VALUE_SLOT, fresh);
                setIntFieldByIndex(sb, STRINGBUFFER_SHARED_SLOT, 0);
            } else {
                unshare(&sb);
            }
        }
    } else {
        // When lengthening, the new tail is zeroed: going from 3 to 5 sets units 3 and 4 to 0.
        unshare(&sb);
        memset(bufferValue(sb)->u.sdata + count, 0, (size_t)(n - count) * 2);
        setIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT, n);
    }
    TemporaryRootsLength = savedRoots;
}

void Java_java_lang_StringBuffer_getChars() {
    int32_t dstBegin = popInt();
    ArrayObject* dst = (ArrayObject*)popObject();
    int32_t srcEnd = popInt();
    int32_t srcBegin = popInt();
    OBJECT sb = popObject();
    if (dst == nullptr) raiseException(NullPointerException);
    // Checks run in order, each with its own message. The copy only reads the buffer, so no
    // unshare is needed.
    if (srcBegin < 0) indexErrorWithMessage(srcBegin);
    if (srcEnd < 0 || srcEnd > bufferCount(sb)) indexErrorWithMessage(srcEnd);
    if (srcBegin > srcEnd) raiseExceptionWithMessage(StringIndexOutOfBoundsException, "srcBegin > srcEnd");
    int32_t n = srcEnd - srcBegin;
    if (dstBegin < 0 || (int64_t)dstBegin + n > (int64_t)dst->length) raiseException(IndexOutOfBoundsException);
    memmove(dst->u.sdata + dstBegin, bufferValue(sb)->u.sdata + srcBegin, (size_t)n * 2);
}

void Java_java_lang_StringBuffer_setCharAt() {
    uint16_t c = (uint16_t)popInt();
    int32_t i = popInt();
    OBJECT sb = popObject();
    if (i < 0 || i >= bufferCount(sb)) indexErrorWithMessage(i);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    // The array is unshared before writing, so a String viewing the old array keeps its
    // characters.
    unshare(&sb);
    bufferValue(sb)->u.sdata[i] = c;
    TemporaryRootsLength = savedRoots;
}

// Removes characters start..end-1 of an unshared buffer.
static void removeRange(OBJECT sb, int32_t start, int32_t end) {
    // The tail is shifted left over the range: with count 6, deleting 1..3 moves 3 units and
    // leaves a count of 4.
    int32_t count = bufferCount(sb);
    uint16_t* c = bufferValue(sb)->u.sdata;
    memmove(c + start, c + end, (size_t)(count - end) * 2);
    setIntFieldByIndex(sb, STRINGBUFFER_COUNT_SLOT, count - (end - start));
}

void Java_java_lang_StringBuffer_delete() {
    int32_t end = popInt();
    int32_t start = popInt();
    OBJECT sb = popObject();
    if (start < 0) indexErrorWithMessage(start);
    int32_t count = bufferCount(sb);
    // An end past count is clamped, and a start past the clamped end raises.
    if (end > count) end = count;
    if (start > end) raiseException(StringIndexOutOfBoundsException);
    // An empty range returns the buffer without unsharing.
    if (end - start > 0) {
        int32_t savedRoots = TemporaryRootsLength;
        makeTemporaryRoot(&sb);
        unshare(&sb);
        removeRange(sb, start, end);
        TemporaryRootsLength = savedRoots;
    }
    pushObject(sb);
}

void Java_java_lang_StringBuffer_deleteCharAt() {
    int32_t i = popInt();
    OBJECT sb = popObject();
    if (i < 0 || i >= bufferCount(sb)) raiseException(StringIndexOutOfBoundsException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    unshare(&sb);
    removeRange(sb, i, i + 1);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

// Opens a gap of n characters at `at` (grown or unshared first) and answers its address.
static uint16_t* openGap(OBJECT* sbCell, int32_t at, int32_t n) {
    // Both paths leave an unshared array: growTo's new array is fresh, and otherwise unshare
    // copies. The tail from at then moves right by n: with count 4, at 1 and n 2, three units move
    // to 3..5.
    int32_t count = bufferCount(*sbCell);
    if (count + n > (int32_t)bufferValue(*sbCell)->length)
        growTo(sbCell, count + n);
    else
        unshare(sbCell);
    uint16_t* c = bufferValue(*sbCell)->u.sdata;
    memmove(c + at + n, c + at, (size_t)(count - at) * 2);
    setIntFieldByIndex(*sbCell, STRINGBUFFER_COUNT_SLOT, count + n);
    return c + at;
}

static void insertChars(OBJECT* sbCell, int32_t at, OBJECT* sourceCell, const uint16_t* (*from)(OBJECT, int32_t),
                        int32_t n) {
    uint16_t* gap = openGap(sbCell, at, n);
    // The source is read through its cell after openGap, which may have allocated; copying always
    // starts at index 0.
    memcpy(gap, from(*sourceCell, 0), (size_t)n * 2);
}

void Java_java_lang_StringBuffer_insert__ILjava_lang_String_2() {
    OBJECT s = popObject();
    int32_t at = popInt();
    OBJECT sb = popObject();
    if (at < 0 || at > bufferCount(sb)) raiseException(StringIndexOutOfBoundsException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    makeTemporaryRoot(&s);
    if (s == nullptr) {
        // The interned text is made once and kept; the rooted cell s then points at it.
        if (InternedNull == nullptr) InternedNull = internString("null", 4, 1);
        s = (OBJECT)InternedNull;
    }
    insertChars(&sb, at, &s, stringCharsAt, ((StringInstance*)s)->count);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_insert__I_3C() {
    OBJECT array = popObject();
    int32_t at = popInt();
    OBJECT sb = popObject();
    if (array == nullptr) raiseException(NullPointerException);
    if (at < 0 || at > bufferCount(sb)) raiseException(StringIndexOutOfBoundsException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    makeTemporaryRoot(&array);
    insertChars(&sb, at, &array, arrayCharsAt, (int32_t)((ArrayObject*)array)->length);
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_insert__IC() {
    uint16_t c = (uint16_t)popInt();
    int32_t at = popInt();
    OBJECT sb = popObject();
    if (at < 0 || at > bufferCount(sb)) raiseException(StringIndexOutOfBoundsException);
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    *openGap(&sb, at, 1) = c;
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}

void Java_java_lang_StringBuffer_reverse() {
    OBJECT sb = popObject();
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&sb);
    unshare(&sb);
    int32_t count = bufferCount(sb);
    uint16_t* c = bufferValue(sb)->u.sdata;
    // Swaps run from the middle outwards: count 5 starts at i = 1, swapping 1 with 3 and then 0
    // with 4. Counts 0 and 1 give a negative i, and nothing moves.
    for (int32_t i = (count - 2) >> 1; i >= 0; i--) {
        uint16_t t = c[i];
        c[i] = c[count - 1 - i];
        c[count - 1 - i] = t;
    }
    TemporaryRootsLength = savedRoots;
    pushObject(sb);
}
