// Native bindings of the library classes.
#include "natives/lib/bindings.h"

#include <string.h>

#include "natives/lib/class_natives.h"
#include "natives/lib/connection_natives.h"
#include "natives/lib/console_natives.h"
#include "natives/lib/dialog_natives.h"
#include "natives/lib/i18n_natives.h"
#include "natives/lib/midlet_natives.h"
#include "natives/lib/numeric_natives.h"
#include "natives/lib/object_natives.h"
#include "natives/lib/permission_natives.h"
#include "natives/lib/push_natives.h"
#include "natives/lib/rms_natives.h"
#include "natives/lib/runtime_natives.h"
#include "natives/lib/string_natives.h"
#include "natives/lib/sysprops_natives.h"
#include "natives/lib/system_natives.h"
#include "natives/lib/thread_natives.h"
#include "natives/lib/timezone.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/frames.h"
#include "vm/core/hooks.h"
#include "vm/core/interp.h"
#include "vm/core/tables.h"
#include "vm/loader/classpath.h"
#include "vm/loader/hooks.h"
#include "vm/services/vmstate.h"
#include "vm/trace/tracelog.h"

// Builds one method binding from four values: the method name, its type descriptor, the C
// function, and that function's name as text. The fourth comes from #fn, so NATIVE("gc", "()V",
// Java_java_lang_Runtime_gc) yields {"gc", "()V", Java_java_lang_Runtime_gc,
// "Java_java_lang_Runtime_gc"}. The text always matches the pointer because both come from the
// same token.
#define NATIVE(name, descriptor, fn) \
    { name, descriptor, fn, #fn }
// Pairs a class name with its method table and the table's entry count. The count is computed at
// compile time from sizeof, so it follows the table as entries are added or removed. This works
// only on a real array in scope: a pointer would give the pointer size divided by the entry size.
// For example, ObjectNatives has five entries, so its count is 5.
#define CLASS(name, table) \
    { name, table, (int32_t)(sizeof table / sizeof table[0]) }

// Each table below is searched by findNativeBinding using both the method name and the descriptor.
// A method is found only when both strings match exactly. The descriptors use the JVM type
// notation: "(J)V" takes a long and returns nothing.
static const NativeMethodBinding ObjectNatives[] = {
    NATIVE("getClass", "()Ljava/lang/Class;", Java_java_lang_Object_getClass),
    NATIVE("hashCode", "()I", Java_java_lang_Object_hashCode),
    NATIVE("notify", "()V", Java_java_lang_Object_notify),
    NATIVE("notifyAll", "()V", Java_java_lang_Object_notifyAll),
    NATIVE("wait0", "(J)V", Java_java_lang_Object_wait0),
};

// Bindings for Class. Any method of Class not listed here makes lookupDynamicNative return
// unboundNative, because Class itself is present in NativeClassBindings.
static const NativeMethodBinding ClassNatives[] = {
    NATIVE("isInterface", "()Z", Java_java_lang_Class_isInterface),
    NATIVE("isArray", "()Z", Java_java_lang_Class_isArray),
    NATIVE("forName", "(Ljava/lang/String;)Ljava/lang/Class;", Java_java_lang_Class_forName),
    NATIVE("newInstance", "()Ljava/lang/Object;", Java_java_lang_Class_newInstance),
    NATIVE("getName", "()Ljava/lang/String;", Java_java_lang_Class_getName),
    NATIVE("isInstance", "(Ljava/lang/Object;)Z", Java_java_lang_Class_isInstance),
    NATIVE("isAssignableFrom", "(Ljava/lang/Class;)Z", Java_java_lang_Class_isAssignableFrom),
};

// arraycopy's descriptor lists five arguments: two Object references, each followed by an int, and
// a final int. The bound function receives them in that order.
static const NativeMethodBinding SystemNatives[] = {
    NATIVE("identityHashCode", "(Ljava/lang/Object;)I", Java_java_lang_System_identityHashCode),
    NATIVE("arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V", Java_java_lang_System_arraycopy),
    NATIVE("currentTimeMillis", "()J", Java_java_lang_System_currentTimeMillis),
    NATIVE("getProperty0", "(Ljava/lang/String;)Ljava/lang/String;", Java_java_lang_System_getProperty0),
};

// The Thread natives include the primitives behind start, sleep, priority and interrupt. sleep0,
// setPriority0 and interrupt0 are matched under those exact names, not the names of their public
// wrappers.
static const NativeMethodBinding ThreadNatives[] = {
    NATIVE("activeCount", "()I", Java_java_lang_Thread_activeCount),
    NATIVE("currentThread", "()Ljava/lang/Thread;", Java_java_lang_Thread_currentThread),
    NATIVE("yield", "()V", Java_java_lang_Thread_yield),
    NATIVE("sleep0", "(J)V", Java_java_lang_Thread_sleep0),
    NATIVE("nativeStart", "()V", Java_java_lang_Thread_nativeStart),
    NATIVE("isAlive", "()Z", Java_java_lang_Thread_isAlive),
    NATIVE("setPriority0", "(I)V", Java_java_lang_Thread_setPriority0),
    NATIVE("interrupt0", "()V", Java_java_lang_Thread_interrupt0),
};

// exitInternal takes the exit status as an int. freeMemory and totalMemory return longs ("()J").
static const NativeMethodBinding RuntimeNatives[] = {
    NATIVE("exitInternal", "(I)V", Java_java_lang_Runtime_exitInternal),
    NATIVE("freeMemory", "()J", Java_java_lang_Runtime_freeMemory),
    NATIVE("totalMemory", "()J", Java_java_lang_Runtime_totalMemory),
    NATIVE("gc", "()V", Java_java_lang_Runtime_gc),
};

// printStackTrace0 takes an Object rather than a Throwable, so its descriptor must stay
// "(Ljava/lang/Object;)V" for the lookup to match.
static const NativeMethodBinding ThrowableNatives[] = {
    NATIVE("printStackTrace0", "(Ljava/lang/Object;)V", Java_java_lang_Throwable_printStackTrace0),
    NATIVE("nativeSysLogPrint", "([B)V", Java_java_lang_Throwable_nativeSysLogPrint),
    NATIVE("nativeIsSysLog", "()Z", Java_java_lang_Throwable_nativeIsSysLog),
};

// A single native is bound for WeakReference. findNativeBinding finds nothing else under this
// class, so any other native method of the class resolves to unboundNative.
static const NativeMethodBinding WeakReferenceNatives[] = {
    NATIVE("initializeWeakReference", "()V", Java_java_lang_ref_WeakReference_initializeWeakReference),
};

// Converts between a float and its raw int bits in both directions, as a matched pair.
static const NativeMethodBinding FloatNatives[] = {
    NATIVE("floatToIntBits", "(F)I", Java_java_lang_Float_floatToIntBits),
    NATIVE("intBitsToFloat", "(I)F", Java_java_lang_Float_intBitsToFloat),
};

// The double counterparts of the Float pair, using long ("J") for the raw bits.
static const NativeMethodBinding DoubleNatives[] = {
    NATIVE("doubleToLongBits", "(D)J", Java_java_lang_Double_doubleToLongBits),
    NATIVE("longBitsToDouble", "(J)D", Java_java_lang_Double_longBitsToDouble),
};

// Six double-to-double functions, two per source line. The sqrt function here is also installed as
// CoreHooks.squareRootNative by installLibraryNatives, so the core can reach it directly.
static const NativeMethodBinding MathNatives[] = {
    NATIVE("ceil", "(D)D", Java_java_lang_Math_ceil), NATIVE("floor", "(D)D", Java_java_lang_Math_floor),
    NATIVE("sqrt", "(D)D", Java_java_lang_Math_sqrt), NATIVE("sin", "(D)D", Java_java_lang_Math_sin),
    NATIVE("cos", "(D)D", Java_java_lang_Math_cos),   NATIVE("tan", "(D)D", Java_java_lang_Math_tan),
};

// nextInt appears twice, and only the descriptor tells the two apart. "()I" maps to
// Java_java_util_Random_nextInt__ and "(I)I" maps to Java_java_util_Random_nextInt__I. The C names
// follow the JNI rule of appending the mangled argument list to overloaded names.
static const NativeMethodBinding RandomNatives[] = {
    NATIVE("nativeInit", "()V", Java_java_util_Random_nativeInit),
    NATIVE("setSeed", "(J)V", Java_java_util_Random_setSeed),
    NATIVE("next", "(I)I", Java_java_util_Random_next),
    NATIVE("nextInt", "()I", Java_java_util_Random_nextInt__),
    NATIVE("nextInt", "(I)I", Java_java_util_Random_nextInt__I),
    NATIVE("nextLong", "()J", Java_java_util_Random_nextLong),
};

// Only the two-argument toString (a long and a radix int) is bound. Any other native toString in
// Long resolves to unboundNative.
static const NativeMethodBinding LongNatives[] = {
    NATIVE("toString", "(JI)Ljava/lang/String;", Java_java_lang_Long_toString),
};

// indexOf has two overloads, "(I)I" and "(II)I", each with its own function. charAt is also
// installed as CoreHooks.charAtNative, so a change to its function affects both paths.
static const NativeMethodBinding StringNatives[] = {
    NATIVE("charAt", "(I)C", Java_java_lang_String_charAt),
    NATIVE("indexOf", "(I)I", Java_java_lang_String_indexOf__I),
    NATIVE("indexOf", "(II)I", Java_java_lang_String_indexOf__II),
    NATIVE("lastIndexOfChar", "(II)I", Java_java_lang_String_lastIndexOfChar),
    NATIVE("indexOfString", "(Ljava/lang/String;I)I", Java_java_lang_String_indexOfString),
    NATIVE("equals", "(Ljava/lang/Object;)Z", Java_java_lang_String_equals),
    NATIVE("hashCode", "()I", Java_java_lang_String_hashCode),
    NATIVE("startsWith", "(Ljava/lang/String;I)Z", Java_java_lang_String_startsWith),
    NATIVE("compareTo", "(Ljava/lang/String;)I", Java_java_lang_String_compareTo),
    NATIVE("regionMatches", "(ZILjava/lang/String;II)Z", Java_java_lang_String_regionMatches),
    NATIVE("toLowerCase", "()Ljava/lang/String;", Java_java_lang_String_toLowerCase),
    NATIVE("toUpperCase", "()Ljava/lang/String;", Java_java_lang_String_toUpperCase),
    NATIVE("replace", "(CC)Ljava/lang/String;", Java_java_lang_String_replace),
    NATIVE("trim", "()Ljava/lang/String;", Java_java_lang_String_trim),
    NATIVE("newString", "(Ljava/lang/StringBuffer;)V", Java_java_lang_String_newString),
    NATIVE("intern", "()Ljava/lang/String;", Java_java_lang_String_intern),
};

// append has five overloads and insert has three, told apart only by descriptor. Their C names
// carry JNI overload mangling: _2 stands for ';' and _3 for '['. So "([C)" becomes ___3C and
// "(Ljava/lang/String;)" becomes __Ljava_lang_String_2.
static const NativeMethodBinding StringBufferNatives[] = {
    NATIVE("append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;",
           Java_java_lang_StringBuffer_append__Ljava_lang_String_2),
    NATIVE("append", "(I)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_append__I),
    NATIVE("append", "([C)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_append___3C),
    NATIVE("append", "([CII)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_append___3CII),
    NATIVE("append", "(C)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_append__C),
    NATIVE("toString", "()Ljava/lang/String;", Java_java_lang_StringBuffer_toString),
    NATIVE("ensureCapacity", "(I)V", Java_java_lang_StringBuffer_ensureCapacity),
    NATIVE("charAt", "(I)C", Java_java_lang_StringBuffer_charAt),
    NATIVE("setLength", "(I)V", Java_java_lang_StringBuffer_setLength),
    NATIVE("getChars", "(II[CI)V", Java_java_lang_StringBuffer_getChars),
    NATIVE("setCharAt", "(IC)V", Java_java_lang_StringBuffer_setCharAt),
    NATIVE("delete", "(II)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_delete),
    NATIVE("deleteCharAt", "(I)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_deleteCharAt),
    NATIVE("insert", "(ILjava/lang/String;)Ljava/lang/StringBuffer;",
           Java_java_lang_StringBuffer_insert__ILjava_lang_String_2),
    NATIVE("insert", "(I[C)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_insert__I_3C),
    NATIVE("insert", "(IC)Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_insert__IC),
    NATIVE("reverse", "()Ljava/lang/StringBuffer;", Java_java_lang_StringBuffer_reverse),
};

// Three write overloads: one int, a whole byte array, or a byte array with offset and length. Each
// maps to a separately mangled function.
static const NativeMethodBinding ConsoleOutputStreamNatives[] = {
    NATIVE("write", "(I)V", Java_com_sun_cldc_io_ConsoleOutputStream_write__I),
    NATIVE("write", "([B)V", Java_com_sun_cldc_io_ConsoleOutputStream_write___3B),
    NATIVE("write", "([BII)V", Java_com_sun_cldc_io_ConsoleOutputStream_write___3BII),
    NATIVE("flush", "()V", Java_com_sun_cldc_io_ConsoleOutputStream_flush),
};

// open returns an Object. close, read, readBytes and size each take an Object as their first
// argument, so a stream is identified by that object rather than by the Java instance.
static const NativeMethodBinding ResourceInputStreamNatives[] = {
    NATIVE("open", "(Ljava/lang/String;)Ljava/lang/Object;", Java_com_sun_cldc_io_ResourceInputStream_open),
    NATIVE("close", "(Ljava/lang/Object;)V", Java_com_sun_cldc_io_ResourceInputStream_close),
    NATIVE("read", "(Ljava/lang/Object;)I", Java_com_sun_cldc_io_ResourceInputStream_read),
    NATIVE("readBytes", "(Ljava/lang/Object;[BIII)I", Java_com_sun_cldc_io_ResourceInputStream_readBytes),
    NATIVE("size", "(Ljava/lang/Object;)I", Java_com_sun_cldc_io_ResourceInputStream_size),
};

// Four natives that switch thread changes off and on and read or set a dispatch priority held as
// an int.
static const NativeMethodBinding PriorityScheduleNatives[] = {
    NATIVE("disableSwitchThread", "()V", Java_com_movane_micro_thread_PrioritySchedule_disableSwitchThread),
    NATIVE("enableSwitchThread", "()V", Java_com_movane_micro_thread_PrioritySchedule_enableSwitchThread),
    NATIVE("setDispatchPriority", "(I)V", Java_com_movane_micro_thread_PrioritySchedule_setDispatchPriority),
    NATIVE("getDispatchPriority", "()I", Java_com_movane_micro_thread_PrioritySchedule_getDispatchPriority),
};

// The converter classes share two signatures.
#define READER_NATIVES(cls)                                                                 \
    NATIVE("convert", "([BII[CII[I[B)I", Java_com_movane_util_i18n_##cls##_Reader_convert), \
        NATIVE("sizeOf", "([BII)I", Java_com_movane_util_i18n_##cls##_Reader_sizeOf)
// The writer pair mirrors the reader pair in the opposite direction: chars in ("[CII") and bytes
// out ("[BII"). It has no trailing byte-array argument. Both macros paste their argument into the
// C function name with ##.
#define WRITER_NATIVES(cls)                                                               \
    NATIVE("convert", "([CII[BII[I)I", Java_com_movane_util_i18n_##cls##_Writer_convert), \
        NATIVE("sizeOf", "([CII)I", Java_com_movane_util_i18n_##cls##_Writer_sizeOf)
// Each line below expands to two entries, convert then sizeOf. The token given, here SJIS, must
// match both the pasted C function name and the class name in the matching CLASS line. For
// example, READER_NATIVES(UTF8) binds to the UTF8_Reader convert and sizeOf functions.
static const NativeMethodBinding SjisReaderNatives[] = {READER_NATIVES(SJIS)};
// Writer side of the SJIS pair. It is listed under its own class name in NativeClassBindings.
static const NativeMethodBinding SjisWriterNatives[] = {WRITER_NATIVES(SJIS)};
// UTF8 reader. Same shape as the SJIS reader, with a different pasted token.
static const NativeMethodBinding Utf8ReaderNatives[] = {READER_NATIVES(UTF8)};
// UTF8 writer.
static const NativeMethodBinding Utf8WriterNatives[] = {WRITER_NATIVES(UTF8)};
// The token is ISO8859_1, not Latin1. The variable name is local to this file, but the token must
// match the C function and class names.
static const NativeMethodBinding Latin1ReaderNatives[] = {READER_NATIVES(ISO8859_1)};
// ISO8859_1 writer. The two macros are undefined right after, so they cannot be reused further
// down.
static const NativeMethodBinding Latin1WriterNatives[] = {WRITER_NATIVES(ISO8859_1)};
#undef READER_NATIVES
#undef WRITER_NATIVES

// Screen sizes, color and event capabilities come back as ints or booleans. Vendor, profile and VM
// details come back as Strings. nativeGetProfileVersion takes an int argument, which the other
// getters do not.
static const NativeMethodBinding SystemPropertiesNatives[] = {
    NATIVE("initializeFieldIndex", "()V", Java_com_movane_util_SystemProperties_initializeFieldIndex),
    NATIVE("nativeGetVirtualWidth", "()I", Java_com_movane_util_SystemProperties_nativeGetVirtualWidth),
    NATIVE("nativeGetVirtualHeight", "()I", Java_com_movane_util_SystemProperties_nativeGetVirtualHeight),
    NATIVE("nativeGetFullScreenWidth", "()I", Java_com_movane_util_SystemProperties_nativeGetFullScreenWidth),
    NATIVE("nativeGetFullScreenHeight", "()I", Java_com_movane_util_SystemProperties_nativeGetFullScreenHeight),
    NATIVE("nativeIsColor", "()Z", Java_com_movane_util_SystemProperties_nativeIsColor),
    NATIVE("nativeNumColors", "()I", Java_com_movane_util_SystemProperties_nativeNumColors),
    NATIVE("hasRepeatEvents", "()Z", Java_com_movane_util_SystemProperties_hasRepeatEvents),
    NATIVE("hasPointerEvents", "()Z", Java_com_movane_util_SystemProperties_hasPointerEvents),
    NATIVE("hasPointerMotionEvents", "()Z", Java_com_movane_util_SystemProperties_hasPointerMotionEvents),
    NATIVE("nativeGetSoftkeyCount", "()I", Java_com_movane_util_SystemProperties_nativeGetSoftkeyCount),
    NATIVE("nativeGetVendorName", "()Ljava/lang/String;", Java_com_movane_util_SystemProperties_nativeGetVendorName),
    NATIVE("nativeGetVendorVersion", "()Ljava/lang/String;",
           Java_com_movane_util_SystemProperties_nativeGetVendorVersion),
    NATIVE("nativeGetProfileType", "()I", Java_com_movane_util_SystemProperties_nativeGetProfileType),
    NATIVE("nativeGetProfileVersion", "(I)Ljava/lang/String;",
           Java_com_movane_util_SystemProperties_nativeGetProfileVersion),
    NATIVE("nativeGetStartupType", "()I", Java_com_movane_util_SystemProperties_nativeGetStartupType),
    NATIVE("nativeGetVMVersion", "()Ljava/lang/String;", Java_com_movane_util_SystemProperties_nativeGetVMVersion),
    NATIVE("nativeGetVMInformation", "()Ljava/lang/String;",
           Java_com_movane_util_SystemProperties_nativeGetVMInformation),
    NATIVE("nativeGetVMDetail", "()Ljava/lang/String;", Java_com_movane_util_SystemProperties_nativeGetVMDetail),
};

// One native that maps an option name String to a value String.
static const NativeMethodBinding SystemOptionNatives[] = {
    NATIVE("nativeGetOption", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_com_movane_micro_SystemOption_nativeGetOption),
};

// print and println each take a single String.
static const NativeMethodBinding SystemLogNatives[] = {
    NATIVE("print", "(Ljava/lang/String;)V", Java_com_movane_util_SystemLog_print),
    NATIVE("println", "(Ljava/lang/String;)V", Java_com_movane_util_SystemLog_println),
};

// One native, a static-style String-to-String call, as the descriptor shows.
static const NativeMethodBinding CaseNatives[] = {
    NATIVE("toLower", "(Ljava/lang/String;)Ljava/lang/String;", Java_com_movane_util_Case_toLower),
};

// native_getIndex maps a String to an int. native_getID and native_setFields take an int.
// getDefaultTimeZone returns a String. The names mix native_ and plain prefixes, and each must be
// spelled exactly as in the Java class.
static const NativeMethodBinding TimeZoneImplNatives[] = {
    NATIVE("native_getCount", "()I", Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getCount),
    NATIVE("native_getIndex", "(Ljava/lang/String;)I", Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getIndex),
    NATIVE("native_getID", "(I)Ljava/lang/String;", Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_getID),
    NATIVE("native_setFields", "(I)V", Java_com_sun_cldc_util_j2me_TimeZoneImpl_native_setFields),
    NATIVE("getDefaultTimeZone", "()Ljava/lang/String;", Java_com_sun_cldc_util_j2me_TimeZoneImpl_getDefaultTimeZone),
};

// The MIDlet natives cover life-cycle notifications, exit, application properties and platform
// requests. nativeNotifyAppSuspended takes two booleans ("(ZZ)V"), while the other notify calls
// take one.
static const NativeMethodBinding MIDletNatives[] = {
    NATIVE("initialize", "()V", Java_javax_microedition_midlet_MIDlet_initialize),
    NATIVE("notifyResumeEvent", "(Z)V", Java_javax_microedition_midlet_MIDlet_notifyResumeEvent),
    NATIVE("nativeSystemExit", "(I)V", Java_javax_microedition_midlet_MIDlet_nativeSystemExit),
    NATIVE("nativeNoteExitStatus", "(I)V", Java_javax_microedition_midlet_MIDlet_nativeNoteExitStatus),
    NATIVE("nativeNoteStartFailure", "(Ljava/lang/String;)V",
           Java_javax_microedition_midlet_MIDlet_nativeNoteStartFailure),
    NATIVE("nativeGetAppProperty", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_javax_microedition_midlet_MIDlet_nativeGetAppProperty),
    NATIVE("nativeNotifyAppStopped", "(Z)V", Java_javax_microedition_midlet_MIDlet_nativeNotifyAppStopped),
    NATIVE("nativeNotifyAppSuspended", "(ZZ)V", Java_javax_microedition_midlet_MIDlet_nativeNotifyAppSuspended),
    NATIVE("nativeNotifyAppResumed", "(Z)V", Java_javax_microedition_midlet_MIDlet_nativeNotifyAppResumed),
    NATIVE("nativePlatformRequest", "(Ljava/lang/String;)I",
           Java_javax_microedition_midlet_MIDlet_nativePlatformRequest),
    NATIVE("nativeStateCallbackToApp", "(IZ)V", Java_javax_microedition_midlet_MIDlet_nativeStateCallbackToApp),
    NATIVE("nativeIsTrusted", "()Z", Java_javax_microedition_midlet_MIDlet_nativeIsTrusted),
    NATIVE("nativePostShowNotify", "()V", Java_javax_microedition_midlet_MIDlet_nativePostShowNotify),
    NATIVE("nativePostHideNotify", "()V", Java_javax_microedition_midlet_MIDlet_nativePostHideNotify),
};

// Four no-argument natives for the selector's resume, hide, start and registration.
static const NativeMethodBinding MidletSelectorNatives[] = {
    NATIVE("nativeNotifySelectorResumed", "()V",
           Java_javax_microedition_midlet_MidletSelector_nativeNotifySelectorResumed),
    NATIVE("nativeNotifySelectorGoesHidden", "()V",
           Java_javax_microedition_midlet_MidletSelector_nativeNotifySelectorGoesHidden),
    NATIVE("nativeSetAppStart", "()V", Java_javax_microedition_midlet_MidletSelector_nativeSetAppStart),
    NATIVE("register", "()V", Java_javax_microedition_midlet_MidletSelector_register),
};

// nativeGetAppProperty-style lookup under the name getProperty. It is a separate function from the
// same-shaped natives in MIDlet, RecordStore and the security classes.
static const NativeMethodBinding AppPropertiesNatives[] = {
    NATIVE("getProperty", "(Ljava/lang/String;)Ljava/lang/String;", Java_com_movane_midlet_AppProperties_getProperty),
};

// nativeCount returns an int. nativeField takes two ints and returns a String. nativeRemove takes
// an int and returns a boolean.
static const NativeMethodBinding PushRegistryNatives[] = {
    NATIVE("nativeCount", "()I", Java_javax_microedition_io_PushRegistry_nativeCount),
    NATIVE("nativeField", "(II)Ljava/lang/String;", Java_javax_microedition_io_PushRegistry_nativeField),
    NATIVE("nativeRemove", "(I)Z", Java_javax_microedition_io_PushRegistry_nativeRemove),
};

// getNextEvent is bound both here and in the UiEventThread and DialogEventThread tables, each to
// its own function. The lookup searches only the class name it is given, so a subclass does not
// fall back to this entry.
static const NativeMethodBinding AbstractEventThreadNatives[] = {
    NATIVE("waitNextEvent", "(I)Z", Java_com_movane_micro_event_AbstractEventThread_waitNextEvent),
    NATIVE("getNextEvent", "(I[I)I", Java_com_movane_micro_event_AbstractEventThread_getNextEvent),
};

// initEventQueue takes and returns an int, and appears under several event-thread classes with
// distinct functions.
static const NativeMethodBinding UiEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_com_movane_micro_event_UiEventThread_initEventQueue),
    NATIVE("getNextEvent", "(I[I)I", Java_com_movane_micro_event_UiEventThread_getNextEvent),
};

// Same two natives as UiEventThread, bound to the dialog event thread's own functions.
static const NativeMethodBinding DialogEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_com_movane_security_DialogEventThread_initEventQueue),
    NATIVE("getNextEvent", "(I[I)I", Java_com_movane_security_DialogEventThread_getNextEvent),
};

// initEventQueue plus a boolean query. No getNextEvent is bound under this class name.
static const NativeMethodBinding ProcessEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_com_movane_micro_event_ProcessEventThread_initEventQueue),
    NATIVE("isBackwardCompatibleK6", "()Z", Java_com_movane_micro_event_ProcessEventThread_isBackwardCompatibleK6),
};

// Six natives. Five take no arguments and return nothing. isThreadSwitchingMode returns a boolean.
static const NativeMethodBinding ProcessEventHandlerNatives[] = {
    NATIVE("nativeExecuteVmStop", "()V", Java_com_movane_micro_event_ProcessEventHandler_nativeExecuteVmStop),
    NATIVE("nativeExecuteVmSuspend", "()V", Java_com_movane_micro_event_ProcessEventHandler_nativeExecuteVmSuspend),
    NATIVE("nativeExecuteVmResume", "()V", Java_com_movane_micro_event_ProcessEventHandler_nativeExecuteVmResume),
    NATIVE("nativeSweepKeyEventQueue", "()V", Java_com_movane_micro_event_ProcessEventHandler_nativeSweepKeyEventQueue),
    NATIVE("isThreadSwitchingMode", "()Z", Java_com_movane_micro_event_ProcessEventHandler_isThreadSwitchingMode),
    NATIVE("nativeHoldTimers", "()V", Java_com_movane_micro_event_ProcessEventHandler_nativeHoldTimers),
};

// Only initEventQueue is bound for the media event thread.
static const NativeMethodBinding MediaEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_com_movane_micro_event_MediaEventThread_initEventQueue),
};

// The Java class name is spelled "Joinner", while the variable uses "Joiner". The CLASS entry and
// the C function use the Java spelling, which is what the lookup compares.
static const NativeMethodBinding JoinerEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_com_movane_micro_thread_NativeThreadJoinnerEventThread_initEventQueue),
};

// get and containsKey take a String key. nativePut takes two Objects and returns an Object.
static const NativeMethodBinding StringKeyHashtableNatives[] = {
    NATIVE("get", "(Ljava/lang/String;)Ljava/lang/Object;", Java_com_movane_util_StringKeyHashtable_get),
    NATIVE("containsKey", "(Ljava/lang/String;)Z", Java_com_movane_util_StringKeyHashtable_containsKey),
    NATIVE("nativePut", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;",
           Java_com_movane_util_StringKeyHashtable_nativePut),
};

// initializeFieldIndex also appears under SystemProperties, but with a separate function. write5
// takes the ring buffer itself followed by five ints. read takes no arguments and returns an int.
static const NativeMethodBinding IntRingBufferNatives[] = {
    NATIVE("initializeFieldIndex", "()V", Java_com_movane_util_IntRingBuffer_initializeFieldIndex),
    NATIVE("write5", "(Lcom/movane/util/IntRingBuffer;IIIII)V", Java_com_movane_util_IntRingBuffer_write5),
    NATIVE("read", "()I", Java_com_movane_util_IntRingBuffer_read),
};

// waitResume takes nothing. endResumeWait takes the Thread concerned.
static const NativeMethodBinding TimerNatives[] = {
    NATIVE("waitResume", "()V", Java_java_util_Timer_waitResume),
    NATIVE("endResumeWait", "(Ljava/lang/Thread;)V", Java_java_util_Timer_endResumeWait),
};

// Stringizes the method name for the Java side and pastes it onto the C prefix, so the two
// spellings come from one token and cannot differ. The same pattern is used by the PERM, IMPL,
// DISPLAY, RAF, MANAGER, HTTP_NATIVE and CERT_NATIVE macros below. Each macro is undefined after
// its table.
#define DIALOG(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_security_UserConfirmDialog_##name)
// Eight natives. nativeIsInterruption takes an int. nativeGetAppState and nativeIsAppStateCallback
// return ints.
static const NativeMethodBinding UserConfirmDialogNatives[] = {
    DIALOG(nativeGetDialog, "()Ljava/lang/String;"),
    DIALOG(obtainEventQueue, "()V"),
    DIALOG(releaseEventQueue, "()V"),
    DIALOG(nativeIsInterruption, "(I)Z"),
    DIALOG(nativeGetAppState, "()I"),
    DIALOG(nativeRequestAppResume, "()V"),
    DIALOG(nativeIsAppStateCallback, "()I"),
    DIALOG(nativeFatalError, "()V"),
};
#undef DIALOG

// Pastes onto the DefaultPermission function prefix.
#define PERM(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_security_DefaultPermission_##name)
// Most of these take an int first argument and return an int or a String.
// nativeGetExclusiveChoices instead fills a String array passed in. nativeBeginModifyStates and
// nativeEndModifyStates take nothing.
static const NativeMethodBinding DefaultPermissionNatives[] = {
    PERM(nativeGetState, "(I)I"),
    PERM(nativeSetState, "(II)I"),
    PERM(nativeGetInteractionModes, "(I)I"),
    PERM(nativeGetMessage, "(ILjava/lang/String;)Ljava/lang/String;"),
    PERM(nativeGetTitle, "(I)Ljava/lang/String;"),
    PERM(nativeGetAlertMessage, "(I)Ljava/lang/String;"),
    PERM(nativeGetAlertTitle, "(I)Ljava/lang/String;"),
    PERM(nativeGetExclusiveChoices, "([Ljava/lang/String;)V"),
    PERM(nativeSetExclusiveChoice, "(I)I"),
    PERM(nativeBeginModifyStates, "()I"),
    PERM(nativeEndModifyStates, "()I"),
};
#undef PERM

// nativeGetNumPermissions returns a count as an int. nativeGetPermissionName takes an int and
// returns a String.
static const NativeMethodBinding PermissionFactoryNatives[] = {
    NATIVE("nativeInitialize", "()V", Java_com_movane_security_PermissionFactory_nativeInitialize),
    NATIVE("nativeGetNumPermissions", "()I", Java_com_movane_security_PermissionFactory_nativeGetNumPermissions),
    NATIVE("nativeGetPermissionName", "(I)Ljava/lang/String;",
           Java_com_movane_security_PermissionFactory_nativeGetPermissionName),
};

// One native returning the manager as a String.
static const NativeMethodBinding SecurityManagerNatives[] = {
    NATIVE("nativeGetManager", "()Ljava/lang/String;", Java_com_movane_security_SecurityManager_nativeGetManager),
};

// Same Java name and descriptor as other nativeGetAppProperty entries. It is bound under this
// class to its own function.
static const NativeMethodBinding SecurityManagerImplNatives[] = {
    NATIVE("nativeGetAppProperty", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_com_movane_security_midp20_SecurityManagerImpl_nativeGetAppProperty),
};

// The nativeGetAppProperty and nativeIsTrusted pair, bound separately from the MIDlet and HTTP
// entries with the same names.
static const NativeMethodBinding DeclaredPermissionsNatives[] = {
    NATIVE("nativeGetAppProperty", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_com_movane_security_midp20_DeclaredPermissions_nativeGetAppProperty),
    NATIVE("nativeIsTrusted", "()Z", Java_com_movane_security_midp20_DeclaredPermissions_nativeIsTrusted),
};

// Three checkPackage overloads: no argument, one String, or a String array. Their C names follow
// JNI overload mangling, with "__" for no arguments and "_3" for the array.
static const NativeMethodBinding SecureNatives[] = {
    NATIVE("checkPackage", "()V", Java_com_movane_util_Secure_checkPackage__),
    NATIVE("checkPackage", "(Ljava/lang/String;)V", Java_com_movane_util_Secure_checkPackage__Ljava_lang_String_2),
    NATIVE("checkPackage", "([Ljava/lang/String;)V", Java_com_movane_util_Secure_checkPackage___3Ljava_lang_String_2),
};

// Pastes onto the UserConfirmDialogImpl function prefix.
#define IMPL(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_security_midp20_UserConfirmDialogImpl_##name)
// Fourteen natives, two per source line. notifyGUIEventDone takes nine ints. nativeSetClip and
// nativeClearScreen each take five. nativeSetFullScreenMode takes and returns a boolean.
static const NativeMethodBinding UserConfirmDialogImplNatives[] = {
    IMPL(nativeSystemExit, "()V"),         IMPL(nativeGetOkKeyIndex, "()I"),
    IMPL(nativeGetCancelKeyIndex, "()I"),  IMPL(notifyGUIEventDone, "(IIIIIIIII)V"),
    IMPL(nativeStartDraw, "()V"),          IMPL(nativeEndDraw, "()V"),
    IMPL(nativePostRepaint, "()V"),        IMPL(nativePostShowNotify, "()V"),
    IMPL(nativePostHideNotify, "()V"),     IMPL(nativeSetClip, "(IIIII)V"),
    IMPL(nativeClearScreen, "(IIIII)V"),   IMPL(nativeIsTrusted, "()Z"),
    IMPL(nativeSetFullScreenMode, "(Z)Z"), IMPL(nativeGetFullScreenMode, "()Z"),
};
#undef IMPL

// Pastes onto the DisplayManager function prefix.
#define DISPLAY(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_display_DisplayManager_##name)
// nativeGetMIDletState takes a MIDlet object and returns an int. nativeDisplayableChanged takes an
// int and a boolean.
static const NativeMethodBinding DisplayManagerNatives[] = {
    DISPLAY(nativeInit, "()V"),
    DISPLAY(nativeGetMIDletState, "(Ljavax/microedition/midlet/MIDlet;)I"),
    DISPLAY(nativeDisplayableChanged, "(IZ)V"),
    DISPLAY(nativeGetAccessClassNumber, "()I"),
    DISPLAY(nativeGetAccessClassName, "(I)Ljava/lang/String;"),
};
#undef DISPLAY

// Pastes onto the RandomAccessFile function prefix.
#define RAF(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_rms_RandomAccessFile_##name)
// nativeOpen takes a name and a byte mode and returns an int. Most of the following calls take an
// int as their first argument. nativeClose and nativeTruncate return a byte ("B"), while
// nativeRead and nativeWrite return an int.
static const NativeMethodBinding RandomAccessFileNatives[] = {
    RAF(nativeOpen, "(Ljava/lang/String;B)I"),
    RAF(nativeClose, "(I)B"),
    RAF(nativeRead, "(I[BII)I"),
    RAF(nativeWrite, "(I[BII)I"),
    RAF(nativeSeek, "(IIB)I"),
    RAF(nativeLength, "(I)I"),
    RAF(nativeTruncate, "(II)B"),
    RAF(nativeReserveSpace, "(II)I"),
    RAF(nativeFreeSpace, "(II)V"),
    RAF(nativeGetPreferredReadSize, "()I"),
    RAF(nativeGetPreferredWriteSize, "()I"),
    RAF(nativeGetDivideReserveFlag, "()I"),
    RAF(nativeIsInterruption, "()Z"),
    RAF(nativeIsRequestedSuspendTemprary, "()Z"),
    RAF(nativeNotifySuspendedTemporary, "()V"),
};
#undef RAF

// Pastes onto the IndexedRecordStoreManager function prefix.
#define MANAGER(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_rms_IndexedRecordStoreManager_##name)
// Each of these takes two Strings. nativeGetFileNameBySuite also takes a byte and returns a
// String.
static const NativeMethodBinding IndexedRecordStoreManagerNatives[] = {
    MANAGER(nativeGetStorageAvailSize, "(Ljava/lang/String;Ljava/lang/String;)I"),
    MANAGER(nativeGetFileNameBySuite, "(Ljava/lang/String;Ljava/lang/String;B)Ljava/lang/String;"),
    MANAGER(nativeBeginCommit, "(Ljava/lang/String;Ljava/lang/String;)V"),
    MANAGER(nativeEndCommit, "(Ljava/lang/String;Ljava/lang/String;)V"),
};
#undef MANAGER

// nativeGetAppProperty and nativeGetRecordEnumerationMode. The latter returns an int.
static const NativeMethodBinding RecordStoreNatives[] = {
    NATIVE("nativeGetAppProperty", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_javax_microedition_rms_RecordStore_nativeGetAppProperty),
    NATIVE("nativeGetRecordEnumerationMode", "()I",
           Java_javax_microedition_rms_RecordStore_nativeGetRecordEnumerationMode),
};

// Connections: HTTP and HTTPS, schemes, URL checkers, the connection event thread and the
// server certificate.
#define HTTP_NATIVE(name, descriptor) \
    NATIVE(#name, descriptor, Java_quelt_cldc_io_j2me_http_HttpNativeConnection_##name)
// nativeHttpOpen takes a byte array, two ints and a boolean, and returns an int. The write, flush,
// finish, available, read and close calls each take an int first. nativeHttpWriteHeader takes two
// arrays of byte arrays.
static const NativeMethodBinding HttpNativeConnectionNatives[] = {
    HTTP_NATIVE(nativeInit, "()V"),
    HTTP_NATIVE(nativeHttpOpen, "([BIIZ)I"),
    HTTP_NATIVE(nativeHttpWriteHeader, "(I[[B[[B)I"),
    HTTP_NATIVE(nativeHttpWrite, "(I[BII)I"),
    HTTP_NATIVE(nativeHttpFlush, "(I)I"),
    HTTP_NATIVE(nativeHttpFinishRequest, "(I)I"),
    HTTP_NATIVE(nativeHttpAvailable, "(I)I"),
    HTTP_NATIVE(nativeHttpRead, "(I[BII)I"),
    HTTP_NATIVE(nativeHttpClose, "(I)I"),
    HTTP_NATIVE(nativeUnlock, "([B)V"),
    HTTP_NATIVE(nativeUnlockHeader, "([[B[[B)V"),
    HTTP_NATIVE(nativeIsTrusted, "()Z"),
    HTTP_NATIVE(nativeIsTimeoutBackwardCompatible, "()Z"),
};
#undef HTTP_NATIVE

// Gets or sets a protocol name keyed by a String. The setter returns a boolean.
static const NativeMethodBinding GenericConnectionNatives[] = {
    NATIVE("nativeGetProtocolName", "(Ljava/lang/String;)Ljava/lang/String;",
           Java_com_movane_io_GenericConnection_nativeGetProtocolName),
    NATIVE("nativeSetProtocolName", "(Ljava/lang/String;Ljava/lang/String;)Z",
           Java_com_movane_io_GenericConnection_nativeSetProtocolName),
};

// One native returning a class name as a String.
static const NativeMethodBinding UrlCheckerNatives[] = {
    NATIVE("nativeGetCheckerClassName", "()Ljava/lang/String;",
           Java_com_movane_io_URLChecker_nativeGetCheckerClassName),
};

// nativeIsTrusted takes nothing. nativeIsRestricted takes a String. Both return booleans.
static const NativeMethodBinding MidpUrlCheckerNatives[] = {
    NATIVE("nativeIsTrusted", "()Z", Java_quelt_cldc_io_MIDPURLChecker_nativeIsTrusted),
    NATIVE("nativeIsRestricted", "(Ljava/lang/String;)Z", Java_quelt_cldc_io_MIDPURLChecker_nativeIsRestricted),
};

// A single no-argument native.
static const NativeMethodBinding SocketBridgeNatives[] = {
    NATIVE("nativeExit", "()V", Java_com_movane_tck_socket2http_Protocol_nativeExit),
};

// initEventQueue plus nativeMaxSize, which returns an int.
static const NativeMethodBinding ConnectionEventThreadNatives[] = {
    NATIVE("initEventQueue", "(I)I", Java_quelt_cldc_micro_event_ConnectionEventThread_initEventQueue),
    NATIVE("nativeMaxSize", "()I", Java_quelt_cldc_micro_event_ConnectionEventThread_nativeMaxSize),
};

// Pastes onto the ServerCertificate function prefix.
#define CERT_NATIVE(name, descriptor) NATIVE(#name, descriptor, Java_quelt_cldc_io_j2me_ServerCertificate_##name)
// Each of these takes an int first. nativeGetNotBefore and nativeGetNotAfter also take a
// ValidityDate object and return an int. The rest return a String, except nativeGetVersion, which
// returns an int.
static const NativeMethodBinding ServerCertificateNatives[] = {
    CERT_NATIVE(nativeGetSubject, "(I)Ljava/lang/String;"),
    CERT_NATIVE(nativeGetIssuer, "(I)Ljava/lang/String;"),
    CERT_NATIVE(nativeGetSigAlgName, "(I)Ljava/lang/String;"),
    CERT_NATIVE(nativeGetType, "(I)Ljava/lang/String;"),
    CERT_NATIVE(nativeGetVersion, "(I)I"),
    CERT_NATIVE(nativeGetNotBefore, "(ILquelt/cldc/io/j2me/ValidityDate;)I"),
    CERT_NATIVE(nativeGetNotAfter, "(ILquelt/cldc/io/j2me/ValidityDate;)I"),
    CERT_NATIVE(nativeGetSerialNumber, "(I)Ljava/lang/String;"),
};
#undef CERT_NATIVE

// Three natives, each taking an int and returning a String.
static const NativeMethodBinding SecurityInfoImplNatives[] = {
    NATIVE("nativeGetProtocolVersion", "(I)Ljava/lang/String;",
           Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolVersion),
    NATIVE("nativeGetProtocolName", "(I)Ljava/lang/String;",
           Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetProtocolName),
    NATIVE("nativeGetCipherSuite", "(I)Ljava/lang/String;",
           Java_quelt_cldc_io_j2me_SecurityInfoImpl_nativeGetCipherSuite),
};

// The library's list of bound classes. findClassBindings compares these names with strcmp, so a
// class is found only when its name is given exactly as written here, with slashes. The search
// goes front to back and returns the first match.
const NativeClassBinding NativeClassBindings[] = {
    CLASS("java/lang/Object", ObjectNatives),
    CLASS("java/lang/Class", ClassNatives),
    CLASS("java/lang/System", SystemNatives),
    CLASS("java/lang/Thread", ThreadNatives),
    CLASS("java/lang/Runtime", RuntimeNatives),
    CLASS("java/lang/Throwable", ThrowableNatives),
    CLASS("java/lang/ref/WeakReference", WeakReferenceNatives),
    CLASS("java/lang/Float", FloatNatives),
    CLASS("java/lang/Double", DoubleNatives),
    CLASS("java/lang/Long", LongNatives),
    CLASS("java/lang/Math", MathNatives),
    CLASS("java/util/Random", RandomNatives),
    CLASS("java/lang/String", StringNatives),
    CLASS("java/lang/StringBuffer", StringBufferNatives),
    CLASS("com/sun/cldc/io/ConsoleOutputStream", ConsoleOutputStreamNatives),
    CLASS("com/sun/cldc/io/ResourceInputStream", ResourceInputStreamNatives),
    CLASS("com/movane/micro/thread/PrioritySchedule", PriorityScheduleNatives),
    CLASS("javax/microedition/midlet/MIDlet", MIDletNatives),
    CLASS("javax/microedition/midlet/MidletSelector", MidletSelectorNatives),
    CLASS("com/movane/midlet/AppProperties", AppPropertiesNatives),
    CLASS("javax/microedition/io/PushRegistry", PushRegistryNatives),
    CLASS("com/movane/micro/event/AbstractEventThread", AbstractEventThreadNatives),
    CLASS("com/movane/micro/event/ProcessEventThread", ProcessEventThreadNatives),
    CLASS("com/movane/micro/event/UiEventThread", UiEventThreadNatives),
    CLASS("com/movane/security/DialogEventThread", DialogEventThreadNatives),
    CLASS("com/movane/micro/event/ProcessEventHandler", ProcessEventHandlerNatives),
    CLASS("com/movane/micro/event/MediaEventThread", MediaEventThreadNatives),
    CLASS("com/movane/micro/thread/NativeThreadJoinnerEventThread", JoinerEventThreadNatives),
    CLASS("java/util/Timer", TimerNatives),
    CLASS("com/movane/security/UserConfirmDialog", UserConfirmDialogNatives),
    CLASS("com/movane/security/midp20/UserConfirmDialogImpl", UserConfirmDialogImplNatives),
    CLASS("com/movane/display/DisplayManager", DisplayManagerNatives),
    CLASS("com/movane/security/DefaultPermission", DefaultPermissionNatives),
    CLASS("com/movane/security/PermissionFactory", PermissionFactoryNatives),
    CLASS("com/movane/security/SecurityManager", SecurityManagerNatives),
    CLASS("com/movane/security/midp20/SecurityManagerImpl", SecurityManagerImplNatives),
    CLASS("com/movane/security/midp20/DeclaredPermissions", DeclaredPermissionsNatives),
    CLASS("com/movane/util/Secure", SecureNatives),
    CLASS("com/movane/util/i18n/SJIS_Reader", SjisReaderNatives),
    CLASS("com/movane/util/i18n/SJIS_Writer", SjisWriterNatives),
    CLASS("com/movane/util/i18n/UTF8_Reader", Utf8ReaderNatives),
    CLASS("com/movane/util/i18n/UTF8_Writer", Utf8WriterNatives),
    CLASS("com/movane/util/i18n/ISO8859_1_Reader", Latin1ReaderNatives),
    CLASS("com/movane/util/i18n/ISO8859_1_Writer", Latin1WriterNatives),
    CLASS("com/sun/cldc/util/j2me/TimeZoneImpl", TimeZoneImplNatives),
    CLASS("com/movane/util/SystemProperties", SystemPropertiesNatives),
    CLASS("com/movane/micro/SystemOption", SystemOptionNatives),
    CLASS("com/movane/util/SystemLog", SystemLogNatives),
    CLASS("com/movane/util/Case", CaseNatives),
    CLASS("com/movane/util/StringKeyHashtable", StringKeyHashtableNatives),
    CLASS("com/movane/util/IntRingBuffer", IntRingBufferNatives),
    CLASS("com/movane/rms/RandomAccessFile", RandomAccessFileNatives),
    CLASS("com/movane/rms/IndexedRecordStoreManager", IndexedRecordStoreManagerNatives),
    CLASS("javax/microedition/rms/RecordStore", RecordStoreNatives),
    CLASS("quelt/cldc/io/j2me/http/HttpNativeConnection", HttpNativeConnectionNatives),
    CLASS("com/movane/io/GenericConnection", GenericConnectionNatives),
    CLASS("com/movane/io/URLChecker", UrlCheckerNatives),
    CLASS("quelt/cldc/io/MIDPURLChecker", MidpUrlCheckerNatives),
    CLASS("quelt/cldc/micro/event/ConnectionEventThread", ConnectionEventThreadNatives),
    CLASS("com/movane/tck/socket2http/Protocol", SocketBridgeNatives),
    CLASS("quelt/cldc/io/j2me/ServerCertificate", ServerCertificateNatives),
    CLASS("quelt/cldc/io/j2me/SecurityInfoImpl", SecurityInfoImplNatives),
};

// Derived by sizeof in the same way as the count inside LibraryNativeBindings, so both follow the
// array when classes are added or removed.
const int32_t NativeClassBindingCount = (int32_t)(sizeof NativeClassBindings / sizeof NativeClassBindings[0]);

// Pairs the class list with its count. findClassBindings walks classes[0] up to, but not
// including, count.
const NativeBindingTable LibraryNativeBindings = {
    NativeClassBindings, (int32_t)(sizeof NativeClassBindings / sizeof NativeClassBindings[0])};

// The set of binding tables searched in slot order. The library table sits in the first slot and
// the next slot starts as null. installLibraryNatives also stores the library table at
// NATIVES_LIB.
VMHOOKS NativeTableSet NativeTables = {{&LibraryNativeBindings, nullptr}};

// Returns the first class entry, across all tables, whose name equals className, or null if there
// is none.
static const NativeClassBinding* findClassBindings(const char* className) {
    // Walks the tables in order, so a class name in an earlier table shadows the same name in a
    // later one.
    for (const NativeBindingTable* set : NativeTables.tables) {
        // Slots left empty are skipped instead of being dereferenced.
        if (set == nullptr) continue;
        for (int32_t c = 0; c < set->count; c++) {
            // The match must be exact, including case and separators. The result points into the
            // static table, so it stays valid with no ownership to release.
            if (strcmp(set->classes[c].className, className) == 0) return &set->classes[c];
        }
    }
    // Null means no table binds this class at all, which lookupDynamicNative handles differently
    // from a missing method.
    return nullptr;
}

// Finds the class, then scans its methods for one whose name and descriptor both match. For
// example, ("java/util/Random", "nextInt", "(I)I") returns the entry for
// Java_java_util_Random_nextInt__I, not the "()I" one.
const NativeMethodBinding* findNativeBinding(const char* className, const char* name, const char* descriptor) {
    const NativeClassBinding* table = findClassBindings(className);
    // If the class is unknown, there are no methods to scan.
    if (table == nullptr) return nullptr;
    for (int32_t m = 0; m < table->count; m++) {
        const NativeMethodBinding* b = &table->methods[m];
        // Both strings must match, so overloads with the same name stay distinct. If two entries
        // in one class were identical, the first would win.
        if (strcmp(b->name, name) == 0 && strcmp(b->descriptor, descriptor) == 0) return b;
    }
    // The class exists but has no entry with this name and descriptor.
    return nullptr;
}

// The function returned for a native method that a bound class declares but this file does not
// bind. When called, it builds a message naming the class, the method and the descriptor, then
// passes it to fatalError.
void unboundNative() {
    MethodRecord* method = CurrentNativeMethod;
    // Removes the call's arguments from the operand stack before reporting, so the stack pointer
    // no longer counts them.
    Regs.sp -= method->argCount;
    char className[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(method->ofClass, className, sizeof className);
    // The name may come back null. The message then uses an empty string in its place.
    const char* name = changeKeyToName(method->nt.k.nameKey, nullptr);
    char descriptor[MESSAGE_BUFFER_SIZE];
    // Turns the method's type key back into descriptor text, bounded by the buffer size.
    change_Key_to_MethodSignature_inBuffer(method->nt.k.typeKey, descriptor, sizeof descriptor);
    // The output is bounded by MESSAGE_BUFFER_SIZE. With class X, method f and descriptor "(I)V",
    // the text reads "Native method X.f(I)V is not bound".
    mvSprintf(MessageBuffer, MESSAGE_BUFFER_SIZE, "Native method %s.%s%s is not bound", className, name ? name : "",
              descriptor);
    fatalError(MessageBuffer);
}

// The loader's hook for resolving a native method. It returns null for a class outside every
// table, the bound function when one is found, and otherwise unboundNative.
NativeFunction lookupDynamicNative(ClassRecord* clazz, const char* methodName, const char* signature) {
    char className[MESSAGE_BUFFER_SIZE];
    getClassNameBuffer(clazz, className, sizeof className);
    // A class the library does not bind (an application's own) has no natives here: the
    // core reports the method not found when it is called.
    if (findClassBindings(className) == nullptr) return nullptr;
    // From here on the class is known, so a missing method becomes unboundNative rather than null.
    const NativeMethodBinding* binding = findNativeBinding(className, methodName, signature);
    // An entry present with a null function is treated the same as a missing entry.
    if (binding != nullptr && binding->function != nullptr) return binding->function;
    // The call still resolves, so the failure surfaces, with the method's name, only when the
    // method is actually called.
    return unboundNative;
}

// Wires the library into the VM. It stores the library table at its slot in NativeTables, installs
// lookupDynamicNative and the other loader hooks, and points two core hooks at functions the
// tables also bind.
void installLibraryNatives() {
    // Without this store, findClassBindings would find the library classes only through the static
    // initializer of NativeTables.
    NativeTables.tables[NATIVES_LIB] = &LibraryNativeBindings;
    // From here on, the loader resolves natives through lookupDynamicNative and so through
    // NativeTables.
    LoaderHooks.lookupDynamicNative = lookupDynamicNative;
    // The start-up registration of the VM parts (mvParts_Initializer) puts the timer's
    // resume count-down into the run's callback table, so that each VM resume reaches
    // the timer threads waiting for it.
    LoaderHooks.mvVmCallback_registerFunction = mvVmCallback_registerFunction;
    // Installed next to the registration function named in the comment above, which places this
    // count-down in the callback table.
    LoaderHooks.timerResumeCountDown = timerResumeCountDown;
    // Gives the loader the connection resource initializer.
    LoaderHooks.mvConnectionResource_init = mvConnectionResource_init;
    // The same function bound for Math.sqrt "(D)D", so the core can call it without a table
    // lookup.
    CoreHooks.squareRootNative = Java_java_lang_Math_sqrt;
    // The same function bound for String.charAt "(I)C". Replacing that table entry alone would
    // leave this hook pointing at the old function.
    CoreHooks.charAtNative = Java_java_lang_String_charAt;
}
