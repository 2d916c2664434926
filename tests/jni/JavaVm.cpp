/*
 * Starts a Java VM on first use and reaches the Java test classes through its environment pointer.
 * env() runs startVm() once and keeps the result, so later calls share that pointer and belong on
 * the thread that first asked for it. The helpers look up a class and method by name, make the
 * call, pass through reportException and then drop their local references. A failed lookup or a
 * Java exception becomes a gtest failure with the exception cleared, so the test can go on making
 * JNI calls. Text crosses as standard UTF-8 bytes through javaString and utf8.
 */
#include "JavaVmFixture.h"

#include <cstdio>
#include <cstdlib>

// The JVM handles SIGSEGV itself (null checks, safepoints) and keeps memory
// alive until the process ends, so under AddressSanitizer these tests run
// with ASan's SEGV handler and leak check off. ctest sets the same options in
// the environment; these defaults also cover test discovery at build time.
extern "C" const char* __asan_default_options() { // NOLINT(bugprone-reserved-identifier): the ASan hook
    return "handle_segv=0:detect_leaks=0:allow_user_segv_handler=1";
}

namespace {

// Gives null when the VM cannot be created or the bridge library does not load; the reason goes to
// stderr, and SetUp of the fixture turns the null into a failed test.
JNIEnv* startVm() {
    JavaVM* existing = nullptr;
    jsize count = 0;
    // A process can hold one VM at a time, so one that already runs is reused as it is, without
    // the options or the library load below.
    if (JNI_GetCreatedJavaVMs(&existing, 1, &count) == JNI_OK && count > 0) {
        JNIEnv* env = nullptr;
        existing->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
        return env;
    }
    std::string classPath = "-Djava.class.path=" VELMONT_JNI_CLASSPATH;
    // JavaVMOption takes a char* that is not const, so the options live in writable strings. The
    // array must outlast JNI_CreateJavaVM, which reads them through vmOptions.
    std::string options[] = {classPath, "-Xcheck:jni", "-Xrs", "-Xmx64m", "-XX:+UseSerialGC", "-Xshare:auto"};
    JavaVMOption vmOptions[std::size(options)];
    for (size_t i = 0; i < std::size(options); ++i)
        vmOptions[i] = JavaVMOption{options[i].data(), nullptr};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = vmOptions;
    // An option this VM does not know makes the creation fail instead of being dropped silently,
    // so -Xcheck:jni cannot go missing unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // The thread that creates the VM is attached to it, and env is valid on that thread alone.
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the Java VM\n");
        return nullptr;
    }
    // Loaded from Java code, so JNI_OnLoad sees the application class loader.
    jclass loader = env->FindClass("velmont/jnitest/NativeLoader");
    if (loader == nullptr) {
        env->ExceptionDescribe();
        return nullptr;
    }
    jmethodID load = env->GetStaticMethodID(loader, "load", "(Ljava/lang/String;)V");
    jstring path = env->NewStringUTF(VELMONT_JNI_LIBRARY);
    env->CallStaticVoidMethod(loader, load, path);
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(loader);
    // An exception from load would stay pending and make most further JNI calls illegal. It is
    // printed and cleared here, and the caller gets null although the VM itself is running.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        return nullptr;
    }
    return env;
}

// ExceptionDescribe prints the pending exception and also clears it, so the null result can be
// handled with further JNI calls.
jclass findClass(const char* name) {
    JNIEnv* env = JavaVm::env();
    jclass cls = env->FindClass(name);
    if (cls == nullptr) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "class " << name << " missing";
    }
    return cls;
}

// A null class passes through as a null method without a second failure, since findClass has
// reported it. Callers therefore need to check just the method id.
jmethodID findStatic(jclass cls, const char* name, const char* signature) {
    JNIEnv* env = JavaVm::env();
    jmethodID id = cls ? env->GetStaticMethodID(cls, name, signature) : nullptr;
    if (cls && id == nullptr) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "method " << name << signature << " missing";
    }
    return id;
}

// Must follow a Java call before the next JNI call that is not allowed with an exception pending.
// Describing the exception clears it, so one throw is reported once, under the name given in
// during.
void reportException(const char* during) {
    JNIEnv* env = JavaVm::env();
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "Java threw in " << during;
    }
}

constexpr const char* kCallLog = "velmont/jnitest/CallLog";

} // namespace

JNIEnv* JavaVm::env() {
    // The static is initialised once, so a null from a failed start is kept as well and no second
    // start is tried.
    static JNIEnv* env = startVm();
    return env;
}

// Returns the entries in the order of the Java array, or an empty list when the class or method is
// missing, which has then already failed the test.
std::vector<std::string> JavaVm::takeCalls() {
    JNIEnv* e = env();
    std::vector<std::string> calls;
    jclass log = findClass(kCallLog);
    jmethodID take = findStatic(log, "take", "()[Ljava/lang/String;");
    if (take == nullptr) return calls;
    auto array = static_cast<jobjectArray>(e->CallStaticObjectMethod(log, take));
    reportException("CallLog.take");
    // A call that threw gives a null array; it counts as length 0, so the loop is skipped.
    const jsize n = array ? e->GetArrayLength(array) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto item = static_cast<jstring>(e->GetObjectArrayElement(array, i));
        reportException("CallLog.take");
        calls.push_back(utf8(item));
        // This thread does not return to Java between calls, so nothing frees local references for
        // it. Without this line a log of 304 entries would hold 304 references at once.
        e->DeleteLocalRef(item);
    }
    e->DeleteLocalRef(array);
    e->DeleteLocalRef(log);
    return calls;
}

// Key and value go through javaString, so an answer such as "Pixel 7 ☆" reaches Java as the same
// characters.
void JavaVm::setAnswer(const std::string& key, const std::string& value) {
    JNIEnv* e = env();
    jclass log = findClass(kCallLog);
    jmethodID set = findStatic(log, "setAnswer", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (set == nullptr) return;
    jstring k = javaString(key);
    jstring v = javaString(value);
    e->CallStaticVoidMethod(log, set, k, v);
    reportException("CallLog.setAnswer");
    e->DeleteLocalRef(k);
    e->DeleteLocalRef(v);
    e->DeleteLocalRef(log);
}

void JavaVm::reset() {
    JNIEnv* e = env();
    jclass log = findClass(kCallLog);
    jmethodID resetId = findStatic(log, "reset", "()V");
    if (resetId == nullptr) return;
    e->CallStaticVoidMethod(log, resetId);
    reportException("CallLog.reset");
    e->DeleteLocalRef(log);
}

// False can also mean that the method is missing, but findStatic has then recorded a failure of
// its own.
bool JavaVm::lastCallerAlive() {
    JNIEnv* e = env();
    jclass log = findClass(kCallLog);
    jmethodID alive = findStatic(log, "lastCallerAlive", "()Z");
    if (alive == nullptr) return false;
    const jboolean result = e->CallStaticBooleanMethod(log, alive);
    reportException("CallLog.lastCallerAlive");
    e->DeleteLocalRef(log);
    return result == JNI_TRUE;
}

void JavaVm::callStatic(const char* className, const char* method, int argument) {
    JNIEnv* e = env();
    jclass cls = findClass(className);
    jmethodID id = findStatic(cls, method, "(I)V");
    if (id == nullptr) return;
    // The arguments travel through C varargs, where nothing converts them to the Java signature;
    // the cast gives the jint that (I)V expects.
    e->CallStaticVoidMethod(cls, id, static_cast<jint>(argument));
    reportException(method);
    e->DeleteLocalRef(cls);
}

void JavaVm::callStatic(const char* className, const char* method, const std::string& argument) {
    JNIEnv* e = env();
    jclass cls = findClass(className);
    jmethodID id = findStatic(cls, method, "(Ljava/lang/String;)V");
    if (id == nullptr) return;
    jstring text = javaString(argument);
    e->CallStaticVoidMethod(cls, id, text);
    reportException(method);
    e->DeleteLocalRef(text);
    e->DeleteLocalRef(cls);
}

void JavaVm::callStatic(const char* className, const char* method, const std::string& argument,
                        jlong number) {
    JNIEnv* e = env();
    jclass cls = findClass(className);
    jmethodID id = findStatic(cls, method, "(Ljava/lang/String;J)V");
    if (id == nullptr) return;
    jstring text = javaString(argument);
    // The signature's J reads 64 bits from the varargs, so number has to be a jlong; a plain int
    // here would be read wrongly.
    e->CallStaticVoidMethod(cls, id, text, number);
    reportException(method);
    e->DeleteLocalRef(text);
    e->DeleteLocalRef(cls);
}

// The test side converts through the JDK's own UTF-8 decoder (String(byte[],
// "UTF-8")), independently of the bridge's converter.
jstring JavaVm::javaString(const std::string& utf8Text) {
    JNIEnv* e = env();
    // The length counts bytes, not characters, and no terminator is involved, so a NUL inside the
    // text is kept. NewStringUTF would stop at it and expects modified UTF-8, which writes
    // characters outside the basic plane differently.
    jbyteArray bytes = e->NewByteArray(static_cast<jsize>(utf8Text.size()));
    e->SetByteArrayRegion(bytes, 0, static_cast<jsize>(utf8Text.size()),
                          reinterpret_cast<const jbyte*>(utf8Text.data()));
    jclass stringClass = e->FindClass("java/lang/String");
    jmethodID create = e->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
    jstring charset = e->NewStringUTF("UTF-8");
    auto text = static_cast<jstring>(e->NewObject(stringClass, create, bytes, charset));
    reportException("new String");
    e->DeleteLocalRef(charset);
    e->DeleteLocalRef(stringClass);
    e->DeleteLocalRef(bytes);
    return text;
}

std::string JavaVm::utf8(jstring text) {
    // Null and failure get marker texts, so a comparison can tell them from an empty Java string.
    if (text == nullptr) return "<null>";
    JNIEnv* e = env();
    jclass stringClass = e->FindClass("java/lang/String");
    jmethodID getBytes = e->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
    jstring charset = e->NewStringUTF("UTF-8");
    auto bytes = static_cast<jbyteArray>(e->CallObjectMethod(text, getBytes, charset));
    // Checked before GetArrayLength, which must not run with an exception pending or on a null
    // array.
    if (e->ExceptionCheck() || bytes == nullptr) {
        reportException("String.getBytes");
        e->DeleteLocalRef(charset);
        e->DeleteLocalRef(stringClass);
        return "<exception>";
    }
    // Java arrays carry no terminator, so the string is sized first and filled in place. "花😀𠮷"
    // gives 3 + 4 + 4 = 11 bytes.
    std::string out(static_cast<size_t>(e->GetArrayLength(bytes)), '\0');
    e->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    e->DeleteLocalRef(bytes);
    e->DeleteLocalRef(charset);
    e->DeleteLocalRef(stringClass);
    return out;
}
