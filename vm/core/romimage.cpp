// The class image's fixed roots and areas as this run sees them, the copy of the
// static area at start and the reset of class states at the end of a run.
#include "vm/core/romimage.h"

#include <string.h>

#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/heap.h"
#include "vm/core/monitor.h"
#include "vm/core/thread.h"
#include "vm/trace/tracelog.h"

// Null until useRomImage runs; isRomClassAddress then answers false, and the other users
// dereference it.
VMBSS const RomImage* CurrentRomImage;
VMBSS uintptr_t RomCodeStart;
VMBSS uintptr_t RomCodeBytes;
VMBSS VmHashTable* UTFStringTable;
VMBSS VmHashTable* ClassTable;
VMBSS VmHashTable* InternStringTable;
// Indexed by newarray type code; useRomImage fills only the eight codes listed in
// primitiveTypeCodes.
VMBSS ArrayClassRecord* PrimitiveArrayClasses[T_LONG + 1];
VMBSS ClassRecord* JavaLangObject;
VMBSS ClassRecord* JavaLangClass;
VMBSS ClassRecord* JavaLangString;
VMBSS ClassRecord* JavaLangThread;
VMBSS ClassRecord* JavaLangSystem;
VMBSS ClassRecord* JavaLangThrowable;
VMBSS ClassRecord* JavaLangError;
VMBSS MethodRecord* RunCustomCodeMethod;
// The four name-and-type keys are computed by InitializeJavaSystemClasses and are compared with
// method keys during resolution and invocation.
VMBSS uint32_t initNameAndType;
VMBSS uint32_t clinitNameAndType;
VMBSS uint32_t runNameAndType;
VMBSS uint32_t mainNameAndType;

// Order of the image's primitive array classes.
static const int primitiveTypeCodes[8] = {T_BOOLEAN, T_CHAR, T_FLOAT, T_DOUBLE, T_BYTE, T_SHORT, T_INT, T_LONG};

void useRomImage(const RomImage* image) {
    CurrentRomImage = image;
    RomCodeStart = (uintptr_t)image->codeAreaStart;
    // With equal start and end the size is 0, and isInRomCodeRange is then false for every
    // address.
    RomCodeBytes = (uintptr_t)image->codeAreaEnd - RomCodeStart;
    UTFStringTable = image->nameTable;
    ClassTable = image->classTable;
    InternStringTable = image->stringTable;
    // Image slot i goes to the slot of type code primitiveTypeCodes[i]; slot 1, for example, is
    // the char array class.
    for (int i = 0; i < 8; i++) PrimitiveArrayClasses[primitiveTypeCodes[i]] = image->primitiveArrayClasses[i];
    JavaLangObject = image->javaLangObject;
    JavaLangClass = image->javaLangClass;
    JavaLangString = image->javaLangString;
    JavaLangThread = image->javaLangThread;
    JavaLangSystem = image->javaLangSystem;
    JavaLangThrowable = image->javaLangThrowable;
    JavaLangError = image->javaLangError;
    RunCustomCodeMethod = image->runCustomCode;
}

// The inverse mapping of useRomImage for the fixed roots. The tables and areas are not written.
void saveRomImageRoots(RomImage* image) {
    for (int i = 0; i < 8; i++) image->primitiveArrayClasses[i] = PrimitiveArrayClasses[primitiveTypeCodes[i]];
    image->javaLangObject = JavaLangObject;
    image->javaLangClass = JavaLangClass;
    image->javaLangString = JavaLangString;
    image->javaLangThread = JavaLangThread;
    image->javaLangSystem = JavaLangSystem;
    image->javaLangThrowable = JavaLangThrowable;
    image->javaLangError = JavaLangError;
    image->runCustomCode = RunCustomCodeMethod;
}

// Needs useRomImage first, since it dereferences CurrentRomImage. The static area is copied back
// from its initial values on every start, so statics begin each run with the image's values.
void InitializeJavaSystemClasses() {
    const RomImage* image = CurrentRomImage;
    if (image->staticArea != nullptr && image->staticAreaBytes > 0)
        memcpy(image->staticArea, image->staticInitialValues, image->staticAreaBytes);
    mvTraceLog_info("ROMIZE byteCode Size ROM:%d RAM:%d\n", image->romCodeBytes, image->ramCodeBytes);
    initNameAndType = getNameAndTypeKey("<init>", "()V");
    clinitNameAndType = getNameAndTypeKey("<clinit>", "()V");
    runNameAndType = getNameAndTypeKey("run", "()V");
    mainNameAndType = getNameAndTypeKey("main", "([Ljava/lang/String;)V");
    OutOfMemoryObject = instantiate(getClass(OutOfMemoryError));
    // Both globals name the one preallocated object. Both cells are made global roots so that
    // collection keeps the object and updates them.
    StackOverflowObject = OutOfMemoryObject;
    makeGlobalRoot(&OutOfMemoryObject);
    makeGlobalRoot(&StackOverflowObject);
}

// Trims the three tables back to their image entries. It then walks every class bucket: any class
// whose monitor has lock bits is unlocked, and non-array classes lose their initialising thread.
// Classes flagged ACC_ROM_NON_INIT_CLASS become ready; all others become verified, so their
// initialisers run again in the next run.
void resetClassStates() {
    trimHashTableToImage(UTFStringTable, NAME_TABLE_LINK);
    trimHashTableToImage(InternStringTable, STRING_TABLE_LINK);
    trimHashTableToImage(ClassTable, CLASS_TABLE_LINK);
    const RomImage* image = CurrentRomImage;
    if (image->staticArea != nullptr) image->staticArea[0] = 0;
    for (int b = (int)ClassTable->bucketCount - 1; b >= 0; b--) {
        for (ClassRecord* c = (ClassRecord*)ClassTable->buckets[b]; c != nullptr; c = c->next) {
            if (c->monitor & LOCK_STATE_MASK) clearObjectLock((OBJECT)c);
            if (isArrayClass(c)) continue;
            c->initThread = nullptr;
            c->status = (c->accessFlags & ACC_ROM_NON_INIT_CLASS) ? CLASS_READY : CLASS_VERIFIED;
        }
    }
}

// A half-open range, so end itself is outside. A null start gives false.
static bool inRange(const void* address, const void* start, const void* end) {
    return start != nullptr && (uintptr_t)address >= (uintptr_t)start && (uintptr_t)address < (uintptr_t)end;
}

bool isRomClassAddress(const void* address) {
    return CurrentRomImage && inRange(address, CurrentRomImage->classAreaStart, CurrentRomImage->classAreaEnd);
}
