// movane-imagegen: a library it cannot load gives a clear error and no image; the
// library itself gives the same source on every run.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/classfile_builder.h"
#include "support/zipwriter.h"

namespace fs = std::filesystem;

namespace {

// The exit code and everything the generator printed are kept together, so each failing
// expectation can show the tool's own words.
struct Generated {
    int status;
    std::string output;  // standard output and error
};

// Runs the generator through the shell with both paths in double quotes, so a path with spaces
// stays one argument. The 2>&1 sends standard error into the same pipe, so error messages land in
// output too. The pipe is read in 4096-byte chunks until fread returns 0. A run that did not end
// by exiting gets status -1, so it can match neither the 0 nor the 1 the tests expect.
Generated generateImage(const std::string& jar, const std::string& out) {
    std::string command = std::string("\"") + IMAGEGEN + "\" \"" + jar + "\" \"" + out + "\" 2>&1";
    Generated g;
    FILE* p = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) g.output.append(buffer, n);
    int st = pclose(p);
    g.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return g;
}

// Removes whatever an earlier run left in this test's folder and creates it again, so an old file
// can neither satisfy nor spoil a check for an output's existence.
std::string dirFor(const std::string& name) {
    std::string dir = std::string(TEST_TMP) + "/imagegen/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeJarFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream(path, std::ios::binary).write((const char*)data.data(), (std::streamsize)data.size());
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// tests' empty and find checks then meet.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ImageGenerator, RefusesWhatItCannotLoad) {
    std::string dir = dirFor("refused");
    // text.jar is plain text, not a zip. broken.jar is a real archive whose Object.class starts
    // with the class-file magic number and then stops short.
    writeJarFile(dir + "/text.jar", zipw::bytesOf("not an archive at all"));
    zipw::Archive broken;
    broken.add("java/lang/Object.class", std::string("\xCA\xFE\xBA\xBE truncated"));
    writeJarFile(dir + "/broken.jar", broken.write());
    struct Case {
        const char* name;
        std::string jar;
        const char* message;
    };
    const Case cases[] = {
        {"a missing file", dir + "/missing.jar", "cannot read the class library"},
        {"a file that is no archive", dir + "/text.jar", "cannot read the class library"},
        {"an archive without the system classes", SAMPLES_JAR, "java/lang/NoClassDefFoundError: java/lang/Object"},
        {"a broken system class", dir + "/broken.jar", "java/lang/ClassFormatError"},
    };
    // Each case must end with exit code 1, print its message, and leave no image at the output
    // path. The path is the same for every case, in a folder dirFor emptied.
    for (const Case& k : cases) {
        std::string out = dir + "/image.cpp";
        Generated g = generateImage(k.jar, out);
        EXPECT_EQ(g.status, 1) << k.name << "\n" << g.output;
        EXPECT_NE(g.output.find(k.message), std::string::npos) << k.name << "\n" << g.output;
        EXPECT_FALSE(fs::exists(out)) << k.name;
    }
}

TEST(ImageGenerator, WritesTheSameImageEveryTime) {
    std::string dir = dirFor("same");
    // Both runs read the same library into different files, and the comparison below is byte for
    // byte, so anything that varies between runs would show.
    Generated first = generateImage(LIBRARY_JAR, dir + "/first.cpp");
    Generated second = generateImage(LIBRARY_JAR, dir + "/second.cpp");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(first.output.find("Class image: "), std::string::npos) << first.output;
    std::string a = readText(dir + "/first.cpp");
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == readText(dir + "/second.cpp")) << "two runs of the generator differ";
    EXPECT_NE(a.find("const RomImage MovaneClassImage"), std::string::npos);
    // nothing but the generated data: no address of the generating process is left
    EXPECT_EQ(first.output.find("outside the image"), std::string::npos) << first.output;
    EXPECT_EQ(first.output.find("has no name"), std::string::npos) << first.output;
}

// Every word is 32 bits: addresses are the assembler's symbol+offset, which the linker
// resolves; a native is named by the symbol of its C++ function; no C++ expression
// turns an address into a word.
TEST(ImageGenerator, WritesAddressesAsLinkerSymbols) {
    std::string dir = dirFor("symbols");
    Generated g = generateImage(LIBRARY_JAR, dir + "/image.cpp");
    ASSERT_EQ(g.status, 0) << g.output;
    std::string source = readText(dir + "/image.cpp");
    // None of these three texts may appear anywhere in the generated source.
    EXPECT_EQ(source.find("uintptr_t"), std::string::npos) << "an address cast to a word in C++";
    EXPECT_EQ(source.find(".8byte"), std::string::npos) << "a word wider than 32 bits";
    EXPECT_EQ(source.find(".quad"), std::string::npos) << "a word wider than 32 bits";
    struct Case {
        const char* what;
        std::string text;
    };
    // Worked: the name has 30 characters, so the text searched for is
    // _Z30Java_java_lang_Object_hashCodev, the Itanium C++ ABI name of a function with that name
    // taking no arguments.
    const std::string hashCode = "Java_java_lang_Object_hashCode";
    const Case cases[] = {
        {"a bound native as its mangled function symbol", "_Z" + std::to_string(hashCode.size()) + hashCode + "v"},
        {"a class record pointing into the class area", ", movaneImageClasses+"},
        {"a method's code in the code area", ", movaneImageCode+"},
        {"the class area in the per-run data section",
         ".pushsection vmdata,\"aw\",@progbits\n\t.balign 16\n\t.globl movaneImageClasses\n"},
        {"the static area in the per-run zeroed section",
         ".pushsection vmbss,\"aw\",@progbits\n\t.balign 16\n\t.globl movaneImageStatics\n"},
        {"the method records read-only", ".pushsection .rodata\n\t.balign 16\n\t.globl movaneImageRecords\n"},
        {"the roots in C++ from the areas' symbols", "(ClassRecord*)((const char*)movaneImageClasses + "},
    };
    for (const Case& c : cases) EXPECT_NE(source.find(c.text), std::string::npos) << c.what << ": " << c.text;
    // no address of the generating process: every word is a number or a symbol
    size_t at = 0;
    int lines = 0;
    // For each .4byte directive the 8 characters of tab and ".4byte " are skipped and the rest is
    // cut at every ", ". A word passes if it is "0", a 0x number with at least one digit, or
    // starts with movaneImage or _Z. Symbol-plus-offset words pass by their prefix. Example:
    // "0x10, movaneImageCode+8" gives the words 0x10 and movaneImageCode+8.
    while ((at = source.find("\t.4byte ", at)) != std::string::npos) {
        size_t end = source.find('\n', at);
        std::string line = source.substr(at + 8, end - at - 8);
        size_t from = 0;
        while (from <= line.size()) {
            size_t comma = line.find(", ", from);
            std::string word = line.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            bool number = word.size() > 2 && word.compare(0, 2, "0x") == 0;
            bool symbol = word.compare(0, 11, "movaneImage") == 0 || word.compare(0, 2, "_Z") == 0;
            ASSERT_TRUE(word == "0" || number || symbol) << "word '" << word << "' in: " << line;
            // The last word of a line has no comma after it, so the line ends here.
            if (comma == std::string::npos) break;
            from = comma + 2;
        }
        lines++;
        at = end;
    }
    // More than 1000 directive lines shows the scan really met the image's data. With no such
    // lines the word checks above would pass without testing anything.
    EXPECT_GT(lines, 1000);
}

TEST(ImageGenerator, ReportsAnOutputItCannotWrite) {
    std::string dir = dirFor("unwritable");
    // dirFor made only the test's folder, so no/such/folder does not exist. Writing there must
    // fail with exit code 1 and a "cannot write" message.
    Generated g = generateImage(LIBRARY_JAR, dir + "/no/such/folder/image.cpp");
    EXPECT_EQ(g.status, 1) << g.output;
    EXPECT_NE(g.output.find("cannot write"), std::string::npos) << g.output;
}

// A library class whose reference names a method that does not exist: the entry stays
// unresolved, so its pool goes with the writable data, where a run may still resolve it.
TEST(ImageGenerator, KeepsAPoolWithAnUnresolvableEntryWritable) {
    std::string dir = dirFor("dangling");
    zipw::Archive library;
    // Builds a jar from every .class file under LIBRARY_CLDC. Each entry is named by its path
    // relative to that folder, with forward slashes.
    for (const auto& entry : fs::recursive_directory_iterator(LIBRARY_CLDC)) {
        if (entry.path().extension() != ".class") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        library.add(fs::relative(entry.path(), LIBRARY_CLDC).generic_string(), bytes);
    }
    // Dangling's one method has access flags 0x0009 (public static). Its code is invokestatic
    // (0xB8) with the pool index of Object.missing()V in high and low bytes, then return (0xB1).
    // Object has no such method, so that reference cannot be resolved.
    testsupport::ClassBuilder dangling("Dangling", "java/lang/Object", 48);
    uint16_t missing = dangling.methodRef("java/lang/Object", "missing", "()V");
    dangling.method(0x0009, "call", "()V", 0, 0, {0xB8, testsupport::hi(missing), testsupport::lo(missing), 0xB1});
    library.add("Dangling.class", dangling.bytes());
    writeJarFile(dir + "/library.jar", library.write());
    Generated g = generateImage(dir + "/library.jar", dir + "/image.cpp");
    ASSERT_EQ(g.status, 0) << g.output;
    // Tag 10 is the class-file tag of a method reference, the kind of entry methodRef added.
    EXPECT_NE(g.output.find("Dangling: constant " + std::to_string(missing) + " (tag 10) stays unresolved"),
              std::string::npos)
        << g.output;
    EXPECT_NE(g.output.find("1 pools keep unresolved entries (1 entries)"), std::string::npos) << g.output;
    std::string source = readText(dir + "/image.cpp");
    size_t pools = source.find("\nmovaneImageWritablePools:\n");
    ASSERT_NE(pools, std::string::npos);
    // The nearest ".pushsection " before the pool label opens the section the label sits in.
    // Comparing its first 20 characters checks that the section is vmdata.
    size_t section = source.rfind(".pushsection ", pools);
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(source.compare(section, 20, ".pushsection vmdata,"), 0) << "the writable pools lie in the per-run data";
    // the area is its words and one zero word behind them
    EXPECT_EQ(source.find(".size movaneImageWritablePools, 4\n"), std::string::npos)
        << "the writable pool area is empty";
}

}  // namespace
