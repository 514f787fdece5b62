// The generated class image: its records and tables as the VM would have built them,
// and runs that leave it as generated (read-only areas never written, writable ones
// back to their generated state at the end of every run).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "host/vm/kvm/runner.h"
#include "kvm_fixture.h"
#include "platform/events.h"
#include "platform/trace.h"
#include "vm/core/classes.h"
#include "vm/core/monitor.h"
#include "vm/core/opcodes.h"
#include "vm/core/romimage.h"
#include "vm/core/tables.h"
#include "vm/loader/classimage.h"
#include "vm/loader/startup.h"
#include "vm/services/vmreset.h"

namespace {

using kvmtest::capture;
using kvmtest::readFile;

// Every test here reads the one generated image through this accessor, so the tables, roots and
// areas it checks are the ones the runs use.
const RomImage& image() { return MovaneClassImage; }

// The range is half-open: start is inside and end is not, so an area's last byte is end minus one.
bool within(const void* p, const void* start, const void* end) {
    return (uintptr_t)p >= (uintptr_t)start && (uintptr_t)p < (uintptr_t)end;
}

// A missing package gives the base name alone, as for the primitive array classes; otherwise the
// package and base are joined by a slash, so java/lang and Object give java/lang/Object.
std::string nameOf(ClassRecord* c) {
    std::string name;
    if (c->packageName != nullptr) name = std::string(c->packageName->bytes, c->packageName->length) + "/";
    return name + std::string(c->baseName->bytes, c->baseName->length);
}

template <typename F>
void forEachEntry(VmHashTable* table, int linkWord, F f) {
    // Each bucket heads a chain whose link is the 32-bit word at index linkWord of every entry;
    // p32Address turns it into a pointer, and a null link ends the chain, so f sees each entry
    // with the bucket it hangs in.
    for (uint32_t b = 0; b < table->bucketCount; b++) {
        for (void* e = table->buckets[b]; e != nullptr; e = p32Address(((const uint32_t*)e)[linkWord])) f(b, e);
    }
}

bool hasClinit(ClassRecord* c) {
    MethodTable* t = c->methodTable;
    // A class with no method table has no initialiser; otherwise every method's name is looked up
    // by its key and compared with <clinit>.
    for (uint32_t i = 0; t != nullptr && i < t->length; i++) {
        const char* name = changeKeyToName(t->methods[i].nt.k.nameKey, nullptr);
        if (name != nullptr && strcmp(name, "<clinit>") == 0) return true;
    }
    return false;
}

// Constructing one installs the generated image for the key lookups, string interning and range
// checks below; nothing uninstalls it, so it stays in force after the test.
struct Tables {
    Tables() { useRomImage(&MovaneClassImage); }
};

// Walks all three tables and checks each entry against the key or hash it would be looked up by,
// so a lookup would land in the bucket the entry actually hangs in.
TEST(ClassImage, TablesHoldTheImageEntriesUnderTheirKeys) {
    Tables use;
    struct Case {
        const char* table;
        VmHashTable* t;
        int link;
    };
    const Case cases[] = {
        {"name table", image().nameTable, NAME_TABLE_LINK},
        {"class table", image().classTable, CLASS_TABLE_LINK},
        {"string table", image().stringTable, STRING_TABLE_LINK},
    };
    for (const Case& k : cases) {
        uint32_t count = 0;
        std::set<uint32_t> keys;
        forEachEntry(k.t, k.link, [&](uint32_t bucket, void* e) {
            count++;
            if (k.t == image().nameTable) {
                NameTableEntry* n = (NameTableEntry*)e;
                // Both the stored key and the hash of the bytes must select this bucket, so
                // looking up by key and looking up by text agree; a key seen twice fails the
                // insert into keys.
                EXPECT_EQ(n->key % NAME_TABLE_BUCKETS, bucket) << k.table << ": " << n->bytes;
                EXPECT_EQ(stringHash(n->bytes, n->length) % NAME_TABLE_BUCKETS, bucket) << k.table << ": " << n->bytes;
                EXPECT_TRUE(keys.insert(n->key).second) << k.table << ": key of " << n->bytes << " twice";
            } else if (k.t == image().classTable) {
                ClassRecord* c = (ClassRecord*)e;
                // Keys with bits above the low 13 and a top part below 7 are skipped for the
                // bucket and duplicate checks, but they must still map back to their record; for
                // any other key, e.g. 0x0105, the low 13 bits minus 256 give 5, and 5 modulo
                // CLASS_TABLE_BUCKETS must be the bucket.
                bool arrayKey = c->key > 0x1FFF && (c->key >> 13) < 7;
                if (!arrayKey) {
                    EXPECT_EQ(((c->key & 0x1FFF) - 256) % CLASS_TABLE_BUCKETS, bucket) << k.table << ": " << nameOf(c);
                    EXPECT_TRUE(keys.insert(c->key).second) << k.table << ": key of " << nameOf(c) << " twice";
                }
                EXPECT_EQ(changeKeyToClass(c->key), c) << k.table << ": " << nameOf(c);
                EXPECT_NE(nameOf(c), "java/lang/StringBuilder") << "a compile-only stub is in the image";
                EXPECT_TRUE(within(c, image().classAreaStart, image().classAreaEnd)) << nameOf(c);
            } else {
                StringInstance* s = (StringInstance*)e;
                // All interned strings share one character array, each selecting its text by
                // offset and count, and the records must lie in the table range.
                EXPECT_EQ((const void*)s->value, image().sharedCharArray) << k.table;
                EXPECT_TRUE(isInRomTableRange(s)) << k.table;
                EXPECT_EQ(s->clazz, image().javaLangString) << k.table;
                // The text is built by narrowing each char to a byte, which matches the real
                // characters only below 0x80, so only all-ASCII strings get the hash and interning
                // checks.
                std::string text;
                for (int i = 0; i < s->count; i++) text.push_back((char)s->value->u.sdata[s->offset + i]);
                bool ascii = true;
                for (int i = 0; i < s->count; i++) ascii = ascii && s->value->u.sdata[s->offset + i] < 0x80;
                if (ascii) {
                    EXPECT_EQ(stringHash(text.data(), (int)text.size()) % STRING_TABLE_BUCKETS, bucket) << text;
                    // Interning text that is already in the image must return the image's own
                    // record, not a new string.
                    EXPECT_EQ(internString(text.data(), (int)text.size(), 0), s) << text;
                }
            }
        });
        // Counting the chained entries catches a chain that loses or repeats entries against the
        // table's stored count; an empty table fails too.
        EXPECT_EQ(count, k.t->count) << k.table;
        EXPECT_GT(count, 0u) << k.table;
    }
    // the fixed roots name the classes they stand for
    struct Root {
        ClassRecord* c;
        const char* name;
    };
    const Root roots[] = {
        {image().javaLangObject, "java/lang/Object"}, {image().javaLangClass, "java/lang/Class"},
        {image().javaLangString, "java/lang/String"}, {image().javaLangThread, "java/lang/Thread"},
        {image().javaLangSystem, "java/lang/System"}, {image().javaLangThrowable, "java/lang/Throwable"},
        {image().javaLangError, "java/lang/Error"}};
    for (const Root& r : roots) EXPECT_EQ(nameOf(r.c), r.name);
    // The letters follow the order of primitiveArrayClasses, so index 2 must be named [F and index
    // 6 [I.
    const char letters[] = "ZCFDBSIJ";
    for (int i = 0; i < 8; i++) {
        ArrayClassRecord* a = image().primitiveArrayClasses[i];
        EXPECT_EQ(nameOf(asClass(a)), std::string("[") + letters[i]);
        EXPECT_EQ(a->accessFlags, 0x3411) << letters[i];
    }
    // The custom-code method must belong to java/lang/Class and start with the custom-code opcode.
    ASSERT_NE(image().runCustomCode, nullptr);
    EXPECT_EQ(image().runCustomCode->ofClass, image().javaLangClass);
    EXPECT_EQ(image().runCustomCode->u.code[0], OP_CUSTOM_CODE);
}

// Checks that every class record in the table already holds the state linking would give it:
// status, superclass, method code, static slots and a resolved constant pool.
TEST(ClassImage, ClassRecordsStandReadyLinked) {
    Tables use;
    const cell* staticStart = image().staticArea;
    const cell* staticEnd = (const cell*)((const char*)image().staticArea + image().staticAreaBytes);
    // The first word of staticInitialValues counts the reference statics, which follow the static
    // area's first word; with a count of 3 they occupy words 1 to 3, and referencesEnd points at
    // word 4.
    const cell* referencesEnd = staticStart + 1 + image().staticInitialValues[0];
    int natives = 0, methods = 0;
    forEachEntry(image().classTable, CLASS_TABLE_LINK, [&](uint32_t, void* e) {
        ClassRecord* c = (ClassRecord*)e;
        std::string name = nameOf(c);
        EXPECT_TRUE(c->accessFlags & ACC_ROM_CLASS) << name;
        EXPECT_EQ(c->clazz, image().javaLangClass) << name;
        EXPECT_EQ(c->monitor, 0u) << name;
        // Array classes get only the three checks above.
        if (isArrayClass(c)) return;
        // Classes flagged as needing no initialisation must already be ready; all others stay
        // verified until they are initialised during a run.
        bool ready = (c->accessFlags & ACC_ROM_NON_INIT_CLASS) != 0;
        EXPECT_EQ(c->status, ready ? CLASS_READY : CLASS_VERIFIED) << name;
        // a class whose line of superclasses runs no initialiser needs none
        bool anyClinit = false;
        // For an interface the walk stops after the class itself, so only its own methods count;
        // for a class it climbs superclasses until the null above java/lang/Object.
        for (ClassRecord* k = c; k != nullptr; k = (c->accessFlags & ACC_INTERFACE) ? nullptr : k->superClass)
            anyClinit = anyClinit || hasClinit(k);
        EXPECT_EQ(ready, !anyClinit) << name;
        EXPECT_EQ(c->staticFields, nullptr) << name;
        EXPECT_EQ(c->initThread, nullptr) << name;
        if (c != image().javaLangObject) {
            EXPECT_NE(c->superClass, nullptr) << name;
        }
        if (c->accessFlags & ACC_INTERFACE) {
            EXPECT_EQ(c->superClass, image().javaLangObject) << name;
        }
        MethodTable* mt = c->methodTable;
        for (uint32_t i = 0; mt != nullptr && i < mt->length; i++) {
            MethodRecord* m = &mt->methods[i];
            std::string method = name + "." + changeKeyToName(m->nt.k.nameKey, nullptr);
            methods++;
            EXPECT_EQ(m->ofClass, c) << method;
            if (m->accessFlags & ACC_NATIVE) {
                natives++;
                EXPECT_NE(m->u.native, nullptr) << method;
                // the word holds the function's address: it must be the program's code
                EXPECT_TRUE(isProgramCode((const void*)m->u.native.get())) << method;
                // the interpreter reads the character of exactly this native's calls itself
                EXPECT_EQ((m->accessFlags & ACC_CHAR_AT) != 0, method == "java/lang/String.charAt") << method;
            } else if (m->accessFlags & ACC_ABSTRACT) {
                EXPECT_EQ(m->u.code, nullptr) << method;
            } else {
                // Bytecode methods must be prepared and lie wholly inside the code area, with both
                // their first and last byte in range.
                EXPECT_TRUE(m->accessFlags & ACC_PREPARED) << method;
                EXPECT_TRUE(isInRomCodeRange(m->u.code)) << method;
                EXPECT_TRUE(isInRomCodeRange(m->u.code + m->codeLength - 1)) << method;
                EXPECT_EQ((uintptr_t)m->u.code % 4, 0u) << method << ": switch padding depends on the address";
            }
        }
        FieldTable* ft = c->fieldTable;
        for (uint32_t i = 0; ft != nullptr && i < ft->length; i++) {
            FieldRecord* f = &ft->fields[i];
            std::string field = name + "." + changeKeyToName(f->nameKey, nullptr);
            EXPECT_EQ(f->ofClass, c) << field;
            if (!(f->accessFlags & ACC_STATIC)) continue;
            bool reference = (f->accessFlags & ACC_POINTER) != 0;
            // Reference statics must fall in words 1 up to referencesEnd; other statics must fall
            // after them and before staticEnd, never in the reference part.
            EXPECT_TRUE(within(f->u.staticAddress, staticStart + 1, reference ? referencesEnd : staticEnd)) << field;
            if (!reference) {
                EXPECT_FALSE(within(f->u.staticAddress, staticStart, referencesEnd)) << field;
            }
        }
        // the pool is fully resolved: class, field and method entries carry their records
        ConstantPool* cp = c->constPool;
        uint8_t* tags = cpTags(cp);
        // Entry 0 of the pool holds the entry count rather than a constant, so the walk starts at
        // 1.
        for (uint32_t i = 1; i < cp->entries[0].u; i++) {
            int kind = tags[i] & CP_TAG_MASK;
            std::string entry = name + " constant " + std::to_string(i);
            // The range test relies on the standard class-file tags for field, method and
            // interface-method references being consecutive.
            if (kind == CONSTANT_Class || (kind >= CONSTANT_Fieldref && kind <= CONSTANT_InterfaceMethodref)) {
                EXPECT_TRUE(tags[i] & CP_RESOLVED) << entry;
            }
            if (kind == CONSTANT_Fieldref) {
                EXPECT_TRUE(cp->entries[i].field->ofClass->accessFlags & ACC_ROM_CLASS) << entry;
            }
            if (kind == CONSTANT_Methodref) {
                EXPECT_TRUE(cp->entries[i].method->ofClass->accessFlags & ACC_ROM_CLASS) << entry;
            }
            if (kind == CONSTANT_String) {
                EXPECT_TRUE(isInRomTableRange(cp->entries[i].string)) << entry;
            }
        }
    });
    EXPECT_GT(methods, 0);
    EXPECT_GT(natives, 0);
}

// The loop tells the image's code from loaded code by this test alone: exactly the
// bytes of the code area are in, and nothing is without an image.
TEST(ClassImage, CodeRangeIsExactlyTheCodeArea) {
    const uint8_t* start = (const uint8_t*)image().codeAreaStart;
    const uint8_t* end = (const uint8_t*)image().codeAreaEnd;
    ASSERT_LT(start, end);
    {
        Tables use;
        // Both edges are probed: the first and last byte of the area are inside, and the byte
        // before and the end itself are outside.
        EXPECT_TRUE(isInRomCodeRange(start));
        EXPECT_TRUE(isInRomCodeRange(end - 1));
        EXPECT_FALSE(isInRomCodeRange(start - 1));
        EXPECT_FALSE(isInRomCodeRange(end));
    }
    // With a zeroed image installed, nothing is in range, not even null; the real image is put
    // back so later tests find it installed.
    RomImage none = {};
    useRomImage(&none);
    EXPECT_FALSE(isInRomCodeRange(nullptr));
    EXPECT_FALSE(isInRomCodeRange(start));
    useRomImage(&MovaneClassImage);
}

// Snapshots an area's bytes so the state after a run can be compared whole with the state before
// it.
std::vector<uint8_t> copyOf(const ClassImageArea& a) {
    return std::vector<uint8_t>((const uint8_t*)a.start, (const uint8_t*)a.start + a.bytes);
}

TEST(ClassImage, RunsLeaveTheImageAsGenerated) {
    SysTimerInit();
    std::vector<uint8_t> programs = readFile(KVM_TEST_JAR);
    ASSERT_FALSE(programs.empty());
    KvmRunFiles files = {nullptr, 0, programs.data(), (int32_t)programs.size()};
    // the per-run reset restores what the image was generated with
    ASSERT_EQ(initVmSections(MV_SECTIONS_PER_RUN), 0);
    std::vector<std::vector<uint8_t>> generated;
    for (int32_t i = 0; i < MovaneClassImageAreaCount; i++) generated.push_back(copyOf(MovaneClassImageAreas[i]));
    struct Case {
        const char* program;
        int32_t code;
    };
    // Programs that fail are expected to exit with 127; all the others exit with 0.
    const Case cases[] = {
        {"ImageTest", 0}, {"StringTest", 0},      {"ClassTest", 0},       {"ThreadTest", 0},      {"StaticsTest", 0},
        {"GcTest", 0},    {"ExceptionTest", 127}, {"UnboundNative", 127}, {"StaticFailure", 127},
    };
    for (const Case& k : cases) {
        std::string words[] = {"kvm", "-classpath", "/app.jar", k.program};
        char* argv[4];
        // runKvmOnce takes non-const C strings, so argv points into the strings' own buffers,
        // which outlive the call.
        for (int i = 0; i < 4; i++) argv[i] = &words[i][0];
        std::string trace;
        // Trace is captured only around the run, so the expected-code message carries that run's
        // trace and the capture is off again for the checks.
        TraceSetCapture(capture, &trace);
        int32_t code = runKvmOnce(4, argv, &files);
        TraceSetCapture(nullptr, nullptr);
        EXPECT_EQ(code, k.code) << k.program << "\n" << trace;
        // This trace line is the proof that the run loaded the image's classes rather than loading
        // them from the JAR.
        EXPECT_NE(trace.find("ROMIZE byteCode Size ROM:"), std::string::npos)
            << k.program << ": the run took the image";
        for (int32_t i = 0; i < MovaneClassImageAreaCount; i++) {
            const ClassImageArea& a = MovaneClassImageAreas[i];
            std::vector<uint8_t> now = copyOf(a);
            if (!a.writable) {
                EXPECT_TRUE(now == generated[i]) << k.program << ": read-only area " << a.name << " was written";
            } else if (a.start == image().staticArea) {
                // the statics keep this run's values, but the collector is told there are none
                EXPECT_EQ(image().staticArea[0], 0) << k.program;
            } else if (a.start == image().classAreaStart) {
                // status, initialising thread and lock are back; a class object's identity
                // hash may stay in its monitor word until the next run's reset
                const uint32_t* was = (const uint32_t*)generated[i].data();
                const uint32_t* is = (const uint32_t*)now.data();
                // Any differing word is allowed only if it is some class record's monitor field
                // with its lock-state bits clear; every other change fails. The class table is
                // scanned again for each differing word.
                for (uint32_t w = 0; w < a.bytes / 4; w++) {
                    if (is[w] == was[w]) continue;
                    bool monitorWord = false;
                    forEachEntry(image().classTable, CLASS_TABLE_LINK, [&](uint32_t, void* e) {
                        monitorWord = monitorWord || (const uint32_t*)a.start + w == &((ClassRecord*)e)->monitor;
                    });
                    EXPECT_TRUE(monitorWord && (is[w] & LOCK_STATE_MASK) == 0)
                        << k.program << ": class area word " << w << " is 0x" << std::hex << is[w] << ", generated 0x"
                        << was[w];
                }
            } else {
                EXPECT_TRUE(now == generated[i]) << k.program << ": writable area " << a.name << " differs at the end";
            }
        }
        // After each run's checks the reset runs again, and every writable area except the statics
        // must equal its snapshot, so the next run starts from the generated state.
        ASSERT_EQ(initVmSections(MV_SECTIONS_PER_RUN), 0);
        for (int32_t i = 0; i < MovaneClassImageAreaCount; i++) {
            const ClassImageArea& a = MovaneClassImageAreas[i];
            if (a.writable && a.start != image().staticArea) {
                EXPECT_TRUE(copyOf(a) == generated[i]) << k.program << ": " << a.name << " after the reset";
            }
        }
    }
}

}  // namespace
