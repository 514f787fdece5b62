// Class path over named memory files: its entries, class and resource streams with their
// big-endian readers, the "/app.jar" mark, system classes in application JARs, and the
// ResourceInputStream natives.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "jar_fixture.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"

using namespace jartest;

namespace {

std::vector<uint8_t> jarOfEntries(std::vector<std::pair<std::string, std::string>> entries,
                                  uint16_t method = zipw::DEFLATED) {
    zipw::Archive a;
    for (auto& e : entries) a.add(e.first, e.second, method);
    return a.write();
}

// Registers the files, builds the class path and runs body inside one VM run.
struct ClassPathRun {
    std::map<std::string, std::vector<uint8_t>> files;
    std::string classPath;
    vmasm::RunResult run(const std::function<void()>& body) {
        vmasm::Vm vm;
        vm.cls("java/io/IOException", "java/lang/Exception");
        // The low copies are made in map order before the run, and the registration loop below
        // walks the same unchanged map, so index i pairs each name with its own copy.
        std::vector<LowBlock> low;
        for (auto& f : files) low.emplace_back(f.second);
        // The files are registered before initClassPath because a class path name that is not a
        // registered file is dropped, as the "unregistered name" case expects. The class path is
        // released before the files are unregistered.
        return vm.inside([&] {
            size_t i = 0;
            for (auto& f : files) {
                registerMemoryFile(f.first.c_str(), low[i].data(), nullptr, low[i].size());
                i++;
            }
            initClassPath(classPath.c_str());
            body();
            releaseClassPath();
            for (auto& f : files) unregisterMemoryFile(f.first.c_str(), 0);
        });
    }
};

// ClassPathTable[0] holds the entry count and the entries follow from index 1 as 32-bit references
// decoded with p32Ptr. Each entry prints as name(type char, then "i" if its JarFile has an index),
// so an indexed JAR reads "/app.jar(ji)".
std::string entryNames() {
    std::string names;
    for (int32_t i = 0; i < ClassPathTable[0]; i++) {
        ClassPathEntry* e = p32Ptr<ClassPathEntry>(ClassPathTable[i + 1]);
        JarFile* jar = (JarFile*)e->jar;
        names += std::string(names.empty() ? "" : " ") + e->name + "(" + (char)e->type + (jar->index ? "i" : "") + ")";
    }
    return names;
}

// readStreamByteOrEnd returns a negative value only at the end, so a 0xFF byte is still kept as a
// character.
std::string readAll(ClassFileStream* s) {
    std::string text;
    for (int32_t b; (b = readStreamByteOrEnd(s)) >= 0;) text.push_back((char)b);
    return text;
}

TEST(ClassPath, Entries) {
    std::vector<uint8_t> jar = jarOfEntries({{"a/A.class", "A"}});
    // Two hundred 'x' bytes are not a ZIP archive, so a class path naming this file keeps no entry
    // for it.
    std::vector<uint8_t> notAJar = zipw::bytesOf(std::string(200, 'x'));
    struct Case {
        const char* name;
        std::vector<std::string> registered;
        const char* classPath;
        const char* entries;
    };
    const Case cases[] = {
        {"one JAR", {"/app.jar"}, "/app.jar", "/app.jar(ji)"},
        {"an unregistered name is dropped", {"/app.jar"}, "/tck.jar;/app.jar", "/app.jar(ji)"},
        {"'.' with no such file", {"/app.jar"}, ".", ""},
        {"empty names are dropped", {"/a.jar", "/b.jar"}, "/a.jar;;/b.jar;", "/a.jar(ji) /b.jar(ji)"},
        {"a file that is no JAR", {"/bad.jar", "/app.jar"}, "/bad.jar;/app.jar", "/app.jar(ji)"},
        {"a third JAR gets no index",
         {"/a.jar", "/b.jar", "/c.jar"},
         "/a.jar;/b.jar;/c.jar",
         "/a.jar(ji) /b.jar(ji) /c.jar(j)"},
    };
    for (const Case& c : cases) {
        ClassPathRun run;
        // Only "/bad.jar" gets the non-archive bytes; every other registered name holds the same
        // one-entry JAR.
        for (auto& n : c.registered) run.files[n] = n == "/bad.jar" ? notAJar : jar;
        run.classPath = c.classPath;
        std::string got, lookups;
        vmasm::RunResult r = run.run([&] {
            got = entryNames();
            // The entry is opened twice to check that a second lookup answers the same bytes as
            // the first. With no entries both lookups miss, giving "--" instead of "AA".
            for (int i = 0; i < 2; i++) {
                ClassFileStream* s = openClassPathFile("a/A.class", 1);
                lookups += s ? readAll(s) : "-";
            }
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.trace;
        EXPECT_EQ(got, c.entries) << c.name;
        EXPECT_EQ(lookups, std::string(c.entries).empty() ? "--" : "AA") << c.name;
    }
}

TEST(ClassPath, ClassStreamsAndTheAppJarMark) {
    ClassPathRun run;
    // "shared.txt" exists in both /tck.jar and /app.jar, so the resource case shows which class
    // path entry is searched first.
    run.files["/tck.jar"] = jarOfEntries({{"t/T.class", "tck class"}, {"shared.txt", "from tck"}});
    run.files["/app.jar"] =
        jarOfEntries({{"p/A.class", "app class"}, {"Top.class", "top"}, {"shared.txt", "from app"}});
    // /x.jar is written STORED so that an uncompressed entry is read as well as deflated ones.
    run.files["/x.jar"] = jarOfEntries({{"x/X.class", "third"}}, zipw::STORED);
    run.classPath = "/tck.jar;/app.jar;/x.jar";
    struct Case {
        const char* name;
        const char* className;  // null: a resource
        const char* file;
        const char* text;  // null: not found
        int32_t fromAppJar;
    };
    const Case cases[] = {
        {"class in the first JAR", "t/T", nullptr, "tck class", 0},
        {"class in /app.jar", "p/A", nullptr, "app class", 1},
        {"class without a package", "Top", nullptr, "top", 1},
        {"class in the third JAR", "x/X", nullptr, "third", 0},
        {"the same class again", "p/A", nullptr, "app class", 1},
        {"missing class", "p/Missing", nullptr, nullptr, 0},
        {"resource: the first JAR wins", nullptr, "shared.txt", "from tck", 0},
        {"missing resource", nullptr, "none.txt", nullptr, 0},
    };
    std::vector<std::string> texts;
    std::vector<int32_t> marks;
    vmasm::RunResult r = run.run([&] {
        for (const Case& c : cases) {
            // A class is looked up by its name without ".class" through getRawClass; a resource is
            // looked up by its file name directly.
            ClassFileStream* s = c.className ? openClassStream(getRawClass(c.className)) : openResourceStream(c.file);
            texts.push_back(s ? readAll(s) : "<miss>");
            // loadingFromAppJar is sampled right after each open. The cases expect 1 only when the
            // stream came from /app.jar, and 0 after a miss or a hit in another JAR.
            marks.push_back(loadingFromAppJar);
            // Only a stream that was found is closed; a miss leaves nothing to close.
            if (s) closeClassStream(s);
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.trace;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        EXPECT_EQ(texts[i], cases[i].text ? cases[i].text : "<miss>") << cases[i].name;
        EXPECT_EQ(marks[i], cases[i].fromAppJar) << cases[i].name;
    }
}

TEST(ClassPath, SystemClassesInJars) {
    struct Case {
        const char* name;
        const char* jarName;
        const char* entry;
        bool isClass;
        int exitCode;
    };
    const Case cases[] = {
        {"java/ class in /app.jar", "/app.jar", "java/lang/Evil.class", true, 127},
        {"javax/ class in /app.jar", "/app.jar", "javax/x/Evil.class", true, 127},
        {"com/movane/ class in another JAR", "/tck.jar", "com/movane/X.class", true, 127},
        // data files of the suite's own under those folders read as any other resource
        {"javax/ resource in /app.jar", "/app.jar", "javax/res.txt", false, 0},
        {"java/ resource in /app.jar", "/app.jar", "java/etc/fstab", false, 0},
        {"java/ class in /sys.jar", "/sys.jar", "java/lang/Fine.class", true, 0},
        {"an application class", "/app.jar", "app/Fine.class", true, 0},
    };
    for (const Case& c : cases) {
        ClassPathRun run;
        // Each case runs in its own VM with a single JAR holding a single entry, so exit code 127
        // can come only from opening that entry.
        run.files[c.jarName] = jarOfEntries({{c.entry, "bytes"}});
        run.classPath = c.jarName;
        bool found = false;
        // The second argument tells openClassPathFile whether the entry is a class. Under the same
        // folders, a resource passes while a class entry ends the run.
        vmasm::RunResult r = run.run([&] { found = openClassPathFile(c.entry, c.isClass) != nullptr; });
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.trace;
        // A rejected system class ends the run with exit code 127 and the alert in the trace, so
        // found is not checked for those cases.
        if (c.exitCode == 127) {
            EXPECT_NE(r.trace.find("ALERT: Cannot load system package from Jar"), std::string::npos) << c.name << "\n"
                                                                                                     << r.trace;
        } else {
            EXPECT_TRUE(found) << c.name;
        }
    }
}

// The readers over both kinds of stream: a JAR entry in the heap, and a memory file
// read directly (data or callback), as a directory entry would give.
enum StreamKind { FromJar, FromFileData, FromFileCallback };

// The twelve bytes are chosen so each reader is traced: a 4-byte and a 2-byte big-endian value,
// 0x81 to show a byte is returned unsigned, 0x02 to be skipped, "xyz" for a block read, and a
// final 0xFF that must not be taken for the end marker.
std::vector<uint8_t> streamBytes12() { return {0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x30, 0x81, 0x02, 'x', 'y', 'z', 0xFF}; }

// The read callback gets no context argument, so withStream points this global at the bytes before
// registering the file.
const std::vector<uint8_t>* callbackBytes;
int32_t readCallbackBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    // The count is clamped to what is left after offset: with 12 bytes, offset 10 and count 4 copy
    // 2.
    int32_t n = std::min<int32_t>(count, (int32_t)callbackBytes->size() - offset);
    memcpy(buffer, callbackBytes->data() + offset, (size_t)n);
    return n;
}

// Runs body over a stream of the given kind holding bytes; returns the run.
vmasm::RunResult withStream(StreamKind kind, const std::vector<uint8_t>& bytes,
                            const std::function<void(ClassFileStream*)>& body) {
    // /app.jar is built for every kind so the class path starts the same way. Only FromJar reads
    // S.class from it; the other kinds hand-build a STREAM_FILE stream on the stack over
    // "/S.class".
    ClassPathRun run;
    std::string text(bytes.begin(), bytes.end());
    run.files["/app.jar"] = jarOfEntries({{"S.class", text}});
    run.classPath = "/app.jar";
    callbackBytes = &bytes;
    // low is created outside the run and outlives it, because the registered file points into its
    // buffer until the file is unregistered.
    LowBlock low(bytes);
    return run.run([&] {
        ClassFileStream file;
        ClassFileStream* s;
        if (kind == FromJar) {
            s = openClassPathFile("S.class", 1);
        } else {
            if (kind == FromFileData)
                registerMemoryFile("/S.class", low.data(), nullptr, low.size());
            else
                registerMemoryFile("/S.class", nullptr, readCallbackBytes, (int32_t)bytes.size());
            file.kind = STREAM_FILE;
            file.size = (int32_t)bytes.size();
            file.u.file = openMemoryFile("/S.class", "rb");
            s = &file;
        }
        body(s);
        closeClassStream(s);
        unregisterMemoryFile("/S.class", 0);
    });
}

// The trace runs as follows. Available starts at 12 and drops to 5 after 4+2+1 bytes. Skipping
// 0x02 leaves "xyz", then 0xFF, then -1 at the end. A positioned read at offset 2 gives BA BE 00.
// The next read uses offset -1, and its first byte is 0x30 (offset 5), the byte after that read.
// Offsets 12 and 13 give -1.
TEST(ClassPath, StreamReaders) {
    const char* kinds[] = {"JAR entry", "file data", "file callback"};
    for (int k = 0; k < 3; k++) {
        std::vector<int64_t> got;
        vmasm::RunResult r = withStream((StreamKind)k, streamBytes12(), [&](ClassFileStream* s) {
            got.push_back(streamAvailable(s));
            got.push_back((uint32_t)readStreamU32(s));
            got.push_back(readStreamU16(s));
            got.push_back(readStreamByte(s));
            got.push_back(streamAvailable(s));
            skipStreamBytes(s, 1);
            char three[3];
            got.push_back(readStreamBytes(s, three, 3));
            got.push_back(three[0] == 'x' && three[2] == 'z');
            got.push_back(readStreamByteOrEnd(s));
            got.push_back(readStreamByteOrEnd(s));
            uint8_t at[4] = {};
            got.push_back(readStreamAt(s, at, 2, 3));
            got.push_back(at[0] == 0xBA && at[2] == 0x00);
            got.push_back(readStreamAt(s, at, -1, 4));
            got.push_back(at[0] == 0x30);
            got.push_back(readStreamAt(s, at, 12, 1));
            got.push_back(readStreamAt(s, at, 13, 1));
        });
        ASSERT_EQ(r.exitCode, 0) << kinds[k] << "\n" << r.trace;
        const std::vector<int64_t> expected = {12, 0xCAFEBABE, 0x0030, 0x81, 5, 3, 1, 0xFF, -1, 3, 1, 4, 1, -1, -1};
        EXPECT_EQ(got, expected) << kinds[k];
    }
}

// Each case asks for more than the 12 bytes: one byte after skipping 12, a u16 with one byte left,
// a u32 with three left, 13 bytes, a 13-byte skip, or a negative count.
TEST(ClassPath, ReadingPastTheEnd) {
    struct Case {
        const char* name;
        std::function<void(ClassFileStream*)> read;
    };
    const Case cases[] = {
        {"byte", [](ClassFileStream* s) { skipStreamBytes(s, 12), readStreamByte(s); }},
        {"u16 across the end", [](ClassFileStream* s) { skipStreamBytes(s, 11), readStreamU16(s); }},
        {"u32 across the end", [](ClassFileStream* s) { skipStreamBytes(s, 9), readStreamU32(s); }},
        {"bytes across the end",
         [](ClassFileStream* s) {
             char b[13];
             readStreamBytes(s, b, 13);
         }},
        {"skip past the end", [](ClassFileStream* s) { skipStreamBytes(s, 13); }},
        {"negative count",
         [](ClassFileStream* s) {
             char b[1];
             readStreamBytes(s, b, -1);
         }},
    };
    const char* kinds[] = {"JAR entry", "file data", "file callback"};
    for (int k = 0; k < 3; k++) {
        for (const Case& c : cases) {
            // returned stays false when the read ends the run before the body finishes.
            bool returned = false;
            vmasm::RunResult r = withStream((StreamKind)k, streamBytes12(), [&](ClassFileStream* s) {
                c.read(s);
                returned = true;
            });
            EXPECT_FALSE(returned) << c.name << " (" << kinds[k] << ")";
            // the class-format errors have no class in the library: they end the run
            EXPECT_NE(r.trace.find("java/lang/ClassFormatError: Class file size does not match"), std::string::npos)
                << c.name << " (" << kinds[k] << ")\n"
                << r.trace;
        }
    }
}

// The natives, called as the interpreter calls them: arguments on the operand stack.
TEST(ClassPath, ResourceInputStreamNatives) {
    ClassPathRun run;
    run.files["/app.jar"] = jarOfEntries({{"res/data.bin", "0123456789"}});
    run.classPath = "/app.jar";
    std::vector<std::string> log;
    vmasm::RunResult r = run.run([&] {
        cell stack[16];
        Regs.sp = stack;
        // call resets the stack and pushes the arguments with a pre-increment, so the first
        // argument sits in stack[1]. If the native raised an exception, call answers its class
        // name. If the stack pointer is back at the base, it answers "void"; otherwise it answers
        // the top cell as a number.
        auto call = [&](void (*native)(), std::vector<cell> args) -> std::string {
            Regs.sp = stack;
            for (cell a : args) *++Regs.sp = a;
            OBJECT e = vmasm::raisedBy(native);
            if (e == nullptr) return Regs.sp == stack ? "void" : std::to_string(*Regs.sp);
            char name[64];
            getClassNameBuffer(e->clazz, name, sizeof name);
            return name;
        };
        // The lengths passed, 8 and 12, are the UTF byte lengths of the two names.
        StringInstance* missing = instantiateStringFromUtf("res/none", 8);
        StringInstance* name = instantiateStringFromUtf("res/data.bin", 12);
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_open, {p32Cell(missing)}));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_open, {0}));
        std::string opened = call(Java_com_sun_cldc_io_ResourceInputStream_open, {p32Cell(name)});
        // The stream handle comes back as the decimal text of the returned cell and is parsed back
        // into a cell for the later calls.
        cell stream = (cell)std::stol(opened);
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_size, {stream}));
        // One read consumes '0' (48), so the readBytes call with position -1 continues at "1234".
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_read, {stream}));
        ArrayObject* array = instantiateArray(PrimitiveArrayClasses[T_BYTE], 8);
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_readBytes, {stream, p32Cell(array), 2, -1, 4}));
        log.push_back(std::string((const char*)array->u.bdata + 2, 4));
        // Position 8 with 8 requested returns only the 2 bytes left, "89". The next read at the
        // end returns -1.
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_readBytes, {stream, p32Cell(array), 0, 8, 8}));
        log.push_back(std::string((const char*)array->u.bdata, 2));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_readBytes, {stream, p32Cell(array), 0, -1, 8}));
        // Offset 4 with length 8 does not fit the 8-element array, so nothing is read and -1 is
        // returned.
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_readBytes, {stream, p32Cell(array), 4, 0, 8}));
        // Size reports the bytes left to read, not the total: 10 before any read and 0 at the end.
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_size, {stream}));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_read, {0}));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_size, {0}));
        // Null streams and a null array raise IOException, while close accepts both a real stream
        // and 0 and returns nothing.
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_readBytes, {stream, 0, 0, 0, 1}));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_close, {stream}));
        log.push_back(call(Java_com_sun_cldc_io_ResourceInputStream_close, {0}));
    });
    ASSERT_EQ(r.exitCode, 0) << r.trace;
    const std::vector<std::string> expected = {
        "java/io/IOException",
        "java/io/IOException",  // open: missing, null name
        "10",
        "48",  // size, read '0'
        "4",
        "1234",  // four bytes at the current position
        "2",
        "89",  // at position 8: two are left
        "-1",  // at the end
        "-1",  // a range outside the array reads nothing
        "0",   // size at the end
        "java/io/IOException",
        "java/io/IOException",
        "java/io/IOException",
        "void",
        "void",
    };
    EXPECT_EQ(log, expected);
}

}  // namespace
