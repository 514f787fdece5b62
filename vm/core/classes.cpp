// Class lookup, array classes, class names, type tests and object creation.
#include "vm/core/classes.h"

#include <string.h>

#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/hooks.h"
#include "vm/core/monitor.h"
#include "vm/core/resolve.h"
#include "vm/core/romimage.h"
#include "vm/core/stackguard.h"
#include "vm/core/tables.h"
#include "vm/core/utf.h"

// Shared state of the identity-hash generator. objectHashCode advances it by one multiply-add step
// modulo 2^32 per attempt, so the hash an object gets depends on how many hashes were drawn before
// it.
VMDATA uint32_t IdentityHashState = 0xCAFEBABE;

// Looks up the class record for the slice name[start, start+length) and returns it only when
// usable. Array classes come back as they are, and a raw record is loaded first. A record whose
// status is then CLASS_ERROR, whether it failed now or earlier, raises NoClassDefFoundError with
// its full slash-separated name, so in that case the call does not return.
ClassRecord* getClassX(const char* name, int start, int length) {
    ClassRecord* c = getRawClassX(name, start, length);
    if (isArrayClass(c)) return c;
    if (c->status == CLASS_RAW) CoreHooks.loadClassfile(c, 1);
    if (c->status == CLASS_ERROR) {
        char text[MESSAGE_BUFFER_SIZE];
        getClassNameBuffer(c, text, sizeof text);
        raiseExceptionWithMessage(NoClassDefFoundError, text);
    }
    return c;
}

// Whole-string form of getClassX; name must be NUL-terminated.
ClassRecord* getClass(const char* name) { return getClassX(name, 0, (int)strlen(name)); }

// Returns the array class with depth dimensions over elementClass, or over the primitive named by
// letter when elementClass is null, creating and filling its records on first use. The descriptor
// is built in the shared MessageBuffer without the package: depth 2 over a class with base name
// String gives "[[LString;". The package goes separately to the class table, and any text a caller
// left in MessageBuffer is lost.
ArrayClassRecord* getArrayClass(int depth, ClassRecord* elementClass, char letter) {
    // Depth is bounded so the run of '[' stays inside MessageBuffer.
    if (depth >= MAX_ARRAY_DEPTH) fatalError("Sprintf buffer overflow");
    char* name = MessageBuffer;
    int n = 0;
    for (int i = 0; i < depth; i++) name[n++] = '[';
    if (elementClass == nullptr) {
        name[n++] = letter;
    } else {
        NameTableEntry* base = elementClass->baseName;
        // Leaves room for the brackets, 'L', the base name, ';' and one spare byte; a longer name
        // stops the VM.
        if (n + base->length + 3 > MESSAGE_BUFFER_SIZE) fatalError("Sprintf buffer overflow");
        name[n++] = 'L';
        memcpy(name + n, base->bytes, base->length);
        n += base->length;
        name[n++] = ';';
    }
    NameTableEntry* package = elementClass ? elementClass->packageName : nullptr;
    ArrayClassRecord* result = asArrayClass(lookupClassTableEntry(package, lookupNameTableEntry(name, n)));
    ArrayClassRecord* record = result;
    // Fills records from the outermost level inward; d is the dimension count of the record in
    // hand.
    for (int d = depth;; d--) {
        // A filled record was completed down to its innermost level in the same pass that filled
        // it, so nothing deeper needs work.
        if (record->clazz != nullptr) return result;
        record->clazz = JavaLangClass;
        // One-dimensional primitive array classes are never built here, so reaching one unfilled
        // is fatal.
        if (elementClass == nullptr && d == 1) fatalError("Creating primitive array?");
        // Every level built here holds references, even the outer level of [[I, whose items are
        // int arrays. Its items therefore take arrayItemSize(1), which is 4 bytes.
        record->gcType = GCT_OBJECTARRAY;
        record->itemSize = (uint32_t)arrayItemSize(1);
        if (elementClass == nullptr) {
            record->accessFlags = 0x1411;
        } else if (elementClass->status < CLASS_LOADED && !isArrayClass(elementClass)) {
            record->accessFlags = 0x1410;
            record->flags = 1;
        } else {
            record->accessFlags = (uint16_t)(0x1410 | (elementClass->accessFlags & ACC_PUBLIC));
        }
        // Shallow arrays get a key from their depth and the element key, with a primitive letter
        // sign-extended through int8_t. Deeper ones keep their key and only gain
        // TYPE_KEY_DEEP_BITS.
        if (d < TYPE_KEY_DEEP)
            record->key = typeKeyOf(d, elementClass ? elementClass->key : (int)(int8_t)letter);
        else
            record->key = (TypeKey)(record->key | TYPE_KEY_DEEP_BITS);
        // Innermost level: its items are the element class itself.
        if (d == 1) {
            record->u.elemClass = elementClass;
            return result;
        }
        // The next inner class has the same name minus one leading '[' and the same package, as
        // "[[LString;" gives "[LString;".
        NameTableEntry* inner = lookupNameTableEntry(record->baseName->bytes + 1, record->baseName->length - 1);
        ArrayClassRecord* next = asArrayClass(lookupClassTableEntry(record->packageName, inner));
        record->u.elemClass = asClass(next);
        record = next;
    }
}

ArrayClassRecord* getObjectArrayClass(ClassRecord* clazz) {
    int depth = 0;
    char letter = 'L';
    ClassRecord* element = clazz;
    while (element != nullptr && isArrayClass(element)) {
        ArrayClassRecord* a = asArrayClass(element);
        depth++;
        if (a->gcType == GCT_ARRAY) {
            letter = typeCodeToSignatureLetter((int)a->u.primType);
            element = nullptr;
            break;
        }
        element = a->u.elemClass;
    }
    return getArrayClass(depth + 1, element, letter);
}

// Maps a type code to its descriptor letter, with 0 and 1 giving 'V' and 'L'. Any unlisted code
// stops the VM through fatalError, which does not return, so no value follows the switch.
char typeCodeToSignatureLetter(int typeCode) {
    switch (typeCode) {
        case 0:
            return 'V';
        case 1:
            return 'L';
        case T_BOOLEAN:
            return 'Z';
        case T_CHAR:
            return 'C';
        case T_FLOAT:
            return 'F';
        case T_DOUBLE:
            return 'D';
        case T_BYTE:
            return 'B';
        case T_SHORT:
            return 'S';
        case T_INT:
            return 'I';
        case T_LONG:
            return 'J';
        default:
            fatalError("Bad signature found");
    }
}

// Bytes per array item for a type code. Every code not listed, including int, float and the code 1
// that getArrayClass passes for references, takes 4.
int arrayItemSize(int typeCode) {
    switch (typeCode) {
        case T_BOOLEAN:
        case T_BYTE:
            return 1;
        case T_CHAR:
        case T_SHORT:
            return 2;
        case T_DOUBLE:
        case T_LONG:
            return 8;
        default:
            return 4;
    }
}

// Zeroes nine consecutive 32-bit words starting at superClass, so the fields it clears follow the
// declaration order in ClassRecord.
void clearClassLinkFields(ClassRecord* clazz) { memset(&clazz->superClass, 0, 9 * sizeof(uint32_t)); }

// Appends text to the buffer, cutting at its end.
static char* appendCut(char* to, char* last, const char* text, int length) {
    while (length-- > 0 && to < last) *to++ = *text++;
    // last is the terminator's slot, so copied text never reaches it; the returned pointer is the
    // new end.
    return to;
}

// Writes the slash-separated name, cut to size - 1 bytes and terminated, and returns a pointer to
// the terminator rather than to the buffer. Array names with a class element carry the package
// after the '[' run and 'L': base "[[LString;" in package java/lang gives "[[Ljava/lang/String;".
// Primitive arrays and names without a package are copied as stored.
char* getClassNameBuffer(ClassRecord* clazz, char* buffer, int size) {
    if (size < 2) fatalError("getClassNameBuffer: buffer length is too short");
    char* last = buffer + size - 1;
    char* to = buffer;
    const char* base = clazz->baseName->bytes;
    int baseLength = clazz->baseName->length;
    NameTableEntry* package = clazz->packageName;
    if (isArrayClass(clazz)) {
        int d = 0;
        while (d < baseLength && base[d] == '[') d++;
        if (d < baseLength && base[d] == 'L' && package != nullptr) {
            to = appendCut(to, last, base, d + 1);
            to = appendCut(to, last, package->bytes, package->length);
            to = appendCut(to, last, "/", 1);
            to = appendCut(to, last, base + d + 1, baseLength - d - 1);
        } else {
            to = appendCut(to, last, base, baseLength);
        }
    } else {
        if (package != nullptr) {
            to = appendCut(to, last, package->bytes, package->length);
            to = appendCut(to, last, "/", 1);
        }
        to = appendCut(to, last, base, baseLength);
    }
    *to = 0;
    return to;
}

char* getClassName(ClassRecord* clazz) {
    // Five bytes beyond the two names cover the slash and the terminator with room to spare, so
    // nothing is cut; the block belongs to the caller.
    int size = clazz->baseName->length + (clazz->packageName ? clazz->packageName->length : 0) + 5;
    char* block = mallocBytes(size);
    getClassNameBuffer(clazz, block, size);
    return block;
}

// Tests superclass-chain membership without loading anything; the walk stops at the first raw
// record and answers false. Identity and a JavaLangObject target answer true, and any other test
// involving an array class answers false.
bool isSubclassOf(ClassRecord* clazz, ClassRecord* other) {
    if (clazz == other || other == JavaLangObject) return true;
    if (isArrayClass(clazz) || isArrayClass(other)) return false;
    for (ClassRecord* c = clazz; c != nullptr && c->status != CLASS_RAW; c = c->superClass) {
        if (c == other) return true;
        if (c == JavaLangObject) break;
    }
    return false;
}

// Recursively searches the interfaces declared by clazz and each of its superclasses, loading raw
// records on the way. interfaces[0] holds the count, and entries 1 to count are constant-pool
// indexes resolved against each class on every call. The walk ends false at JavaLangObject, and
// checkNativeStack is called on each level of the recursion.
bool implementsInterface(ClassRecord* clazz, ClassRecord* interface) {
    checkNativeStack();
    if (clazz == interface) return true;
    for (ClassRecord* c = clazz; c != nullptr; c = c->superClass) {
        if (c->status == CLASS_RAW) CoreHooks.loadClassfile(c, 1);
        if (c == JavaLangObject) return false;
        if (c->interfaces == nullptr) continue;
        for (int i = 1; i <= c->interfaces[0]; i++) {
            ClassRecord* direct = resolveClassReference(c->constPool, c->interfaces[i], c);
            if (implementsInterface(direct, interface)) return true;
        }
    }
    return false;
}

bool isAssignableTo(ClassRecord* from, ClassRecord* to) {
    for (;;) {
        if (from == to || to == JavaLangObject) return true;
        // The target is loaded first so its accessFlags are valid for the tests below.
        if (isArrayClass(to))
            CoreHooks.loadArrayClass(asArrayClass(to));
        else if (to->status == CLASS_RAW)
            CoreHooks.loadClassfile(to, 1);
        if (!isArrayClass(to) && !(to->accessFlags & ACC_INTERFACE)) {
            if (isArrayClass(from) || (from->accessFlags & ACC_INTERFACE)) return false;
            for (ClassRecord* c = from; c != nullptr; c = c->superClass) {
                if (c->status == CLASS_RAW) CoreHooks.loadClassfile(c, 1);
                if (c == to) return true;
                if (c == JavaLangObject) return false;
            }
            return false;
        }
        if (to->accessFlags & ACC_INTERFACE) {
            if (isArrayClass(from)) return false;
            return implementsInterface(from, to);
        }
        if (!isArrayClass(from)) return false;
        ArrayClassRecord* f = asArrayClass(from);
        ArrayClassRecord* t = asArrayClass(to);
        if (f->gcType != t->gcType) return false;
        if (f->gcType == GCT_ARRAY) return f->u.primType == t->u.primType;
        from = f->u.elemClass;
        to = t->u.elemClass;
    }
}

// Zeroed instance of instSize + 2 words, the two extra words lying beyond the field words.
OBJECT instantiate(ClassRecord* clazz) {
    OBJECT object = (OBJECT)callocObject(clazz->instSize + 2, GCT_INSTANCE);
    // class records lie in the window: their addresses come from words
    setWindowWord(object->clazz, clazz);
    return object;
}

// A negative length raises NegativeArraySizeException. A length above MAX_ARRAY_LENGTH throws the
// preallocated OutOfMemoryObject without allocating. The size comes from arrayWords: five chars
// take ((5*2+3)>>2)+3 = 6 words.
ArrayObject* instantiateArray(ArrayClassRecord* arrayClass, int32_t length) {
    if (length < 0) raiseException(NegativeArraySizeException);
    if (length > MAX_ARRAY_LENGTH) throwObject(OutOfMemoryObject);
    ArrayObject* array = (ArrayObject*)callocObject(arrayWords(arrayClass, (uint32_t)length), (int)arrayClass->gcType);
    setWindowWord(array->clazz, asClass(arrayClass));
    array->length = (uint32_t)length;
    return array;
}

ArrayObject* allocateArrayBumped(ArrayClassRecord* arrayClass, int32_t length) {
    // The unsigned cast folds negative lengths into the upper bound: -1 becomes 0xFFFFFFFF and is
    // rejected like a length that is too large.
    if ((uint32_t)length > MAX_ARRAY_LENGTH) return nullptr;
    ArrayObject* array =
        (ArrayObject*)allocateBumped((uint32_t)arrayWords(arrayClass, (uint32_t)length), (int)arrayClass->gcType);
    if (array != nullptr) {
        array->clazz.w = windowWord(arrayClass);
        array->length = (uint32_t)length;
    }
    return array;
}

ArrayObject* instantiateMultiArray(ArrayClassRecord* arrayClass, cell* stackLengths, int dimensions) {
    // The counts lie on the operand stack, which moves with its chunk at the first
    // allocation: keep a copy.
    cell lengths[256];
    // At most 255 counts are read, matching the local copy.
    if (dimensions > 255) dimensions = 255;
    for (int i = 0; i < dimensions; i++) {
        lengths[i] = stackLengths[i];
        // Every count is checked before anything is allocated.
        if (lengths[i] < 0) raiseException(NegativeArraySizeException);
    }
    int32_t savedRoots = TemporaryRootsLength;
    ArrayObject* holder = nullptr;
    ArrayObject* parents = nullptr;  // arrays of the previous level, chained through element 0
    ArrayObject* newHead = nullptr;
    ArrayObject* newTail = nullptr;
    ArrayObject* parent = nullptr;
    ArrayObject* made = nullptr;
    ArrayObject* nextParent = nullptr;
    // Builds the nested arrays level by level, outermost first. A one-slot Object[] holder acts as
    // the parent of level 0 and receives the result. Each array of a non-last level is chained to
    // the next through its slot 0, which the following level reads before overwriting it with a
    // real child. All working pointers are temporary roots, so allocation cannot leave them stale.
    makeTemporaryRoot(&nextParent);
    makeTemporaryRoot(&holder);
    makeTemporaryRoot(&parents);
    makeTemporaryRoot(&newHead);
    makeTemporaryRoot(&newTail);
    makeTemporaryRoot(&parent);
    makeTemporaryRoot(&made);
    holder = instantiateArray(getArrayClass(1, JavaLangObject, 'L'), 1);
    parents = holder;
    ClassRecord* clazz = asClass(arrayClass);
    for (int level = 0; level < dimensions; level++) {
        // A zero count ends the build early because zero-length arrays have no slots to fill:
        // counts 3, 0, 4 give one array of three empty arrays, and the 4 is never used.
        bool last = level == dimensions - 1 || lengths[level] == 0;
        newHead = newTail = nullptr;
        for (parent = parents; parent != nullptr;) {
            // The link must be read before slot 0 is overwritten below; the holder is the only
            // parent of level 0.
            nextParent = (parent == holder) ? nullptr : (ArrayObject*)parent->u.odata[0];
            for (uint32_t j = 0; j < parent->length; j++) {
                made = instantiateArray(asArrayClass(clazz), lengths[level]);
                // Only arrays of a non-last level are chained, and those have at least one slot
                // because their count is nonzero.
                if (!last) {
                    if (newTail)
                        newTail->u.odata[0] = (OBJECT)made;
                    else
                        newHead = made;
                    newTail = made;
                }
                parent->u.odata[j] = (OBJECT)made;
            }
            parent = nextParent;
        }
        if (last) break;
        // Ends the chain so the next level's walk stops at its tail.
        if (newTail) newTail->u.odata[0] = nullptr;
        parents = newHead;
        clazz = asArrayClass(clazz)->u.elemClass;
    }
    ArrayObject* result = (ArrayObject*)holder->u.odata[0];
    TemporaryRootsLength = savedRoots;
    return result;
}

// Decodes the UTF bytes into a new char array sized by utfStringLength. The array comes from
// permanent space when permanent is nonzero, and from collectable space otherwise. The word count
// matches arrayWords for 2-byte items: three chars take ((6+3)>>2)+3 = 5 words. count, when not
// null, receives the char count.
ArrayObject* createCharArrayFromUtf(const char* utf, int length, int* count, int permanent) {
    int n = utfStringLength(utf, length);
    int32_t words = ((n * 2 + 3) >> 2) + 3;
    ArrayObject* chars =
        permanent ? (ArrayObject*)callocPermanentObject(words) : (ArrayObject*)callocObject(words, GCT_ARRAY);
    chars->clazz = asClass(PrimitiveArrayClasses[T_CHAR]);
    chars->length = (uint32_t)n;
    const char* p = utf;
    // utf2unicode advances p past each decoded character.
    for (int i = 0; i < n; i++) chars->u.sdata[i] = utf2unicode(&p);
    if (count) *count = n;
    return chars;
}

// The char array stays rooted while the string instance is allocated. The string then covers the
// whole array from offset 0.
StringInstance* instantiateStringFromCharArray(ArrayObject* chars, int count) {
    int32_t savedRoots = TemporaryRootsLength;
    makeTemporaryRoot(&chars);
    StringInstance* string = (StringInstance*)instantiate(JavaLangString);
    TemporaryRootsLength = savedRoots;
    if (string == nullptr) fatalError("Out Of Memory");
    string->value = chars;
    string->offset = 0;
    string->count = count;
    return string;
}

StringInstance* instantiateStringFromUtf(const char* utf, int length) {
    int count = 0;
    ArrayObject* chars = createCharArrayFromUtf(utf, length, &count, 0);
    return instantiateStringFromCharArray(chars, count);
}

// Copies count UTF-16 units into a new char array and wraps it as a string.
StringInstance* instantiateStringFromUnicode(const uint16_t* chars, int count) {
    ArrayObject* array = (ArrayObject*)callocObject(((count * 2 + 3) >> 2) + 3, GCT_ARRAY);
    array->clazz = asClass(PrimitiveArrayClasses[T_CHAR]);
    array->length = (uint32_t)count;
    if (count > 0) memcpy(array->u.sdata, chars, (size_t)count * 2);  // an empty text may come as null
    return instantiateStringFromCharArray(array, count);
}

// Both the chars and the six-word string come from permanent space, and the class word is stored
// directly rather than through setWindowWord.
StringInstance* createInternedString(const char* utf, int length) {
    int count = 0;
    ArrayObject* chars = createCharArrayFromUtf(utf, length, &count, 1);
    StringInstance* string = (StringInstance*)callocPermanentObject(6);
    if (string == nullptr) fatalError("Out Of Memory");
    string->clazz = JavaLangString;
    string->value = chars;
    string->offset = 0;
    string->count = count;
    return string;
}

// Copies the string into buffer, keeping only the low byte of each UTF-16 unit, so 0x263A becomes
// 0x3A. A string with count + 1 > size stops the VM instead of being cut.
char* getStringContentsSafely(StringInstance* string, char* buffer, int size) {
    if (string->count + 1 > size) fatalError("Buffer overflow in getStringContentsSafely()");
    const uint16_t* chars = string->value->u.sdata + string->offset;
    for (int i = 0; i < string->count; i++) buffer[i] = (char)chars[i];
    buffer[string->count] = 0;
    return buffer;
}

// The result lives in the shared MessageBuffer and is overwritten by its next user, such as
// getArrayClass.
char* getStringContents(StringInstance* string) {
    return getStringContentsSafely(string, MessageBuffer, MESSAGE_BUFFER_SIZE);
}

int32_t objectHashCode(OBJECT object) {
    // Objects of the read-only image are never written and never move: their address
    // serves as their hash code, locked or not.
    if (isInRomTableRange(object)) return (int32_t)((uintptr_t)object & ~3u) >> 2;
    // Stored hashes are nonzero with the low two bits clear, so zero marks an unassigned slot.
    // Objects without a separate hash slot keep the hash in the monitor word.
    uint32_t* slot = hashCodeSlot(object);
    if (slot == nullptr) slot = &object->monitor;
    if (*slot != 0) return (int32_t)*slot >> 2;
    uint32_t value;
    // Draws until the value with its low two bits cleared is nonzero, then stores it and returns
    // it shifted down by two.
    do {
        IdentityHashState = IdentityHashState * 0xDEECE66Du + 11;
        value = IdentityHashState & ~3u;
    } while (value == 0);
    *slot = value;
    return (int32_t)value >> 2;
}
