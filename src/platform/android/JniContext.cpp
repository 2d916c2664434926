/*
 * Keeps the Java VM pointer and global references to the Java classes, and gives the bridges the
 * JNI steps they share. onLoad fills both tables; after that a bridge gets its environment from
 * env(), looks up a method id, converts strings, makes the call and ends with clearException.
 * Failures come back as null or an empty string with a line on stderr, so callers test results and
 * need no exception handling.
 */
#include "src/platform/android/JniContext.h"

#include "src/platform/android/Utf16.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <vector>

namespace platform {

namespace {
// The order must match JavaClass, because the enum value is used as the index into this table and
// into g_classes.
constexpr std::array<const char*, 5> kClassNames = {
    "jp/co/norvane/appli/android/qvx/AppActivity",
    "jp/ombrel/app/android/util/UtilityAndroid",
    "jp/co/norvane/android/compliance/vexaplugin/NVCAgreementManagerPlugin",
    "jp/co/norvane/android/compliance/vexaplugin/NVComplianceVexaPluginListener",
    "jp/co/norvane/appli/android/qvx/AttributionClient",
};

std::atomic<JavaVM*> g_vm{nullptr};
// Atomic because a class may be read from any thread while load or unload writes its slot.
std::array<std::atomic<jclass>, kClassNames.size()> g_classes{};

size_t indexOf(JniContext::JavaClass which) {
    return static_cast<size_t>(which);
}

// Detaches, when the thread ends, a thread that env() attached.
struct ThreadAttachment {
    bool attached = false;
    ~ThreadAttachment() {
        JavaVM* vm = g_vm.load();
        // The VM pointer is null after onUnload, and then there is nothing left to detach from.
        // Threads that Java itself started keep attached false and are not detached here.
        if (attached && vm != nullptr) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

} // namespace

jint JniContext::onLoad(JavaVM* vm) {
    JNIEnv* e = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    g_vm.store(vm);
    for (size_t i = 0; i < kClassNames.size(); ++i) {
        jclass local = e->FindClass(kClassNames[i]);
        if (local == nullptr) {
            // A failed FindClass leaves an exception pending, and the next FindClass must not run
            // with one. The loop goes on, so a missing class does not stop the library from
            // loading.
            e->ExceptionClear();
            std::fprintf(stderr, "platform: Java class %s not found; its calls will do nothing\n",
                         kClassNames[i]);
            continue;
        }
        // FindClass gives a local reference that dies when JNI_OnLoad returns; the global one
        // stays valid on all threads until onUnload.
        g_classes[i].store(static_cast<jclass>(e->NewGlobalRef(local)));
        e->DeleteLocalRef(local);
    }
    return JNI_VERSION_1_6;
}

void JniContext::onUnload() {
    // Fetched before g_vm is cleared, since env() returns null once the VM pointer is gone.
    JNIEnv* e = env();
    for (auto& slot : g_classes) {
        // The exchange empties the slot before the reference is deleted, so later lookups get null
        // instead of a dead reference.
        jclass cls = slot.exchange(nullptr);
        if (cls != nullptr && e != nullptr) e->DeleteGlobalRef(cls);
    }
    g_vm.store(nullptr);
}

JNIEnv* JniContext::env() {
    JavaVM* vm = g_vm.load();
    if (vm == nullptr) return nullptr;
    JNIEnv* e = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (state == JNI_OK) return e;
    // Only a detached thread can be helped by attaching; any other state, such as an unsupported
    // version, ends here.
    if (state != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) {
        std::fprintf(stderr, "platform: cannot attach this thread to the Java VM\n");
        return nullptr;
    }
    // Touching the thread_local also makes sure its destructor runs when this thread ends.
    t_attachment.attached = true;
    return e;
}

const char* JniContext::className(JavaClass which) {
    return kClassNames.at(indexOf(which));
}

jclass JniContext::javaClass(JavaClass which) {
    return g_classes.at(indexOf(which)).load();
}

jmethodID JniContext::staticMethod(JNIEnv* env, JavaClass which, const char* name, const char* signature) {
    jclass cls = javaClass(which);
    if (env == nullptr || cls == nullptr) return nullptr;
    jmethodID id = env->GetStaticMethodID(cls, name, signature);
    // A null id comes with a pending NoSuchMethodError, which has to be cleared before further JNI
    // calls.
    if (id == nullptr) {
        env->ExceptionClear();
        std::fprintf(stderr, "platform: %s.%s%s not found\n", className(which), name, signature);
    }
    return id;
}

jmethodID JniContext::method(JNIEnv* env, JavaClass which, const char* name, const char* signature) {
    jclass cls = javaClass(which);
    if (env == nullptr || cls == nullptr) return nullptr;
    jmethodID id = env->GetMethodID(cls, name, signature);
    if (id == nullptr) {
        env->ExceptionClear();
        std::fprintf(stderr, "platform: %s.%s%s not found\n", className(which), name, signature);
    }
    return id;
}

bool JniContext::clearException(JNIEnv* env, const char* during) {
    if (env == nullptr || !env->ExceptionCheck()) return false;
    env->ExceptionDescribe(); // prints and clears
    env->ExceptionClear();
    std::fprintf(stderr, "platform: the Java side threw during %s\n", during);
    return true;
}

jstring JniContext::newString(JNIEnv* env, const std::string& utf8) {
    const std::vector<std::uint16_t> utf16 = Utf16::fromUtf8(utf8);
    // The length is passed in UTF-16 units and not in characters; a character outside the basic
    // plane counts as two.
    jstring text = env->NewString(utf16.data(), static_cast<jsize>(utf16.size()));
    if (text == nullptr) clearException(env, "string conversion");
    return text;
}

std::string JniContext::toUtf8(JNIEnv* env, jstring text) {
    if (env == nullptr || text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    std::vector<std::uint16_t> utf16(static_cast<size_t>(length));
    // Copies into our own buffer, so there are no string characters to release afterwards.
    env->GetStringRegion(text, 0, length, utf16.data());
    if (clearException(env, "string conversion")) return {};
    return Utf16::toUtf8(utf16);
}

} // namespace platform

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return platform::JniContext::onLoad(vm);
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
    platform::JniContext::onUnload();
}
