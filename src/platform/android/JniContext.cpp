#include "src/platform/android/JniContext.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <vector>

namespace platform {

namespace {
constexpr std::array<const char*, 5> kClassNames = {
    "jp/co/norvane/appli/android/qvx/AppActivity",
    "jp/ombrel/app/android/util/UtilityAndroid",
    "jp/co/norvane/android/compliance/vexaplugin/NVCAgreementManagerPlugin",
    "jp/co/norvane/android/compliance/vexaplugin/NVComplianceVexaPluginListener",
    "jp/co/norvane/appli/android/qvx/AttributionClient",
};

std::atomic<JavaVM*> g_vm{nullptr};
std::array<std::atomic<jclass>, kClassNames.size()> g_classes{};

size_t indexOf(JniContext::JavaClass which) {
    return static_cast<size_t>(which);
}

// Detaches, when the thread ends, a thread that env() attached.
struct ThreadAttachment {
    bool attached = false;
    ~ThreadAttachment() {
        JavaVM* vm = g_vm.load();
        if (attached && vm != nullptr) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

constexpr char32_t kReplacement = 0xfffd;

// Decodes one code point at `i` and moves past it; an invalid sequence
// gives U+FFFD: a cut-off sequence as one, a bad lead, an overlong form, a
// surrogate or a value above U+10FFFF moves one byte.
char32_t decodeUtf8(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        c = lead & 0x1f;
        minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        c = lead & 0x0f;
        minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xc0) != 0x80) {
            i += k; // the lead and the continuation bytes that did come
            return kReplacement;
        }
        c = (c << 6) | (byte(i + k) & 0x3f);
    }
    if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}
} // namespace

jint JniContext::onLoad(JavaVM* vm) {
    JNIEnv* e = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    g_vm.store(vm);
    for (size_t i = 0; i < kClassNames.size(); ++i) {
        jclass local = e->FindClass(kClassNames[i]);
        if (local == nullptr) {
            e->ExceptionClear();
            std::fprintf(stderr, "platform: Java class %s not found; its calls will do nothing\n",
                         kClassNames[i]);
            continue;
        }
        g_classes[i].store(static_cast<jclass>(e->NewGlobalRef(local)));
        e->DeleteLocalRef(local);
    }
    return JNI_VERSION_1_6;
}

void JniContext::onUnload() {
    JNIEnv* e = env();
    for (auto& slot : g_classes) {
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
    if (state != JNI_EDETACHED) return nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) {
        std::fprintf(stderr, "platform: cannot attach this thread to the Java VM\n");
        return nullptr;
    }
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
    std::vector<jchar> utf16;
    utf16.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = decodeUtf8(utf8, i);
        if (c < 0x10000) {
            utf16.push_back(static_cast<jchar>(c));
        } else {
            const char32_t v = c - 0x10000;
            utf16.push_back(static_cast<jchar>(0xd800 + (v >> 10)));
            utf16.push_back(static_cast<jchar>(0xdc00 + (v & 0x3ff)));
        }
    }
    jstring text = env->NewString(utf16.data(), static_cast<jsize>(utf16.size()));
    if (text == nullptr) clearException(env, "string conversion");
    return text;
}

std::string JniContext::toUtf8(JNIEnv* env, jstring text) {
    if (env == nullptr || text == nullptr) return {};
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> utf16(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, utf16.data());
    if (clearException(env, "string conversion")) return {};
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 &&
            utf16[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (utf16[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = kReplacement; // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace platform

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return platform::JniContext::onLoad(vm);
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
    platform::JniContext::onUnload();
}
