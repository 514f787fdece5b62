// The class path over named memory files, and the class-file streams the loader and the
// resource natives read. Entries, streams and name buffers live in the Java heap and may
// move at any allocation, so they are re-read from their roots after each one.
#include <string.h>

#include "platform/bytes.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/interp.h"
#include "vm/core/romimage.h"
#include "vm/core/utf.h"
#include "vm/loader/classpath.h"
#include "vm/loader/jar.h"
#include "vm/loader/registries.h"

// Word 0 holds the count of usable entries; words 1 onward hold packed pointers to the entries,
// packed at the front with no gaps. The table is a global root, so it follows its block when the
// heap moves it.
VMBSS cell* ClassPathTable;
// Sets the size of the path buffer for a directory lookup: the longest directory name, plus the
// wanted name, a '/' and a terminator.
VMBSS int32_t ClassPathMaxDirectoryLength;
// Rewritten for each archive a lookup searches. After a lookup it tells whether the last archive
// searched was "/app.jar". That is not always the entry that answered.
VMBSS int32_t loadingFromAppJar;
// The first archive of the path refused at start for its content: a lookup that misses
// might have been answered by it.
static VMBSS JarDamage UnopenedJarDamage;

static const char TruncatedClassFile[] = "Class file size does not match";
// Compared with each archive entry's own name, with no path handling.
static const char AppJarName[] = "/app.jar";

// i counts usable entries from 0; the + 1 passes over the count word.
static inline ClassPathEntry* classPathEntry(int i) { return p32Ptr<ClassPathEntry>(ClassPathTable[i + 1]); }

// Splits the path at ';' and keeps each name that is a directory or an archive that opens. Any
// other name is dropped and its slot is reused by the next name.
void initClassPath(const char* classPath) {
    if (classPath == nullptr) classPath = "";
    // A separator count plus one, e.g. "lib;/app.jar" gives 2.
    int32_t names = 1;
    for (const char* p = classPath; *p; p++) {
        if (*p == ';') names++;
    }
    ClassPathMaxDirectoryLength = 0;
    UnopenedJarDamage.what = nullptr;
    // One word more than there are names, for the count. The block is zeroed, so unused slots and
    // new entries' types start at 0.
    ClassPathTable = callocObject(names + 1, GCT_POINTERLIST);
    makeGlobalRoot(&ClassPathTable);
    ClassPathTable[0] = names;
    int32_t usable = 0;
    const char* start = classPath;
    for (int32_t i = 0; i < names; i++) {
        const char* end = strchr(start, ';');
        int32_t length = end ? (int32_t)(end - start) : (int32_t)strlen(start);
        // Rounds the header, the name and its terminator up to whole words. E.g. a header ending
        // the name at offset 8 and a 7-byte name give (8 + 8 + 3) / 4 = 4 words.
        cell* block = callocObject((int32_t)((offsetof(ClassPathEntry, name) + length + 1 + 3) / 4), GCT_NOPOINTERS);
        // Stored in the rooted table at once, so the block is reachable when later allocations
        // move it.
        ClassPathTable[usable + 1] = p32Cell(block);
        ClassPathEntry* entry = (ClassPathEntry*)block;
        memcpy(entry->name, start, (size_t)length);
        entry->name[length] = 0;
        int32_t mode = 0, size = 0;
        // The mode is masked down to its file-type bits before being compared with the directory
        // mode.
        if (statMemoryFile(entry->name, &mode, &size) == 0 && (mode & 0xF000) == MEMORY_FILE_MODE_DIRECTORY) {
            entry->type = CLASSPATH_DIRECTORY;
            if (length > ClassPathMaxDirectoryLength) ClassPathMaxDirectoryLength = length;
        } else {
            // opened into a local record: building the index allocates and may move the entry
            JarFile jar;
            memset(&jar, 0, sizeof jar);
            // Cleared so that, after a failed open, it says whether the archive was damaged rather
            // than absent.
            JarLastDamage.what = nullptr;
            if (jarOpen(entry->name, 0, &jar)) {
                // Re-read from the table: jarOpen may have allocated and moved the entry.
                entry = classPathEntry(usable);
                memcpy(entry->jar, &jar, sizeof jar);
                entry->type = CLASSPATH_JAR;
            } else if (JarLastDamage.what != nullptr && UnopenedJarDamage.what == nullptr) {
                UnopenedJarDamage = JarLastDamage;
            }
        }
        // A type still 0 means neither kind. The slot is cleared and the count lowered, and usable
        // stays put, so the next name is written into the same slot.
        entry = classPathEntry(usable);
        if (entry->type != 0) {
            usable++;
        } else {
            ClassPathTable[usable + 1] = 0;
            ClassPathTable[0]--;
        }
        // The last name has no ';' behind it.
        if (end == nullptr) break;
        start = end + 1;
    }
}

// Closes each archive and clears every slot. A null table afterwards makes each lookup return
// null.
void releaseClassPath() {
    if (ClassPathTable == nullptr) return;
    for (int32_t i = 0; i < ClassPathTable[0]; i++) {
        ClassPathEntry* entry = classPathEntry(i);
        if (entry != nullptr && entry->type == CLASSPATH_JAR) jarClose((JarFile*)entry->jar);
        ClassPathTable[i + 1] = 0;
    }
    ClassPathTable = nullptr;
}

// name is read through nameRef after every allocation: the caller keeps it in a root.
static ClassFileStream* openClassPathFileAt(char* const* nameRef, int isClass) {
    // Cleared on entry, so classPathDamage describes only this lookup, or the start-up.
    JarLastDamage.what = nullptr;
    if (ClassPathTable == nullptr) return nullptr;
    int32_t nameLength = (int32_t)strlen(*nameRef);
    // Restoring this length on exit drops every temporary root registered here.
    int32_t saved = TemporaryRootsLength;
    char* path = nullptr;
    // Registered while still null. The buffer is made at the first directory entry and reused for
    // later ones.
    makeTemporaryRoot(&path);
    ClassFileStream* found = nullptr;
    for (int32_t i = 0; found == nullptr && i < ClassPathTable[0]; i++) {
        ClassPathEntry* entry = classPathEntry(i);
        if (entry->type == CLASSPATH_DIRECTORY) {
            // The + 2 covers the '/' and the terminator.
            if (path == nullptr) path = mallocBytes(ClassPathMaxDirectoryLength + nameLength + 2);
            // Re-read: the allocation may have moved the entry.
            entry = classPathEntry(i);
            strcpy(path, entry->name);
            strcat(path, "/");
            strcat(path, *nameRef);
            MemoryFileEntry* file = openMemoryFile(path, "rb");
            // found stays null, so the loop goes on to the next entry.
            if (file == nullptr) continue;
            int32_t size = 0, mode = 0;
            // A failed stat leaves size 0. skipStreamBytes and streamAvailable treat 0 as a size
            // not known.
            if (statMemoryFile(path, &mode, &size) != 0) size = 0;
            // Only the header is allocated; the bytes are read from the open memory file.
            ClassFileStream* stream = (ClassFileStream*)mallocHeapObject(STREAM_HEADER_SIZE / 4, GCT_NOPOINTERS);
            if (stream == nullptr) {
                closeMemoryFile(file);
                throwObject(OutOfMemoryObject);
            }
            stream->kind = STREAM_FILE;
            stream->size = size;
            stream->u.file = file;
            found = stream;
        } else if (entry->type == CLASSPATH_JAR) {
            loadingFromAppJar = strcmp(entry->name, AppJarName) == 0;
            int32_t size = 0;
            // Asks for STREAM_HEADER_SIZE bytes to spare, so the returned block itself becomes the
            // stream, with its data behind the header.
            uint8_t* block = jarFindEntry((JarFile*)entry->jar, *nameRef, &size, STREAM_HEADER_SIZE, isClass);
            if (block == nullptr) continue;
            // Re-read: jarFindEntry allocates.
            entry = classPathEntry(i);
            // a class there would replace the system's own; a resource read replaces nothing
            if (isClass && isSystemClass(*nameRef, entry->name)) fatalVMError("Cannot load system package from Jar");
            ClassFileStream* stream = (ClassFileStream*)block;
            stream->kind = STREAM_MEMORY;
            stream->size = size;
            stream->u.position = 0;
            found = stream;
        }
    }
    TemporaryRootsLength = saved;
    // a damaged entry that a later archive answered did the lookup no harm
    if (found != nullptr) JarLastDamage.what = nullptr;
    return found;
}

// A miss in the current lookup caused by a damaged archive is reported before the start-up's
// unopened archive.
const JarDamage* classPathDamage() {
    if (JarLastDamage.what != nullptr) return &JarLastDamage;
    if (UnopenedJarDamage.what != nullptr) return &UnopenedJarDamage;
    return nullptr;
}

// The local holding the name is not a root. Only a name that the heap never moves is read
// correctly after an allocation.
ClassFileStream* openClassPathFile(const char* name, int isClass) {
    char* fixed = (char*)name;
    return openClassPathFileAt(&fixed, isClass);
}

// Builds "package/Base.class". E.g. "java/lang" (9) and "String" (6) take 9 + 1 + 6 + 7 = 23
// bytes: 22 characters and the terminator.
ClassFileStream* openClassStream(ClassRecord* clazz) {
    NameTableEntry* package = clazz->packageName;
    NameTableEntry* base = clazz->baseName;
    int32_t packageLength = package ? package->length : 0;
    char* name = mallocBytes(packageLength + 1 + base->length + 7);
    char* p = name;
    if (package != nullptr && package->length > 0) {
        memcpy(p, package->bytes, package->length);
        p += package->length;
        *p++ = '/';
    }
    memcpy(p, base->bytes, base->length);
    p += base->length;
    memcpy(p, ".class", 7);
    // Rooted only once built; nothing allocates between mallocBytes and here.
    int32_t saved = TemporaryRootsLength;
    makeTemporaryRoot(&name);
    ClassFileStream* stream = openClassPathFileAt(&name, 1);
    TemporaryRootsLength = saved;
    return stream;
}

ClassFileStream* openResourceStream(const char* name) { return openClassPathFile(name, 0); }

// Reading

[[noreturn]] static void truncatedClassFile() { raiseExceptionWithMessage(ClassFormatError, TruncatedClassFile); }

// Returns -1 at the end of a memory stream. A file stream returns getcMemoryFile's result as it
// is.
int32_t readStreamByteOrEnd(ClassFileStream* stream) {
    if (stream->kind == STREAM_MEMORY) {
        if (stream->u.position >= stream->size) return -1;
        return streamBytes(stream)[stream->u.position++];
    }
    return getcMemoryFile(stream->u.file);
}

// The end of the data becomes a ClassFormatError.
int32_t readStreamByte(ClassFileStream* stream) {
    int32_t b = readStreamByteOrEnd(stream);
    if (b < 0) truncatedClassFile();
    return b;
}

int32_t readStreamU16(ClassFileStream* stream) {
    if (stream->kind == STREAM_MEMORY) {
        int32_t at = stream->u.position;
        // size - at, not at + 2 > size, so a position near the int range cannot overflow.
        if (stream->size - at < 2) truncatedClassFile();
        const uint8_t* b = streamBytes(stream) + at;
        stream->u.position = at + 2;
        return be16(b);
    }
    // The high byte goes into its own statement because the two operands of | have no set order of
    // reading.
    int32_t high = readStreamByte(stream);
    return (high << 8) | readStreamByte(stream);
}

int32_t readStreamU32(ClassFileStream* stream) {
    if (stream->kind == STREAM_MEMORY) {
        int32_t at = stream->u.position;
        if (stream->size - at < 4) truncatedClassFile();
        const uint8_t* b = streamBytes(stream) + at;
        stream->u.position = at + 4;
        return beS32(b);
    }
    // Same order rule as the 16-bit read: the high half is read first.
    uint32_t high = (uint32_t)readStreamU16(stream);
    return (int32_t)((high << 16) | (uint32_t)readStreamU16(stream));
}

// A negative count is a format error. A count of 0 succeeds even at the end.
int32_t readStreamBytes(ClassFileStream* stream, void* buffer, int32_t count) {
    if (count < 0) truncatedClassFile();
    if (count == 0) return 0;
    if (stream->kind == STREAM_MEMORY) {
        int32_t at = stream->u.position;
        if (stream->size - at < count) truncatedClassFile();
        memcpy(buffer, streamBytes(stream) + at, (size_t)count);
        stream->u.position = at + count;
        return count;
    }
    if (readMemoryFile(buffer, 1, count, stream->u.file) != count) truncatedClassFile();
    return count;
}

// position -1 means the current position. Returns the bytes read, or -1 for bad arguments or the
// end. E.g. size 10, position 8, count 5 reads 2 and leaves the position at 10. A following call
// with -1 then returns -1.
int32_t readStreamAt(ClassFileStream* stream, void* buffer, int32_t position, int32_t count) {
    if (stream == nullptr || buffer == nullptr || count < 0 || position < -1) return -1;
    if (stream->kind == STREAM_MEMORY) {
        int32_t at = position == -1 ? stream->u.position : position;
        if (at > stream->size) return -1;
        int32_t n = stream->size - at;
        if (n > count) n = count;
        // A count of 0 at the end returns 0, not -1.
        if (n <= 0 && count > 0) return -1;
        memcpy(buffer, streamBytes(stream) + at, (size_t)n);
        stream->u.position = at + n;
        return n;
    }
    MemoryFileEntry* file = stream->u.file;
    if (position != -1 && seekMemoryFile(file, position, 0) != 0) return -1;
    if (count == 0) return 0;
    int32_t n = readMemoryFile(buffer, 1, count, file);
    // A read of nothing is reported as the end.
    return n > 0 ? n : -1;
}

void skipStreamBytes(ClassFileStream* stream, int32_t count) {
    if (count < 0) truncatedClassFile();
    if (stream->kind == STREAM_MEMORY) {
        if (stream->size - stream->u.position < count) truncatedClassFile();
        stream->u.position += count;
        return;
    }
    MemoryFileEntry* file = stream->u.file;
    // With a known size the skip seeks relative to the current place. Without one it reads byte by
    // byte, so running past the end raises.
    if (stream->size > 0) {
        if (seekMemoryFile(file, count, 1) != 0) truncatedClassFile();
        return;
    }
    while (count-- > 0) {
        if (getcMemoryFile(file) < 0) truncatedClassFile();
    }
}

// Bytes left, not the total. A file of unknown size, or a failed tell, gives 0.
int32_t streamAvailable(ClassFileStream* stream) {
    if (stream->kind == STREAM_MEMORY) return stream->size - stream->u.position;
    int32_t at = tellMemoryFile(stream->u.file);
    if (stream->size <= 0 || at < 0) return 0;
    return stream->size - at;
}

void closeClassStream(ClassFileStream* stream) {
    // A memory stream is a heap block with nothing to close.
    if (stream != nullptr && stream->kind == STREAM_FILE) closeMemoryFile(stream->u.file);
}

// ResourceInputStream natives (static; arguments and result on the operand stack).

static const char IOException[] = "java/io/IOException";

// sp addresses the top cell: a pop reads and then moves down, a push moves up and then writes.
static inline cell popCell() { return *Regs.sp--; }
static inline void pushCell(cell v) { *++Regs.sp = v; }

void Java_com_sun_cldc_io_ResourceInputStream_open() {
    StringInstance* string = p32Ptr<StringInstance>(popCell());
    if (string == nullptr) raiseException(IOException);
    int32_t saved = TemporaryRootsLength;
    // Rooted because instantiateArray allocates; the string is read through the root afterwards.
    makeTemporaryRoot(&string);
    // JAR entry names are UTF-8: the name keeps every character, not its low 8 bits
    int32_t length = unicode2utfstrlen(string->value->u.sdata + string->offset, string->count);
    ArrayObject* bytes = instantiateArray(PrimitiveArrayClasses[T_BYTE], length + 1);
    char* name = (char*)bytes->u.bdata;
    unicode2utf(string->value->u.sdata + string->offset, string->count, name, length + 1);
    // name points inside the array, so an interior root keeps it matched with the array if the
    // array moves.
    makeTemporaryInteriorRoot(&name, bytes);
    ClassFileStream* stream = openClassPathFileAt(&name, 0);
    TemporaryRootsLength = saved;
    // A missing resource is an IOException, not a null stream.
    if (stream == nullptr) raiseException(IOException);
    pushCell(p32Cell(stream));
}

void Java_com_sun_cldc_io_ResourceInputStream_close() {
    ClassFileStream* stream = p32Ptr<ClassFileStream>(popCell());
    if (stream != nullptr) closeClassStream(stream);
}

void Java_com_sun_cldc_io_ResourceInputStream_read() {
    ClassFileStream* stream = p32Ptr<ClassFileStream>(popCell());
    if (stream == nullptr) raiseException(IOException);
    pushCell(readStreamByteOrEnd(stream));
}

void Java_com_sun_cldc_io_ResourceInputStream_readBytes() {
    // Popped in the reverse of the Java push order: stream, array, offset, position, length.
    int32_t length = popCell();
    int32_t position = popCell();
    int32_t offset = popCell();
    ArrayObject* array = p32Ptr<ArrayObject>(popCell());
    ClassFileStream* stream = p32Ptr<ClassFileStream>(popCell());
    if (stream == nullptr || array == nullptr) raiseException(IOException);
    // the Java caller keeps the range inside the array; a range outside it reads nothing
    if (offset < 0 || length < 0 || (int64_t)offset + length > (int64_t)array->length) {
        pushCell(-1);
        return;
    }
    // A position of -1 goes on from the stream's current position.
    pushCell(readStreamAt(stream, array->u.bdata + offset, position, length));
}

void Java_com_sun_cldc_io_ResourceInputStream_size() {
    ClassFileStream* stream = p32Ptr<ClassFileStream>(popCell());
    if (stream == nullptr) raiseException(IOException);
    // Pushes the bytes remaining, by streamAvailable.
    pushCell(streamAvailable(stream));
}
