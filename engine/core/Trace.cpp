/*
 * Builds trace events as ordered pairs of key and JSON text, and passes them to a single
 * process-wide sink. Values are encoded as they are added, so fieldsJson() only quotes the keys
 * and joins the pairs. The sink is replaced and called without a lock.
 */
#include "engine/core/Trace.h"

#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// Being a function-local static, the sink is constructed on first use, even when that happens
// during static initialization.
Trace::Sink& sink() {
    static Trace::Sink s;
    return s;
}
} // namespace

std::string TraceEvent::quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // character test below without this cast.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

TraceEvent& TraceEvent::add(std::string_view key, std::string_view text) {
    fields_.emplace_back(std::string(key), quote(text));
    return *this;
}

TraceEvent& TraceEvent::add(std::string_view key, long long number) {
    fields_.emplace_back(std::string(key), std::to_string(number));
    return *this;
}

TraceEvent& TraceEvent::add(std::string_view key, double number) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(number)) {
        fields_.emplace_back(std::string(key), "null");
        return *this;
    }
    char buf[32];
    // Ten significant digits: 0.1f widened to double is written as 0.1000000015.
    std::snprintf(buf, sizeof buf, "%.10g", number);
    fields_.emplace_back(std::string(key), buf);
    return *this;
}

TraceEvent& TraceEvent::add(std::string_view key, bool value) {
    fields_.emplace_back(std::string(key), value ? "true" : "false");
    return *this;
}

TraceEvent& TraceEvent::addJson(std::string_view key, std::string json) {
    fields_.emplace_back(std::string(key), std::move(json));
    return *this;
}

std::string TraceEvent::fieldsJson() const {
    std::string out;
    for (const auto& [key, value] : fields_) {
        if (!out.empty()) out.push_back(',');
        out += quote(key);
        out.push_back(':');
        out += value;
    }
    return out;
}

std::string_view TraceEvent::kind() const {
    // The view points into the event's own key, so it must not outlive the event or a later add().
    return fields_.empty() ? std::string_view() : std::string_view(fields_.front().first);
}

void Trace::setSink(Sink s) {
    sink() = std::move(s);
}

bool Trace::enabled() {
    return static_cast<bool>(sink());
}

void Trace::emit(const TraceEvent& event) {
    if (auto& s = sink()) s(event);
}

} // namespace engine
