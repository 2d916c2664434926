#pragma once

#include "engine/core/Trace.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

// The JSON-lines trace of a run (docs/app.md): every event becomes one
// object on its own line, with the frame number "f" first. Lines are written
// and flushed at once, so a run that dies leaves what happened before.
// Thread-safe: log lines may come from any thread.
class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // "-" is standard output. False with `error` when the file cannot be made.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return out_ != nullptr; }

    // Becomes the engine's trace sink and log hook (until `uninstall`).
    void install();
    void uninstall();

    // The frame that events are counted to from now on.
    void setFrame(uint64_t frame) { frame_.store(frame, std::memory_order_relaxed); }
    uint64_t frame() const { return frame_.load(std::memory_order_relaxed); }

    void write(const engine::TraceEvent& event);

    // {"f":N,<fields>} with every byte sequence that is not UTF-8 replaced,
    // so that each line stays valid JSON whatever a log line carried.
    static std::string line(uint64_t frame, const engine::TraceEvent& event);
    static std::string validUtf8(std::string_view text);
    // `text` with the values of the "session_id" and "uid" fields of any
    // address query replaced by kHidden: the trace never holds a secret.
    static std::string withoutSecrets(std::string text);
    static constexpr const char* kHidden = "(hidden)";

private:
    std::mutex mutex_;
    FILE* out_ = nullptr;
    bool ownsFile_ = false;
    std::atomic<uint64_t> frame_{0};
};
