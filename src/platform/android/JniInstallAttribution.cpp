/*
 * Passes attribution calls on to static Java methods and chooses which InstallAttribution the
 * program uses. instance() returns the object given to install(), or the JNI-backed host() when
 * there is none. The four overrides differ only in method name, signature and strings, which
 * callClient converts, passes and releases.
 */
#include "src/platform/android/JniInstallAttribution.h"

#include "src/platform/android/JniContext.h"
#include "src/platform/android/JniLocalRef.h"

#include <initializer_list>
#include <vector>

namespace platform {

namespace {
using JavaClass = JniContext::JavaClass;

// Returns the pointer by reference so that install() can write it. The object is not owned and
// must outlive its use; installing null brings host() back.
InstallAttribution*& installed() {
    static InstallAttribution* attribution = nullptr;
    return attribution;
}

// Calls a static void method of the client whose arguments are all strings.
void callClient(const char* name, const char* signature, std::initializer_list<std::string> arguments) {
    JNIEnv* env = JniContext::env();
    jmethodID id = JniContext::staticMethod(env, JavaClass::AttributionClient, name, signature);
    // Also covers a thread without an environment, for which staticMethod returns null.
    if (id == nullptr) return;
    std::vector<jstring> strings;
    for (const std::string& argument : arguments)
        strings.push_back(JniContext::newString(env, argument));
    // If one string could not be made the call is skipped, but the others are still released
    // below.
    bool complete = true;
    for (jstring s : strings)
        complete = complete && s != nullptr;
    if (complete) {
        jclass cls = JniContext::javaClass(JavaClass::AttributionClient);
        // The variadic JNI call takes its arguments one by one, and their number must match the
        // signature. startService passes three strings and so lands in case 3.
        switch (strings.size()) {
        case 0: env->CallStaticVoidMethod(cls, id); break;
        case 1: env->CallStaticVoidMethod(cls, id, strings[0]); break;
        case 3: env->CallStaticVoidMethod(cls, id, strings[0], strings[1], strings[2]); break;
        default: complete = false; break;
        }
        JniContext::clearException(env, name);
    }
    // A natively attached thread does not return to Java, which would otherwise free these
    // references.
    for (jstring s : strings)
        if (s != nullptr) env->DeleteLocalRef(s);
}
} // namespace

InstallAttribution& InstallAttribution::instance() {
    InstallAttribution* attribution = installed();
    return attribution ? *attribution : JniInstallAttribution::host();
}

void InstallAttribution::install(InstallAttribution* attribution) {
    installed() = attribution;
}

JniInstallAttribution& JniInstallAttribution::host() {
    static JniInstallAttribution attribution;
    return attribution;
}

void JniInstallAttribution::startService(const std::string& appToken) {
    callClient("start", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
               {appToken, kEnvironment, kLogLevel});
}

void JniInstallAttribution::pause() {
    callClient("onPause", "()V", {});
}

void JniInstallAttribution::resume() {
    callClient("onResume", "()V", {});
}

void JniInstallAttribution::sendEvent(const std::string& eventToken) {
    callClient("trackEvent", "(Ljava/lang/String;)V", {eventToken});
}

} // namespace platform
