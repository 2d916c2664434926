/*
 * Answers the device queries and vibration requests by calling static Java methods without
 * arguments. callVoid and callString do the work: lookup, call, exception check and, for strings,
 * conversion to UTF-8. A missing class or method makes a request do nothing and a query return "".
 */
#include "src/platform/NativeBridge.h"

#include "src/platform/android/JniContext.h"
#include "src/platform/android/JniLocalRef.h"

namespace platform {

namespace {
using JavaClass = JniContext::JavaClass;

void callVoid(JavaClass which, const char* name) {
    JNIEnv* env = JniContext::env();
    jmethodID id = JniContext::staticMethod(env, which, name, "()V");
    if (id == nullptr) return;
    env->CallStaticVoidMethod(JniContext::javaClass(which), id);
    JniContext::clearException(env, name);
}

std::string callString(JavaClass which, const char* name) {
    JNIEnv* env = JniContext::env();
    jmethodID id = JniContext::staticMethod(env, which, name, "()Ljava/lang/String;");
    if (id == nullptr) return {};
    // Wrapped before the exception check, so the reference is released on either way out.
    JniLocalRef<jstring> text(
        env, static_cast<jstring>(env->CallStaticObjectMethod(JniContext::javaClass(which), id)));
    if (JniContext::clearException(env, name)) return {};
    // A null string from Java also ends up as "".
    return JniContext::toUtf8(env, text.get());
}
} // namespace

// The string is the Java method's name and must match it exactly; a mismatch shows up only at run
// time, as a log line.
void NativeBridge::vibrateShort() {
    callVoid(JavaClass::AppActivity, "vibrateShort");
}
void NativeBridge::vibrateMiddle() {
    callVoid(JavaClass::AppActivity, "vibrateMiddle");
}
void NativeBridge::vibrateLong() {
    callVoid(JavaClass::AppActivity, "vibrateLong");
}
void NativeBridge::vibrateVeryLong() {
    callVoid(JavaClass::AppActivity, "vibrateVeryLong");
}
void NativeBridge::vibrateShortOnContinue() {
    callVoid(JavaClass::AppActivity, "vibrateShortOnContinue");
}
void NativeBridge::vibrateLongOnContinue() {
    callVoid(JavaClass::AppActivity, "vibrateLongOnContinue");
}

std::string NativeBridge::getUUID() {
    return callString(JavaClass::AppActivity, "getUUID");
}

std::string NativeBridge::getEncodedUUID() {
    return callString(JavaClass::AppActivity, "getEncodedUUID");
}

std::string NativeBridge::getDeviceName() {
    return callString(JavaClass::UtilityAndroid, "getDeviceName");
}

std::string NativeBridge::getOSVersion() {
    // The prefix is added here, so a Java result of "14" gives "Android 14", and a failed call
    // gives "Android " alone.
    return "Android " + callString(JavaClass::UtilityAndroid, "getOSVersion");
}

bool NativeBridge::isOtherAudioPlaying() {
    // A fixed answer with no Java call behind it.
    return false;
}

void NativeBridge::setCategoryAmbient() {}

} // namespace platform
