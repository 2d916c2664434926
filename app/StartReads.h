#pragma once

#include "engine/io/SettingsStore.h"

#include <cstddef>
#include <future>
#include <memory>
#include <string>

// The reads of the start that need no window: the settings store and the
// copy of the chapter content. They run on a worker while the window and its
// renderer open; the main thread takes their results before the first scene.
// The worker touches nothing but its request and its result.
class StartReads {
public:
    struct Request {
        std::string settingsPath;
        std::string contentSource; // empty: no content to copy
        std::string contentCopy;
    };
    struct Result {
        std::unique_ptr<engine::SettingsStore> settings;
        bool contentOk = true;
        std::string error; // why the content copy failed
        size_t copied = 0;
        size_t unchanged = 0;
    };

    StartReads() = default;
    StartReads(const StartReads&) = delete;
    StartReads& operator=(const StartReads&) = delete;
    // Waits for a worker whose result was never taken.
    ~StartReads();

    // The work itself, on the calling thread.
    static Result read(const Request& request);
    // Starts the work on a worker (on this thread when no thread can start).
    void start(const Request& request);
    // Waits for the work and hands over its result: once per start.
    Result take();

private:
    std::future<Result> pending_;
};
