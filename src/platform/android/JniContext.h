#pragma once

#include <jni.h>

#include <string>

namespace platform {

// The Java VM that loaded the native library, and the Java classes the
// bridges call. Classes are looked up once, when the library is loaded
// (JNI_OnLoad runs with the app's class loader; threads attached later only
// see the system one), and kept as global references; a class the app lacks
// stays null and every call into it does nothing.
class JniContext {
public:
    enum class JavaClass { AppActivity, UtilityAndroid, AgreementPlugin, PluginListener, AttributionClient };

    static jint onLoad(JavaVM* vm);
    static void onUnload();

    // The calling thread's environment; a thread that is not yet known to the
    // VM is attached and then detached when it ends. Null without a VM.
    static JNIEnv* env();

    static const char* className(JavaClass which);
    static jclass javaClass(JavaClass which);

    // The method, or null with no exception left pending when the class or
    // the method with that exact signature is missing.
    static jmethodID staticMethod(JNIEnv* env, JavaClass which, const char* name, const char* signature);
    static jmethodID method(JNIEnv* env, JavaClass which, const char* name, const char* signature);

    // Clears (and logs) an exception the Java side threw; true if there was one.
    static bool clearException(JNIEnv* env, const char* during);

    // UTF-8 to and from Java strings through UTF-16, so characters outside
    // the basic plane survive (the JNI "UTF" functions use modified UTF-8).
    // Invalid UTF-8 becomes U+FFFD. A null Java string gives "".
    static jstring newString(JNIEnv* env, const std::string& utf8);
    static std::string toUtf8(JNIEnv* env, jstring text);
};

} // namespace platform
