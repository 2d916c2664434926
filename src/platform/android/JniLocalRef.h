#pragma once

#include <jni.h>

namespace platform {

// Deletes a local reference when it goes out of scope, so calls made from
// threads that never return to Java do not pile references up.
template <typename T> class JniLocalRef {
public:
    JniLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~JniLocalRef() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

} // namespace platform
