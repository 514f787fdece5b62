// The prompt's message native: its buffer is sized from its argument and the store is
// told that size, so a long suite name comes back whole; a store that answers more than
// the buffer holds is held to the buffer.
#include <gtest/gtest.h>

#include <string>

#include "nativecall.h"
#include "natives/lib/permission_natives.h"
#include "support/vmasm.h"
#include "vm/core/native.h"

using namespace vmasm;

namespace {

std::u16string units(cell string) {
    if (string == 0) return u"(null)";
    StringInstance* s = p32Ptr<StringInstance>(string);
    return std::u16string((const char16_t*)getStringCharsPointer(s), (size_t)getStringLength(s));
}

// The store double: the message is the argument's second piece (the suite's name) and a
// fixed tail, at most bufferUnits - 1 units; overstate adds to the length it answers.
int32_t GivenUnits, Overstate;
const std::u16string Tail = u" is trying to use network.";
int32_t message(int32_t, const uint16_t* args, int32_t argLength, uint16_t* buffer, int32_t bufferUnits) {
    GivenUnits = bufferUnits;
    std::u16string a((const char16_t*)args, (size_t)argLength);
    size_t start = a.find(u'\0');
    std::u16string name = start == std::u16string::npos ? a : a.substr(start + 1, a.find(u'\0', start + 1) - start - 1);
    std::u16string text = name + Tail;
    size_t n = std::min(text.size(), (size_t)bufferUnits - 1);
    text.copy((char16_t*)buffer, n);
    buffer[n] = 0;
    return (int32_t)n + Overstate;
}

TEST(PermissionMessage, SizedFromItsArgument) {
    struct Case {
        const char* what;
        size_t nameLength;
        int32_t overstate;
        size_t resultLength;  // of the message the native answers
    } cases[] = {
        {"a short suite name", 4, 0, 4 + Tail.size()},
        {"a suite name of 1,000 characters", 1000, 0, 1000 + Tail.size()},
        {"a store answering more than the buffer holds", 10, 100000, 10 + 2 + 256 - 1},
    };
    for (const Case& c : cases) {
        PermissionPortingHooks saved = PermissionPorting;
        PermissionPorting.MkMidp20PermissionGetMessage = message;
        GivenUnits = 0;
        Overstate = c.overstate;
        std::u16string name(c.nameLength, u'n');
        std::u16string arg = std::u16string(1, u'\0') + name + std::u16string(1, u'\0');
        Vm vm;
        RunResult r = vm.inside([&] {
            StringInstance* s = tryInstantiateStringFromUnicode((const uint16_t*)arg.data(), (int32_t)arg.size());
            ASSERT_NE(s, nullptr) << c.what;
            cell result =
                NativeCall().arg((cell)7).arg(s).call(Java_com_movane_security_DefaultPermission_nativeGetMessage);
            std::u16string text = units(result);
            EXPECT_EQ(text.size(), c.resultLength) << c.what;
            if (c.overstate == 0) {
                EXPECT_TRUE(text == name + Tail) << c.what;
            }
            EXPECT_EQ(GivenUnits, (int32_t)arg.size() + 256) << c.what;
        });
        PermissionPorting = saved;
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.trace;
    }
}

}  // namespace
