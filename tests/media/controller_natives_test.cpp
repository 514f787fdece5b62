// The controllers' natives (user, event, synchronisation), the stream natives and the
// control creators, called as Java calls them, on tables of their own that note every
// call: which slot was reached with which arguments, and what came back to Java.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "media/media_natives.h"
#include "media/mediaregistry.h"
#include "media/players/midi_player.h"
#include "media/players/tone_player.h"
#include "media/players/wave_player.h"
#include "platform/lowmem.h"
#include "support/vmasm.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/gc.h"
#include "vm/core/heap.h"
#include "vm/core/native.h"
#include "vm/core/tables.h"
#include "vm_run_helpers.h"

using namespace vmasm;

namespace {

using mt::insideRun;

// Every fake slot appends "name(args)" here. Each case clears it first and then compares the whole
// list, so an extra or missing call fails the case.
std::vector<std::string> Calls;

// Joins the values with commas: args({4, 5}) gives "4,5", and an empty list gives "".
std::string args(std::initializer_list<int64_t> values) {
    std::string s;
    for (int64_t v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}
void note(const char* slot, std::initializer_list<int64_t> values) {
    Calls.push_back(std::string(slot) + "(" + args(values) + ")");
}

// Texts answered by the fakes: their length says how large the buffer must be.
const std::u16string kLong = u"a text of more than sixty-four characters, so that a second call is made";
// Copies only when the whole text fits, and always returns the full length. A caller that sees a
// length above its capacity knows to call again: 200 characters at capacity 128 copy nothing and
// return 200.
int32_t answerText(const std::u16string& text, uint16_t* buffer, int32_t capacity) {
    if ((int32_t)text.size() <= capacity)
        for (size_t i = 0; i < text.size(); i++) buffer[i] = text[i];
    return (int32_t)text.size();
}

// A 200-character text needs a second call of the growing buffer (first capacity 128).
std::u16string longText() { return std::u16string(200, u'x'); }

// Fillers for table slots that no test here reaches.
int32_t userCount(const MediaUserControlTable*) { return 0; }
int32_t userClass(int32_t, int32_t*, uint16_t*, int32_t) { return 0; }
// The int-array slots note the values they were handed too.
void noteValues(const char* slot, int32_t a, int32_t b, int32_t c, const int32_t* values, int32_t count) {
    // The three ints come first, then the element count, then every element:
    // getParam(4,5,6,3,10,20,30) records a three-element array.
    std::string s = std::string(slot) + "(" + args({a, b, c, count});
    for (int32_t i = 0; i < count; i++) s += "," + std::to_string(values[i]);
    Calls.push_back(s + ")");
}
// Returns the count it was handed, so the native's result shows how many elements arrived.
int32_t userSetParam(int32_t a, int32_t b, int32_t c, int32_t* values, int32_t count) {
    noteValues("setParam", a, b, c, values, count);
    return count;
}
// Writes 99 into element 1 when there are at least two elements. The tests then check that this
// change reaches the Java array.
int32_t userGetParam(int32_t a, int32_t b, int32_t c, int32_t* values, int32_t count) {
    noteValues("getParam", a, b, c, values, count);
    if (count > 1) values[1] = 99;
    return 0;
}
// Records the count and the first character, or 0 for an empty text; for "cap" the 'c' shows as
// 99.
int32_t userSetString(int32_t a, int32_t b, int32_t c, uint16_t* text, int32_t count) {
    note("setString", {a, b, c, count, count ? text[0] : 0});
    return 5;
}
// Always answers the 200-character text, so the first call at capacity 128 is too small and forces
// a second call.
int32_t userGetString(int32_t a, int32_t b, int32_t c, uint16_t* buffer, int32_t capacity) {
    note("getString", {a, b, c, capacity});
    return answerText(longText(), buffer, capacity);
}

// "bad" fits in the first buffer, so only one call is made.
int32_t eventCause(int32_t a, int32_t b, uint16_t* buffer, int32_t capacity) {
    note("getErrorCause", {a, b, capacity});
    return answerText(u"bad", buffer, capacity);
}
// Returns -1 and writes nothing; the test expects the native to push null for this.
int32_t eventUserType(int32_t a, int32_t b, uint16_t*, int32_t capacity) {
    note("getUserType", {a, b, capacity});
    return -1;
}
int32_t eventParamType(int32_t a, int32_t b, const void*) {
    note("getUserParamType", {a, b});
    return 3;
}
int32_t eventParamInt(int32_t a, int32_t b, const void*) {
    note("getUserParamInt", {a, b});
    return -7;
}
int32_t eventParamString(int32_t a, int32_t b, uint16_t* buffer, int32_t capacity) {
    note("getUserParamString", {a, b, capacity});
    return answerText(longText(), buffer, capacity);
}

int32_t syncUseClock(int32_t id, int32_t x, int32_t y) {
    note("useClockOf", {id, x, y});
    return 0;
}
// Id 13 is refused with -1 and leaves both outputs unwritten. Otherwise high is 1 and low is
// 0x80000002. Only if the low word is taken unsigned does the long come out as 0x180000002.
int32_t syncGetClock(int32_t id, int32_t* high, int32_t* low) {
    note("getClock", {id});
    if (id == 13) return -1;
    *high = 1;
    *low = (int32_t)0x80000002u;
    return 0;
}

// The layouts the stream natives read: a stream type and entry 0 of a handler's list.
typedef int32_t (*StreamProtocolFn)(const uint16_t** text, const void* table);
// These slots are read in declaration order from the word Java holds, so their order in StreamType
// and StreamCheck is the layout the natives depend on.
typedef int32_t (*StreamCreateFn)(const uint16_t* chars, int32_t count, const void* table);
typedef int32_t (*StreamIdFn)(int32_t id, const void* table);
typedef int32_t (*StreamTextFn)(int32_t id, uint16_t* buffer, int32_t capacity);
struct StreamType {
    P32Fn<StreamProtocolFn> getProtocolName;
    P32Fn<StreamCreateFn> create;
    P32Fn<StreamIdFn> connect;
    P32Fn<StreamTextFn> getPermission;
    P32Fn<StreamTextFn> getMIMEType;
    P32Fn<StreamIdFn> destroy;
};
typedef int32_t (*StreamCheckOpenFn)(int32_t a, int32_t b, const void* entry);
typedef int32_t (*StreamCheckCloseFn)(int32_t a, const void* entry);
typedef int32_t (*StreamSetFn)(int32_t a, int32_t b, int32_t c);
// The entry at index 0 of a handler's stream control list, which the open, close and set natives
// reach through the handler.
struct StreamCheck {
    P32Fn<StreamCheckOpenFn> checkOpen;
    P32Fn<StreamCheckCloseFn> checkClose;
    P32Fn<StreamSetFn> set;
};

const char16_t kProtocol[] = u"capture";
// Hands back a pointer to its own characters rather than filling a buffer; 7 is the length of
// "capture".
int32_t streamProtocol(const uint16_t** text, const void*) {
    *text = (const uint16_t*)kProtocol;
    return 7;
}
// Records the count and the first character of the locator, and returns 41 as the new stream's id.
int32_t streamCreate(const uint16_t* chars, int32_t count, const void*) {
    note("create", {count, chars[0]});
    return 41;
}
int32_t streamConnect(int32_t id, const void*) {
    note("connect", {id});
    return 0;
}
// 100 characters exceed the first capacity of 64, so the native must call again with exactly 100.
int32_t streamPermission(int32_t id, uint16_t* buffer, int32_t capacity) {
    note("getPermission", {id, capacity});
    return answerText(std::u16string(100, u'p'), buffer, capacity);
}
// Length 0 with nothing written; the test expects an empty string, not null.
int32_t streamMime(int32_t id, uint16_t*, int32_t capacity) {
    note("getMIMEType", {id, capacity});
    return 0;
}
int32_t streamDestroy(int32_t id, const void*) {
    note("destroy", {id});
    return 0;
}
int32_t checkOpen(int32_t a, int32_t b, const void*) {
    note("checkOpen", {a, b});
    return 77;
}
int32_t checkClose(int32_t a, const void*) {
    note("checkClose", {a});
    return 0;
}
int32_t streamSet(int32_t a, int32_t b, int32_t c) {
    note("set", {a, b, c});
    return 0;
}

// Globals of the program: their addresses fit the words Java keeps.
MediaUserControlTable User;
MediaEventControlTable Events;
// Placed in Extra's sync kind slot, so the sync natives find useClockOf and getClock through the
// handler's extra controls.
struct SyncTable {
    P32Fn<int32_t (*)(int32_t, int32_t, int32_t)> useClockOf;
    P32Fn<MediaTimeOutFn> getClock;
} Sync;
StreamType Stream;
StreamCheck Check;
MediaStreamControlList StreamList;
MediaExtraControlArray Extra;
MediaHandler Handler, Bare;

// Rebuilds every table on each test so no test depends on another's order. Handler reaches all the
// fakes; Bare has only a type code and null for every control.
void fillTables() {
    User = {userCount, userClass, userSetParam, userGetParam, userSetString, userGetString};
    Events = {eventCause, eventUserType, eventParamType, eventParamInt, eventParamString};
    Sync = {syncUseClock, syncGetClock};
    Stream = {streamProtocol, streamCreate, streamConnect, streamPermission, streamMime, streamDestroy};
    Check = {checkOpen, checkClose, streamSet};
    StreamList = {};
    StreamList.entries[0] = &Check;
    Extra = {};
    // Only the sync kind of the extra array is filled; every other kind stays null.
    Extra.kinds[MEDIA_EXTRA_SYNC] = &Sync;
    Handler = {};
    Handler.typeCode = 0x7777;
    Handler.userControl = &User;
    Handler.eventControl = &Events;
    Handler.streamControl = &StreamList;
    Handler.extraControl = &Extra;
    Bare = {};
    Bare.typeCode = 0x7778;
}

// Java holds table and handler addresses as 32-bit ints, so tests hand these words to the natives
// as plain int arguments.
int32_t word(const void* p) { return (int32_t)p32Word(p); }

// A native called on an operand stack of its own; what it left there.
struct Call {
    enum { WORDS = 16 };
    cell* stack;
    cell* saved;
    // Swaps Regs.sp to a zeroed stack of its own. arg and object pre-increment, so stack[0] is
    // never written and the first argument lands in stack[1]. The destructor puts the caller's
    // stack pointer back.
    Call() : stack((cell*)lowCalloc(WORDS, sizeof(cell))), saved(Regs.sp) { Regs.sp = stack; }
    ~Call() {
        Regs.sp = saved;
        lowFree(stack);
    }
    // Copying is deleted so that exactly one object restores Regs.sp and frees the stack.
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    Call& arg(int32_t v) {
        *++Regs.sp = v;
        return *this;
    }
    Call& object(const void* o) {
        *++Regs.sp = p32Cell(o);
        return *this;
    }
    Call& run(void (*fn)()) {
        fn();
        return *this;
    }
    // Counts the cells left above stack[0] after the native ran. A native that pops its arguments
    // and pushes one int leaves 1; a long leaves 2.
    int32_t words() const { return (int32_t)(Regs.sp - stack); }
    // Answers -999 unless exactly one word was left, so a native that pushed nothing, or too much,
    // fails its comparison.
    int32_t i() const { return words() == 1 ? stack[1] : -999; }
    // Reads the two cells as one 64-bit value, but answers -999 unless exactly two words were
    // left.
    int64_t l() const {
        int64_t v;
        memcpy(&v, stack + 1, 8);
        return words() == 2 ? v : -999;
    }
    // Tells apart a native that pushed nothing from one that pushed a null reference, and
    // otherwise copies the string's characters.
    std::u16string s() const {
        if (words() != 1) return u"(nothing pushed)";
        StringInstance* str = (StringInstance*)p32Address((uint32_t)stack[1]);
        if (str == nullptr) return u"(null)";
        return std::u16string((const char16_t*)getStringCharsPointer(str), getStringLength(str));
    }
};

TEST(ControllerNatives, IntNativesReachTheirSlots) {
    fillTables();
    struct Case {
        const char* name;
        std::function<int64_t()> call;
        int64_t result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"user table of a handler",
         [] {
             // Answers the user table's address as a word. The Bare handler and a handler word of
             // 0 both answer 0.
             return Call().arg(word(&Handler)).run(Java_com_movane_media_core_MediaUserController_nativeGetFuncID).i();
         },
         word(&User),
         {}},
        {"user table of a handler without one",
         [] { return Call().arg(word(&Bare)).run(Java_com_movane_media_core_MediaUserController_nativeGetFuncID).i(); },
         0,
         {}},
        {"user table of no handler",
         [] { return Call().arg(0).run(Java_com_movane_media_core_MediaUserController_nativeGetFuncID).i(); },
         0,
         {}},
        {"event table",
         [] {
             return Call().arg(word(&Handler)).run(Java_com_movane_media_core_MediaEventController_nativeGetFuncID).i();
         },
         word(&Events),
         {}},
        {"event parameter type",
         [] {
             return Call()
                 .arg(word(&Events))
                 .arg(4)
                 .arg(5)
                 .run(Java_com_movane_media_core_MediaEventController_nativeGetUserParamType)
                 .i();
         },
         3,
         {"getUserParamType(4,5)"}},
        {"event parameter int",
         [] {
             return Call()
                 .arg(word(&Events))
                 .arg(6)
                 .arg(-2)
                 .run(Java_com_movane_media_core_MediaEventController_nativeGetUserParamInt)
                 .i();
         },
         -7,
         {"getUserParamInt(6,-2)"}},
        {"event parameter of no table",
         [] {
             // A table word of 0 answers -1 without reaching any slot.
             return Call()
                 .arg(0)
                 .arg(6)
                 .arg(-2)
                 .run(Java_com_movane_media_core_MediaEventController_nativeGetUserParamInt)
                 .i();
         },
         -1,
         {}},
        {"sync table: kind 6",
         [] {
             // The table is found through Extra.kinds at MEDIA_EXTRA_SYNC; Bare has no extra array
             // and answers 0.
             return Call().arg(word(&Handler)).run(Java_com_movane_media_core_MediaSyncController_nativeGetFuncID).i();
         },
         word(&Sync),
         {}},
        {"sync table of a handler without extras",
         [] { return Call().arg(word(&Bare)).run(Java_com_movane_media_core_MediaSyncController_nativeGetFuncID).i(); },
         0,
         {}},
        {"use the clock of",
         [] {
             return Call()
                 .arg(word(&Sync))
                 .arg(3)
                 .arg(8)
                 .arg(9)
                 .run(Java_com_movane_media_core_MediaSyncController_nativeUseClockOf)
                 .i();
         },
         0,
         {"useClockOf(3,8,9)"}},
        {"use the own clock",
         [] {
             // The own clock reaches the same useClockOf slot, with 0 for its two further
             // arguments.
             return Call()
                 .arg(word(&Sync))
                 .arg(7)
                 .run(Java_com_movane_media_core_MediaSyncController_nativeUseOwnClock)
                 .i();
         },
         0,
         {"useClockOf(7,0,0)"}},
        {"own clock of no table",
         [] { return Call().arg(0).arg(7).run(Java_com_movane_media_core_MediaSyncController_nativeUseOwnClock).i(); },
         -1,
         {}},
        {"the clock: high and low words",
         [] {
             // High word 1 shifted left by 32, plus low word 0x80000002 taken unsigned, gives
             // 0x180000002.
             return Call()
                 .arg(word(&Sync))
                 .arg(12)
                 .run(Java_com_movane_media_core_MediaSyncController_nativeGetClock)
                 .l();
         },
         (int64_t)0x180000002LL,
         {"getClock(12)"}},
        {"the clock refused",
         [] {
             // A refusal from the slot comes back to Java as the long -1.
             return Call()
                 .arg(word(&Sync))
                 .arg(13)
                 .run(Java_com_movane_media_core_MediaSyncController_nativeGetClock)
                 .l();
         },
         -1,
         {"getClock(13)"}},
        {"the clock of no table",
         [] { return Call().arg(0).arg(12).run(Java_com_movane_media_core_MediaSyncController_nativeGetClock).l(); },
         -1,
         {}},
        {"stream connect",
         [] { return Call().arg(word(&Stream)).arg(41).run(Java_com_movane_media_core_MediaStream_nativeConnect).i(); },
         0,
         {"connect(41)"}},
        {"stream destroy",
         [] { return Call().arg(word(&Stream)).arg(41).run(Java_com_movane_media_core_MediaStream_nativeDestroy).i(); },
         0,
         {"destroy(41)"}},
        {"stream of no table",
         [] { return Call().arg(0).arg(41).run(Java_com_movane_media_core_MediaStream_nativeConnect).i(); },
         -1,
         {}},
        {"check open",
         [] {
             return Call()
                 .arg(word(&Handler))
                 .arg(5)
                 .arg(6)
                 .run(Java_com_movane_media_core_MediaStream_nativeCheckOpen)
                 .i();
         },
         77,
         {"checkOpen(5,6)"}},
        {"check open of a = 0",
         [] {
             // An a of 0 answers 0 without calling checkOpen.
             return Call()
                 .arg(word(&Handler))
                 .arg(0)
                 .arg(6)
                 .run(Java_com_movane_media_core_MediaStream_nativeCheckOpen)
                 .i();
         },
         0,
         {}},
        {"check open without a list",
         [] {
             // Without a stream list checkOpen answers 0, while checkClose without one answers -1
             // (below).
             return Call()
                 .arg(word(&Bare))
                 .arg(5)
                 .arg(6)
                 .run(Java_com_movane_media_core_MediaStream_nativeCheckOpen)
                 .i();
         },
         0,
         {}},
        {"check close",
         [] {
             return Call().arg(word(&Handler)).arg(5).run(Java_com_movane_media_core_MediaStream_nativeCheckClose).i();
         },
         0,
         {"checkClose(5)"}},
        {"check close without a list",
         [] { return Call().arg(word(&Bare)).arg(5).run(Java_com_movane_media_core_MediaStream_nativeCheckClose).i(); },
         -1,
         {}},
        {"can stream",
         [] {
             // Answers 1 when the handler has a stream control list and 0 when it has none.
             return Call().arg(word(&Handler)).run(Java_com_movane_media_core_MediaStreamControl_nativeCanStream).i();
         },
         1,
         {}},
        {"cannot stream",
         [] { return Call().arg(word(&Bare)).run(Java_com_movane_media_core_MediaStreamControl_nativeCanStream).i(); },
         0,
         {}},
        {"stream set",
         [] {
             return Call()
                 .arg(word(&Handler))
                 .arg(1)
                 .arg(2)
                 .arg(3)
                 .run(Java_com_movane_media_core_MediaStreamControl_nativeSet)
                 .i();
         },
         0,
         {"set(1,2,3)"}},
        {"stream set with b = 0",
         [] {
             // A b of 0 answers -1 and never reaches the set slot.
             return Call()
                 .arg(word(&Handler))
                 .arg(1)
                 .arg(0)
                 .arg(3)
                 .run(Java_com_movane_media_core_MediaStreamControl_nativeSet)
                 .i();
         },
         -1,
         {}},
    };
    for (const Case& c : cases) {
        Calls.clear();
        EXPECT_EQ(c.result, c.call()) << c.name;
        EXPECT_EQ(c.calls, Calls) << c.name;
    }
}

TEST(ControllerNatives, TextsArraysAndCreators) {
    fillTables();
    // The cases that make Java strings and arrays run inside insideRun.
    insideRun([] {
        struct Case {
            const char* name;
            std::function<std::u16string()> call;
            std::u16string result;
            std::vector<std::string> calls;
        };
        const Case cases[] = {
            {"user string: a second call of exactly the length",
             [] {
                 // The first call uses capacity 128. The fake answers 200, so the native calls
                 // again with exactly 200.
                 return Call()
                     .arg(word(&User))
                     .arg(1)
                     .arg(2)
                     .arg(3)
                     .run(Java_com_movane_media_core_MediaUserController_nativeGetString)
                     .s();
             },
             longText(),
             {"getString(1,2,3,128)", "getString(1,2,3,200)"}},
            {"user string of no table",
             [] {
                 // With no table the native pushes null rather than an empty string.
                 return Call()
                     .arg(0)
                     .arg(1)
                     .arg(2)
                     .arg(3)
                     .run(Java_com_movane_media_core_MediaUserController_nativeGetString)
                     .s();
             },
             u"(null)",
             {}},
            {"error cause",
             [] {
                 return Call()
                     .arg(word(&Events))
                     .arg(8)
                     .arg(9)
                     .run(Java_com_movane_media_core_MediaEventController_nativeGetErrorCause)
                     .s();
             },
             u"bad",
             {"getErrorCause(8,9,128)"}},
            {"user type: none",
             [] {
                 return Call()
                     .arg(word(&Events))
                     .arg(8)
                     .arg(9)
                     .run(Java_com_movane_media_core_MediaEventController_nativeGetUserType)
                     .s();
             },
             u"(null)",
             {"getUserType(8,9,128)"}},
            {"parameter string",
             [] {
                 return Call()
                     .arg(word(&Events))
                     .arg(1)
                     .arg(1)
                     .run(Java_com_movane_media_core_MediaEventController_nativeGetUserParamString)
                     .s();
             },
             longText(),
             {"getUserParamString(1,1,128)", "getUserParamString(1,1,200)"}},
            {"permission: 64 first, then exactly 100",
             [] {
                 // Permission and MIME type start at capacity 64, where the user and event strings
                 // start at 128.
                 return Call()
                     .arg(word(&Stream))
                     .arg(41)
                     .run(Java_com_movane_media_core_MediaStream_nativeGetPermission)
                     .s();
             },
             std::u16string(100, u'p'),
             {"getPermission(41,64)", "getPermission(41,100)"}},
            {"MIME type of length 0 is empty",
             [] {
                 return Call()
                     .arg(word(&Stream))
                     .arg(41)
                     .run(Java_com_movane_media_core_MediaStream_nativeGetMIMEType)
                     .s();
             },
             u"",
             {"getMIMEType(41,64)"}},
            {"protocol name",
             [] {
                 // No buffer is involved: the text comes from the pointer and length the slot
                 // hands back.
                 return Call()
                     .arg(word(&Stream))
                     .run(Java_com_movane_media_core_MediaStreamType_nativeGetProtocolName)
                     .s();
             },
             u"capture",
             {}},
        };
        for (const Case& c : cases) {
            Calls.clear();
            EXPECT_TRUE(c.result == c.call()) << c.name;
            EXPECT_EQ(c.calls, Calls) << c.name;
        }

        // int arrays: an empty one is still handed on; every element comes back
        Calls.clear();
        // An empty array is still handed on, with count 0, and the result 0 is that count.
        ArrayObject* none = tryNewIntArray(0);
        ASSERT_NE(nullptr, none);
        EXPECT_EQ(0, Call()
                         .arg(word(&User))
                         .arg(1)
                         .arg(2)
                         .arg(3)
                         .object(none)
                         .run(Java_com_movane_media_core_MediaUserController_nativeSetParam)
                         .i());
        const int32_t three[] = {10, 20, 30};
        ArrayObject* values = tryNewIntArray(three, 3);
        ASSERT_NE(nullptr, values);
        EXPECT_EQ(0, Call()
                         .arg(word(&User))
                         .arg(4)
                         .arg(5)
                         .arg(6)
                         .object(values)
                         .run(Java_com_movane_media_core_MediaUserController_nativeGetParam)
                         .i());
        EXPECT_EQ((std::vector<std::string>{"setParam(1,2,3,0)", "getParam(4,5,6,3,10,20,30)"}), Calls);
        EXPECT_EQ(10, getIntArrayElement(values, 0));
        // The 99 the fake wrote is now in the Java array, so the native copies answers back into
        // it.
        EXPECT_EQ(99, getIntArrayElement(values, 1)) << "the element the table changed";
        EXPECT_EQ(30, getIntArrayElement(values, 2));

        // a string handed to the tables
        Calls.clear();
        const uint16_t locator[] = {'c', 'a', 'p'};
        StringInstance* text = (StringInstance*)tryInstantiateStringFromUnicode(locator, 3);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(5, Call()
                         .arg(word(&User))
                         .arg(1)
                         .arg(2)
                         .arg(3)
                         .object(text)
                         .run(Java_com_movane_media_core_MediaUserController_nativeSetString)
                         .i());
        // The create slot receives the length 3 and the first character, and its id 41 is returned
        // to Java.
        EXPECT_EQ(41,
                  Call().arg(word(&Stream)).object(text).run(Java_com_movane_media_core_MediaStream_nativeCreate).i());
        // With no table, 0 is answered and nothing is recorded.
        EXPECT_EQ(0, Call().arg(0).object(text).run(Java_com_movane_media_core_MediaStream_nativeCreate).i())
            << "no table";
        EXPECT_EQ((std::vector<std::string>{"setString(1,2,3,3,99)", "create(3,99)"}), Calls);

        // the control creators, newest first
        EXPECT_EQ(0, Call().run(Java_com_movane_media_AbstractHandler_nativeGetControlCreatorsCount).i());
        // Static, so the creators outlive this lambda once registered. 24 and 18 are the lengths
        // of the names beside them.
        static MediaControlCreator first = {nullptr, "com.example.FirstControl", 24};
        static MediaControlCreator second = {nullptr, "com.example.Second", 18};
        registerControlCreator(&first);
        registerControlCreator(&second);
        EXPECT_EQ(2, Call().run(Java_com_movane_media_AbstractHandler_nativeGetControlCreatorsCount).i());
        ClassRecord* stringClass = getRawClass("java/lang/String");
        ASSERT_NE(nullptr, stringClass);
        // The native fills this two-element String array and pushes nothing back, which is why
        // words() is 0.
        ArrayObject* names = instantiateArray(getObjectArrayClass(stringClass), 2);
        ASSERT_NE(nullptr, names);
        EXPECT_EQ(0, Call().object(names).run(Java_com_movane_media_AbstractHandler_nativeGetControlCreators).words());
        // Newest first: the creator registered last comes out at index 0.
        const char16_t* expected[] = {u"com.example.Second", u"com.example.FirstControl"};
        for (int i = 0; i < 2; i++) {
            StringInstance* s = (StringInstance*)getObjectArrayElement(names, i);
            ASSERT_NE(nullptr, s) << i;
            EXPECT_TRUE(std::u16string(expected[i]) ==
                        std::u16string((const char16_t*)getStringCharsPointer(s), getStringLength(s)))
                << i;
        }
    });
    // In a new run the count is 0 again, so registrations do not carry over from one run to the
    // next.
    insideRun([] {
        EXPECT_EQ(0, Call().run(Java_com_movane_media_AbstractHandler_nativeGetControlCreatorsCount).i())
            << "a new run starts with no creators";
    });
}

// The exception class a native raised on a stack of its own, "" when it raised none.
// No object with a destructor lives here: the raise leaves through longjmp.
__attribute__((noinline)) std::string raisedBy(void (*native)(), const cell* words, int32_t count) {
    cell* stack = (cell*)lowCalloc(16, sizeof(cell));
    cell* saved = Regs.sp;
    Regs.sp = stack;
    for (int32_t i = 0; i < count; i++) *++Regs.sp = words[i];
    // Static and cleared on each call, so an empty result means the native raised nothing.
    static char raised[MESSAGE_BUFFER_SIZE];
    raised[0] = 0;
    VM_TRY
    native();
    VM_CATCH(e)
    getClassNameBuffer(e->clazz, raised, sizeof raised);
    VM_END_TRY
    Regs.sp = saved;
    lowFree(stack);
    return raised;
}

// With a compaction before every allocation, the block an int-array native takes moves the
// array down over a dead one below it: the table must still get the array's values and
// its answers must land in the array where it now lies. A string whose characters cannot
// be pinned any more raises instead of answering over a pending exception.
TEST(ControllerNatives, ArraysAndPinsUnderCompaction) {
    fillTables();
    insideRun([] {
        struct Case {
            const char* name;
            void (*native)();
            std::vector<std::string> calls;
            std::vector<int32_t> after;
        };
        const Case cases[] = {
            {"set",
             Java_com_movane_media_core_MediaUserController_nativeSetParam,
             {"setParam(1,2,3,3,10,20,30)"},
             {10, 20, 30}},
            {"get",
             Java_com_movane_media_core_MediaUserController_nativeGetParam,
             {"getParam(4,5,6,3,10,20,30)"},
             {10, 99, 30}},
        };
        for (const Case& c : cases) {
            // laid out without a collection, whatever stress mode the run has
            int32_t saved = CollectOnEveryAllocation;
            CollectOnEveryAllocation = 0;
            const int32_t three[] = {10, 20, 30};
            // Allocated first so that it lies below values. Nothing references it, so a compaction
            // reclaims it and slides values down over it.
            ArrayObject* dead = tryNewIntArray(200);
            ArrayObject* values = tryNewIntArray(three, 3);
            CollectOnEveryAllocation = saved;
            ASSERT_TRUE(dead != nullptr && values != nullptr) << c.name;
            ASSERT_LT((void*)dead, (void*)values) << c.name << ": the dead array must lie below";
            // Rooting the local lets the collector update values when the array moves. Restoring
            // TemporaryRootsLength afterwards drops the root again.
            int32_t savedRoots = TemporaryRootsLength;
            makeTemporaryRoot(&values);
            ArrayObject* before = values;
            // Set only for the native call and restored right after it, so the layout above and
            // the checks below run without the stress setting.
            CollectOnEveryAllocation = 2;
            Calls.clear();
            // The set and get cases reuse the arguments of the earlier test, so the expected
            // records match it.
            bool get = c.native == Java_com_movane_media_core_MediaUserController_nativeGetParam;
            int32_t answer = Call()
                                 .arg(word(&User))
                                 .arg(get ? 4 : 1)
                                 .arg(get ? 5 : 2)
                                 .arg(get ? 6 : 3)
                                 .object(values)
                                 .run(c.native)
                                 .i();
            CollectOnEveryAllocation = saved;
            // values now holds the moved address, because it was rooted.
            EXPECT_NE(before, values) << c.name << ": the compaction did not move the array";
            // Set answers the element count 3 and get answers 0, as the fakes return.
            EXPECT_EQ(get ? 0 : 3, answer) << c.name;
            EXPECT_EQ(c.calls, Calls) << c.name;
            std::vector<int32_t> now;
            for (int32_t i = 0; i < getArrayLength(values); i++) now.push_back(getIntArrayElement(values, i));
            EXPECT_EQ(c.after, now) << c.name;
            TemporaryRootsLength = savedRoots;
        }

        // a string whose characters hold every pin there is
        const uint16_t chars[] = {'p', 'i', 'n'};
        StringInstance* text = tryInstantiateStringFromUnicode(chars, 3);
        ASSERT_NE(nullptr, text);
        // Takes PIN_COUNT_MAX pins, so the native cannot pin the characters again. It must raise
        // OutOfMemoryError, and the slot is never called, which leaves Calls empty.
        for (int i = 0; i < PIN_COUNT_MAX; i++) lockObjectMemory(text->value);
        Calls.clear();
        // Pushed in the order Java passes them: the table word, the three ints, then the string
        // reference.
        const cell words[] = {(cell)word(&User), 1, 2, 3, p32Cell(text)};
        EXPECT_EQ("java/lang/OutOfMemoryError",
                  raisedBy(Java_com_movane_media_core_MediaUserController_nativeSetString, words, 5));
        EXPECT_TRUE(Calls.empty());
        // Releases exactly the pins taken above.
        for (int i = 0; i < PIN_COUNT_MAX; i++) unlockObjectMemory(text->value);
    });
}

// The players of this system fill no synchronisation control; the MIDI player has no
// user, event or stream tables either.
TEST(ControllerNatives, TheSystemsHandlersOffer) {
    struct Case {
        const char* name;
        const MediaHandler* handler;
        bool user, events, stream;
    } cases[] = {
        {"tone", toneCtrl_getHandler(), true, true, true},
        {"MIDI", midiCtrl_getHandler(), false, false, false},
        {"WAVE", waveCtrl_getHandler(), true, true, false},
    };
    // For each handler of the system, the sync table is always 0, while the user, event and stream
    // answers must match the flags in its row.
    for (const Case& c : cases) {
        EXPECT_EQ(0,
                  Call().arg(word(c.handler)).run(Java_com_movane_media_core_MediaSyncController_nativeGetFuncID).i())
            << c.name;
        EXPECT_EQ(
            c.user,
            Call().arg(word(c.handler)).run(Java_com_movane_media_core_MediaUserController_nativeGetFuncID).i() != 0)
            << c.name;
        EXPECT_EQ(
            c.events,
            Call().arg(word(c.handler)).run(Java_com_movane_media_core_MediaEventController_nativeGetFuncID).i() != 0)
            << c.name;
        EXPECT_EQ(
            c.stream,
            Call().arg(word(c.handler)).run(Java_com_movane_media_core_MediaStreamControl_nativeCanStream).i() != 0)
            << c.name;
    }
}

}  // namespace
