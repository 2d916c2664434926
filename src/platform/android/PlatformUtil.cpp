/*
 * Shows the native message box, copies text to the clipboard and names the content folder. A
 * message box call stores its callback in g_pending and starts the Java dialog; the answer arrives
 * in onMessageBoxResult on another thread, which takes the callback out and posts it to the main
 * task queue.
 */
#include "src/platform/PlatformUtil.h"

#include "engine/core/TaskQueue.h"
#include "engine/io/FileUtils.h"
#include "src/platform/android/JniContext.h"
#include "src/platform/android/JniLocalRef.h"

#include <cstdio>
#include <mutex>

using platform::JniContext;
using platform::JniLocalRef;
using JavaClass = platform::JniContext::JavaClass;

namespace {
// The one pending message box. Written on the main thread, taken on the Java
// UI thread when the answer comes.
std::mutex g_pendingMutex;
// Guarded by g_pendingMutex; reached only through setPending and takePending.
PlatformUtil::MessageBoxCallback g_pending;

void setPending(PlatformUtil::MessageBoxCallback callback) {
    std::lock_guard lock(g_pendingMutex);
    g_pending = std::move(callback);
}

PlatformUtil::MessageBoxCallback takePending() {
    std::lock_guard lock(g_pendingMutex);
    PlatformUtil::MessageBoxCallback callback = std::move(g_pending);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    // Without this a second report might find a callback again.
    g_pending = nullptr;
    return callback;
}
} // namespace

void PlatformUtil::messageBox(MessageBoxCallback callback, const std::string& title,
                              const std::string& message, int flags, const std::string& firstLabel,
                              const std::string& secondLabel) {
    JNIEnv* env = JniContext::env();
    jmethodID show = JniContext::staticMethod(
        env, JavaClass::AppActivity, "showAlertDialog",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (show == nullptr) return;
    JniLocalRef jTitle(env, JniContext::newString(env, title));
    JniLocalRef jMessage(env, JniContext::newString(env, message));
    // The Java method takes four strings and no flags, so a button that is not wanted is passed as
    // an empty label. With flags 2 the second label is "", with 6 (2 | 4) both are filled.
    JniLocalRef jFirst(env, JniContext::newString(env, (flags & kButtonFirst) ? firstLabel : std::string()));
    JniLocalRef jSecond(env,
                        JniContext::newString(env, (flags & kButtonSecond) ? secondLabel : std::string()));
    // Checked before setPending, so a failed conversion leaves the callback of an earlier box in
    // place.
    if (!jTitle || !jMessage || !jFirst || !jSecond) return;
    // Stored before the dialog starts, because the answer comes on another thread and could arrive
    // before the call below returns.
    setPending(std::move(callback));
    env->CallStaticVoidMethod(JniContext::javaClass(JavaClass::AppActivity), show, jTitle.get(),
                              jMessage.get(), jFirst.get(), jSecond.get());
    if (JniContext::clearException(env, "showAlertDialog")) setPending(nullptr); // no box is showing
}

void PlatformUtil::messageBox(MessageBoxCallback callback, const std::string& title,
                              const std::string& message, int flags) {
    // This overload only adds the fixed labels; the flags still decide which of them are sent.
    messageBox(std::move(callback), title, message, flags, "OK", "キャンセル");
}

void PlatformUtil::copyText(const std::string& text) {
    JNIEnv* env = JniContext::env();
    jmethodID copy =
        JniContext::staticMethod(env, JavaClass::AppActivity, "copyText", "(Ljava/lang/String;)V");
    if (copy == nullptr) return;
    JniLocalRef jText(env, JniContext::newString(env, text));
    if (!jText) return;
    env->CallStaticVoidMethod(JniContext::javaClass(JavaClass::AppActivity), copy, jText.get());
    JniContext::clearException(env, "copyText");
}

std::string PlatformUtil::getCachePath() {
    // No separator is put in front of "assets", so this relies on writablePath() ending in a
    // slash.
    return engine::FileUtils::instance().writablePath() + "assets" + "/";
}

// The user closed the message box; Java reports it from its UI thread, and
// the callback runs on the main thread between frames. The callback is used
// once: a repeated report finds nothing pending.
extern "C" JNIEXPORT void JNICALL
Java_jp_co_norvane_appli_android_qvx_AppActivity_onMessageBoxResult(JNIEnv*, jclass, jint result) {
    // Taking and emptying happen under one lock, so of two reports only one gets the callback.
    PlatformUtil::MessageBoxCallback callback = takePending();
    if (!callback) {
        std::fprintf(stderr, "platform: message box result %d with no box pending\n",
                     static_cast<int>(result));
        return;
    }
    // The callback is moved into the task, so a box opened in the meantime can use g_pending
    // without affecting it.
    engine::TaskQueue::main().post(
        [callback = std::move(callback), result] { callback(static_cast<int>(result)); });
}
