/*
 * Runs a game server inside the test process and sends it real HTTP requests over loopback. The
 * constructor starts the server and records the outcome, so a test checks started() before it
 * sends anything. call() builds the JSON envelope with request() and hands it to postRaw(), which
 * parses the answer into a Reply; get() fetches pages and files and leaves the JSON document
 * empty. Each request opens a client of its own, so no connection state carries over from one to
 * the next.
 */
#pragma once

#include "server/GameServer.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A velmont-server on an ephemeral loopback port with the test master data,
// and a raw HTTP client that speaks to it the way the app does.
class ServerHarness {
public:
    // A rapidjson document cannot be copied, so a Reply can only be moved. http stays 0 when no
    // response arrived.
    struct Reply {
        int http = 0;
        rapidjson::Document doc;
        std::string text;
        int status() const { return member("service_status_code"); }
        int error() const { return member("error_code"); }
        // Gives -1 when the reply is no JSON object, lacks the key or holds something other than
        // an int, so a failed request never looks like error code 0.
        int member(const char* key) const {
            return doc.IsObject() && doc.HasMember(key) && doc[key].IsInt() ? doc[key].GetInt() : -1;
        }
        // Needs hasBody() to be true: rapidjson asserts when a missing member is looked up this
        // way.
        const rapidjson::Value& body() const { return doc["body"]; }
        bool hasBody() const { return doc.IsObject() && doc.HasMember("body"); }
    };

    // Without the variable, paths are relative to the working directory, so the tests then have to
    // run from the source root.
    static std::string sourceDir() {
        const char* dir = std::getenv("VELMONT_SOURCE_DIR");
        return dir ? dir : ".";
    }
    static std::string fixtureContent() { return sourceDir() + "/tests/integration/server/content"; }

    static server::ServerConfig defaultConfig() {
        server::ServerConfig config;
        config.contentRoot = fixtureContent();
        config.secretKey = "test-key-0123456789abcdef";
        return config;
    }

    explicit ServerHarness(server::ServerConfig config = defaultConfig()) : server_(std::move(config)) {
        std::string error;
        // A failed start does not throw; it is kept for started() and startError().
        started_ = server_.start(error);
        startError_ = error;
    }

    bool started() const { return started_; }
    const std::string& startError() const { return startError_; }
    server::GameServer& server() { return server_; }

    Reply postRaw(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", server_.port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(5, 0);
        Reply reply;
        auto res = client.Post(path, body, "application/json");
        if (!res) return reply;
        reply.http = res->status;
        reply.text = res->body;
        // Text that is not valid JSON leaves doc null, and member() and hasBody() cope with that.
        // The raw text stays available.
        reply.doc.Parse(res->body.c_str());
        return reply;
    }

    Reply get(const std::string& path, int* httpStatus = nullptr) {
        httplib::Client client("127.0.0.1", server_.port());
        client.set_read_timeout(5, 0);
        Reply reply;
        auto res = client.Get(path);
        if (res) {
            reply.http = res->status;
            reply.text = res->body;
        }
        // Written even when the request failed, as 0, so a status from an earlier call cannot
        // linger in the caller's variable.
        if (httpStatus) *httpStatus = reply.http;
        return reply;
    }

    // The request document of the app: envelope keys first, then `rest`,
    // the further members as JSON text without braces ("\"body\":1").
    static std::string request(const std::string& uid, const std::string& session,
                               const std::string& rest = "", int appVersion = 1020, int dataVersion = 3) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("app_version"), w.Int(appVersion);
        w.Key("uid"), w.String(uid.c_str());
        w.Key("data_version"), w.Int(dataVersion);
        w.Key("session_id"), w.String(session.c_str());
        w.EndObject();
        std::string text = buffer.GetString();
        // The insertion point is just before the closing brace. With rest = "body":1, the end
        // ..."session_id":"s"} becomes ..."session_id":"s","body":1}.
        if (!rest.empty()) text.insert(text.size() - 1, "," + rest);
        return text;
    }

    Reply call(const std::string& category, const std::string& action, const std::string& uid,
               const std::string& session, const std::string& rest = "") {
        return postRaw("/application/" + category + "/" + action, request(uid, session, rest));
    }

    // Registers `uid` and fetches its first session, as the title scene does.
    std::string registerAndLogIn(const std::string& uid) {
        call("user", "register", uid, "", R"("body":{"nickname":"","agreement_version":2})");
        Reply titles = call("user", "titleInfoList", uid, "");
        // The session comes from the titleInfoList reply; the reply to register is not looked at.
        // An empty string means that no body came back.
        return titles.hasBody() ? titles.body()["session_id"].GetString() : std::string();
    }

private:
    server::GameServer server_;
    bool started_ = false;
    std::string startError_;
};
