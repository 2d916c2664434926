/*
 * Builds a one-line JSON summary of a finished operation from JSON texts and plain values. The
 * texts are parsed and written again rather than pasted in, so line breaks between their tokens
 * vanish and bad input cannot spoil the line.
 */
#include "src/net/ReplyReport.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {
// Copies `json` into the writer as a value, or null when it is not JSON.
void writeJson(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError())
        w.Null();
    else
        doc.Accept(w);
}
} // namespace

std::string ReplyReport::toJsonLine(const std::string& sentJson, bool calledBack, int condition,
                                    int errorCode, const std::string& bodyJson) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    // Without a sent text the key is left out, not written as null.
    if (!sentJson.empty()) {
        w.Key("sent");
        writeJson(w, sentJson);
    }
    w.Key("result");
    w.String(calledBack ? "callback" : "condition");
    // Independent of `calledBack`, so a "callback" result can carry a condition too.
    if (condition != 0) {
        w.Key("condition");
        w.Int(condition);
    }
    w.Key("error_code");
    w.Int(errorCode);
    w.Key("body");
    // An empty text fails to parse and gives "body":null.
    writeJson(w, bodyJson);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
