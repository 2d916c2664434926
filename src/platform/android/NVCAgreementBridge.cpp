/*
 * Shows the terms page through the Java plugin and brings the user's answer back to the main
 * thread. present() copies this bridge's callbacks into the process-wide listener, marks that one
 * live and gives its address to a new Java listener object. The Java object returns the address
 * with each answer; queueAnswer posts it to the main task queue, where
 * NVComplianceListener::dispatch takes over. The destructor undoes this for a bridge that has
 * shown the page.
 */
#include "src/platform/NVCAgreementBridge.h"

#include "engine/core/TaskQueue.h"
#include "src/platform/android/JniContext.h"
#include "src/platform/android/JniLocalRef.h"

namespace platform {

namespace {
using JavaClass = JniContext::JavaClass;
using Event = NVComplianceListener::Event;

// In order: the listener, the version, the page URL, the force flag, a second flag and three
// strings. The arguments in present() must follow this exactly, as JNI does not check them.
constexpr const char* kShowSignature =
    "(Ljp/co/norvane/android/compliance/vexaplugin/NVComplianceVexaPluginListener;"
    "ILjava/lang/String;ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

void callPluginVoid(const char* name) {
    JNIEnv* env = JniContext::env();
    jmethodID id = JniContext::staticMethod(env, JavaClass::AgreementPlugin, name, "()V");
    if (id == nullptr) return;
    env->CallStaticVoidMethod(JniContext::javaClass(JavaClass::AgreementPlugin), id);
    JniContext::clearException(env, name);
}

// Answers come on the Java UI thread; they are run on the main thread, where
// the address is checked against the live listener before anything is used.
void queueAnswer(jlong address, Event event) {
    // Captures only the number and the event, so nothing behind the address is read on the Java
    // thread.
    engine::TaskQueue::main().post(
        [address, event] { NVComplianceListener::dispatch(static_cast<std::int64_t>(address), event); });
}
} // namespace

NVCAgreementBridge::~NVCAgreementBridge() {
    // A bridge that got no further than the method lookup leaves the shared listener alone,
    // because another bridge may be using it.
    if (shown_) {
        NVComplianceListener& shared = NVComplianceListener::processListener();
        // Live status is withdrawn only if the shared listener still holds it, so another live
        // listener is not displaced.
        if (NVComplianceListener::isLive(shared.address())) NVComplianceListener::setLive(nullptr);
        shared.clearCallbacks();
    }
    callPluginVoid("release");
}

void NVCAgreementBridge::show(int version, const std::string& pageUrl) {
    present(version, pageUrl, false);
}

void NVCAgreementBridge::showForce(int version, const std::string& pageUrl) {
    present(version, pageUrl, true);
}

void NVCAgreementBridge::present(int version, const std::string& pageUrl, bool force) {
    JNIEnv* env = JniContext::env();
    jmethodID show = JniContext::staticMethod(env, JavaClass::AgreementPlugin, "show", kShowSignature);
    jmethodID create = JniContext::method(env, JavaClass::PluginListener, "<init>", "(J)V");
    // Both lookups come before any shared state changes: without the plugin, the listener and
    // shown_ stay as they were.
    if (show == nullptr || create == nullptr) return;

    NVComplianceListener& shared = NVComplianceListener::processListener();
    // Java gets the shared listener's address and not that of listener_, so the callbacks must be
    // copied over. This happens before the Java call, so that an answer finds them in place.
    shared.copyCallbacksFrom(listener_);
    NVComplianceListener::setLive(&shared);
    // Set before the calls that can still fail, so the destructor cleans up the shared listener
    // even if no page appeared.
    shown_ = true;

    JniLocalRef<jobject> javaListener(env, env->NewObject(JniContext::javaClass(JavaClass::PluginListener),
                                                          create, static_cast<jlong>(shared.address())));
    // The exception has to be cleared before newString makes the next JNI call.
    if (JniContext::clearException(env, "creating the terms listener") || !javaListener) return;
    JniLocalRef jUrl(env, JniContext::newString(env, pageUrl));
    if (!jUrl) return;
    // Variadic arguments are not converted to the signature's types, hence the explicit casts. The
    // second flag is fixed to false and the last three strings to null.
    env->CallStaticVoidMethod(JniContext::javaClass(JavaClass::AgreementPlugin), show, javaListener.get(),
                              static_cast<jint>(version), jUrl.get(),
                              static_cast<jboolean>(force ? JNI_TRUE : JNI_FALSE),
                              static_cast<jboolean>(JNI_FALSE), nullptr, nullptr, nullptr);
    JniContext::clearException(env, "show");
}

bool NVCAgreementBridge::isAgreed(int version) {
    JNIEnv* env = JniContext::env();
    jmethodID id = JniContext::staticMethod(env, JavaClass::AgreementPlugin, "isAgreed", "(I)Z");
    if (id == nullptr) return false;
    const jboolean agreed = env->CallStaticBooleanMethod(JniContext::javaClass(JavaClass::AgreementPlugin),
                                                         id, static_cast<jint>(version));
    // After a throw the returned value means nothing, so this test comes first. A missing plugin
    // or an exception counts as not agreed.
    if (JniContext::clearException(env, "isAgreed")) return false;
    return agreed == JNI_TRUE;
}

void NVCAgreementBridge::resetAgreement() {
    callPluginVoid("resetAgreement");
}

} // namespace platform

extern "C" {

// The VM finds this function by its name, which encodes the Java package, class and method;
// renaming either side breaks the link. The same holds for the three below.
JNIEXPORT void JNICALL
Java_jp_co_norvane_android_compliance_vexaplugin_NVComplianceVexaPluginListener_OnPluginAgree(JNIEnv*,
                                                                                              jobject,
                                                                                              jlong address) {
    platform::queueAnswer(address, platform::Event::Agree);
}

JNIEXPORT void JNICALL
Java_jp_co_norvane_android_compliance_vexaplugin_NVComplianceVexaPluginListener_OnPluginCancel(
    JNIEnv*, jobject, jlong address) {
    platform::queueAnswer(address, platform::Event::Cancel);
}

JNIEXPORT void JNICALL
Java_jp_co_norvane_android_compliance_vexaplugin_NVComplianceVexaPluginListener_OnPluginDecline(
    JNIEnv*, jobject, jlong address) {
    platform::queueAnswer(address, platform::Event::Decline);
}

JNIEXPORT void JNICALL
Java_jp_co_norvane_android_compliance_vexaplugin_NVComplianceVexaPluginListener_OnPluginDismiss(
    JNIEnv*, jobject, jlong address) {
    platform::queueAnswer(address, platform::Event::Dismiss);
}

} // extern "C"
