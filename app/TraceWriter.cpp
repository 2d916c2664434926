/*
 * Turns trace events and log messages into JSON lines on a file or standard output. Once
 * installed, both sources end in write, which formats the line before it takes the lock, so that
 * threads wait for each other only during output. Formatting hides the id values first and then
 * repairs the UTF-8. Events that arrive before a successful open are dropped.
 */
#include "app/TraceWriter.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>

namespace {

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8Length(std::string_view s, size_t i) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test without
    // this cast.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned int min = 0;
    unsigned int cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = c & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // The minimum rejects overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes
    // must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

TraceWriter::~TraceWriter() {
    // The sink and the hook hold this object, so they go before the file closes.
    uninstall();
    if (out_ && ownsFile_) std::fclose(out_);
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    if (path == "-") {
        out_ = stdout;
        ownsFile_ = false;
        return true;
    }
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    ownsFile_ = true;
    return true;
}

void TraceWriter::install() {
    engine::Trace::setSink([this](const engine::TraceEvent& event) { write(event); });
    engine::setLogHook([this](engine::LogLevel level, std::string_view message) {
        static const char* const names[] = {"debug", "info", "warning", "error"};
        engine::TraceEvent event;
        // The level is an index here, so the names must keep the order of LogLevel.
        event.add("log", validUtf8(message)).add("level", names[static_cast<int>(level)]);
        write(event);
    });
}

void TraceWriter::uninstall() {
    engine::setLogHook(nullptr);
    engine::Trace::setSink(nullptr);
}

std::string TraceWriter::validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            // Skips one byte only, so a good character after a broken sequence survives: E2 82 41
            // gives two U+FFFD and then "A".
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string TraceWriter::withoutSecrets(std::string text) {
    // The ids an address of the game server carries in its query (the
    // in-app pages' addresses).
    for (const char* key : {"session_id=", "uid="}) {
        const size_t keyLength = std::strlen(key);
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + keyLength)) {
            // Only a whole field name counts: "&uid=7" is hidden, "&xuid=7" stays.
            if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&')) continue;
            const size_t value = at + keyLength;
            // Stopping at the quote keeps the JSON string closed when the value comes last:
            // ?uid=42" becomes ?uid=(hidden)".
            const size_t end = text.find_first_of("&#\"", value);
            text.replace(value, (end == std::string::npos ? text.size() : end) - value, kHidden);
        }
    }
    return text;
}

std::string TraceWriter::line(uint64_t frame, const engine::TraceEvent& event) {
    std::string fields = withoutSecrets(event.fieldsJson());
    std::string out = "{\"f\":" + std::to_string(frame);
    // An event without fields gets no comma: {"f":7}.
    if (!fields.empty()) out += "," + validUtf8(fields);
    out += "}\n";
    return out;
}

void TraceWriter::write(const engine::TraceEvent& event) {
    const std::string text = line(frame(), event);
    std::lock_guard lock(mutex_);
    if (!out_) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}
