#pragma once

// Runs the tests of the JNI bridges inside a desktop JVM: the test program
// creates the VM (JNI_CreateJavaVM) with the Java stand-ins of the app's
// classes on its class path and -Xcheck:jni, then has Java load the bridge
// library the way the app does (System.load, which runs JNI_OnLoad). The
// bridge library is also linked into this program, so the C++ calls below and
// the JVM reach the same copy of it.

#include "engine/core/TaskQueue.h"

#include <jni.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

class JavaVm {
public:
    // The VM of this process, created on first use. Null if it cannot start.
    static JNIEnv* env();

    // velmont.jnitest.CallLog
    static std::vector<std::string> takeCalls();
    static void setAnswer(const std::string& key, const std::string& value);
    static void reset();
    static bool lastCallerAlive();

    // A static void method taking an int, a String, or a String and a long.
    static void callStatic(const char* className, const char* method, int argument);
    static void callStatic(const char* className, const char* method, const std::string& argument);
    static void callStatic(const char* className, const char* method, const std::string& argument,
                           jlong number);

    static jstring javaString(const std::string& utf8);
    static std::string utf8(jstring text);
};

// Each test starts with an empty call log and main-thread queue.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(JavaVm::env(), nullptr) << "the Java VM did not start";
        JavaVm::reset();
        engine::TaskQueue::main().clear();
    }
    void TearDown() override {
        engine::TaskQueue::main().clear();
        EXPECT_FALSE(JavaVm::env()->ExceptionCheck()) << "a Java exception was left pending";
    }
    static size_t drain() { return engine::TaskQueue::main().drain(); }
};
