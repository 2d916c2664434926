/*
 * Resets the envelope before a request and then overwrites just the fields a reply supplies, so
 * after init() any missing key shows its starting value.
 */
#include "src/net/ReceiveData.h"

#include "src/platform/CommonUtil.h"

void ReceiveData::init(void* bodyRecord) {
    versionCheck = 0;
    dataVersionCheck = 0;
    statusCode = 404;
    statusTime = kInitialStatusTime;
    errorCode = 0;
    dataVersion = 0;
    body = bodyRecord;
}

void ReceiveData::readEnvelope(const rapidjson::Value& root) {
    if (!root.IsObject()) return;
    auto readInt = [&](const char* key, int& out) {
        auto it = root.FindMember(key);
        // IsInt() refuses 1.0, "1" and numbers beyond 32 bits; the field then keeps its value.
        if (it != root.MemberEnd() && it->value.IsInt()) out = it->value.GetInt();
    };
    readInt("service_version_check", versionCheck);
    readInt("service_data_version_check", dataVersionCheck);
    readInt("service_status_code", statusCode);
    readInt("error_code", errorCode);
    readInt("data_version", dataVersion);
    auto time = root.FindMember("service_status_time");
    if (time != root.MemberEnd() && time->value.IsString()) {
        // The explicit length avoids a scan for the terminator.
        statusTime.assign(time->value.GetString(), time->value.GetStringLength());
        CommonUtil::setCurrentNetworkTime(statusTime);
    }
}
