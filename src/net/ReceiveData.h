#pragma once

#include <string>

#include <rapidjson/document.h>

// The envelope of a reply. One instance per operation; `init` puts it back
// to the values it has before any reply, so a reply that never comes leaves
// statusCode at 404.
class ReceiveData {
public:
    static constexpr const char* kInitialStatusTime = "1970-01-01 00:00:00";

    int versionCheck = 0;                        // "service_version_check": 1 = this app is too old
    int dataVersionCheck = 0;                    // "service_data_version_check": 1 = the data are too old
    int statusCode = 404;                        // "service_status_code"
    std::string statusTime = kInitialStatusTime; // "service_status_time"
    int errorCode = 0;                           // "error_code"
    int dataVersion = 0;                         // "data_version" (the data-version reply)
    // The operation's body record; owned by the operation, not by this.
    void* body = nullptr;

    void init(void* bodyRecord);
    // Reads the envelope keys present in `root` (an object): the ints only
    // when they are JSON integers, the time only when it is a string; the
    // time also sets the server-following clock.
    void readEnvelope(const rapidjson::Value& root);

    template <typename Body> Body* getBody() const { return static_cast<Body*>(body); }
};
