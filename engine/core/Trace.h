#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One event of the program's trace: ordered key / value pairs that the sink
// writes as one JSON object (the headless app host adds the frame number).
class TraceEvent {
public:
    TraceEvent& add(std::string_view key, std::string_view text);
    TraceEvent& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
    TraceEvent& add(std::string_view key, const std::string& text) { return add(key, std::string_view(text)); }
    TraceEvent& add(std::string_view key, long long number);
    TraceEvent& add(std::string_view key, int number) { return add(key, static_cast<long long>(number)); }
    TraceEvent& add(std::string_view key, double number);
    TraceEvent& add(std::string_view key, bool value);
    // A value that is already JSON (an object or an array).
    TraceEvent& addJson(std::string_view key, std::string json);

    // The pairs as `"k":v,"k2":v2` (no braces).
    std::string fieldsJson() const;
    // The first key (what kind of event this is).
    std::string_view kind() const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    static std::string quote(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The one sink of trace events. Without a sink, emitting costs one check.
class Trace {
public:
    using Sink = std::function<void(const TraceEvent&)>;
    static void setSink(Sink sink);
    static bool enabled();
    // Main thread.
    static void emit(const TraceEvent& event);
};

} // namespace engine
