#pragma once

#include <string>

// The envelope of a request: what every operation sends before its own
// fields. One instance per operation, refilled on every call.
class SendData {
public:
    int appVersion = 0;             // "app_version"
    std::string uid = "0";          // "uid": the user id, or the device id for registration and take-over
    int dataVersion = 0;            // "data_version"
    std::string sessionId = "NGID"; // "session_id"; "" for registration, take-over and agreement update
    int reserved = 0;               // not sent
};
