#pragma once

#include <string>

namespace platform {

// Addresses and tokens of the outside services the bridges talk to. Their
// defaults are build settings (CMake cache variables VELMONT_TERMS_PAGE_URL,
// VELMONT_STORE_PAGE_URL, VELMONT_INQUIRY_PAGE_URL, VELMONT_ATTRIBUTION_APP_TOKEN,
// VELMONT_ATTRIBUTION_LAUNCH_EVENT, VELMONT_ATTRIBUTION_TUTORIAL_EVENT); the environment variables of the
// same names override them when the program starts, and the host may set fields from its command line.
struct ServiceSettings {
    std::string termsPageUrl;
    // The app's page in the store, opened when the server says the app is
    // too old. Without a scheme it is a path below the game API base
    // address (storePageAddress), so the reference server on any port serves it.
    std::string storePageUrl;
    // The inquiry form, opened in the browser from the help screens with
    // the encoded device id appended directly (so it ends with the name of
    // the query value that takes it). Relative like storePageUrl.
    std::string inquiryPageUrl;
    std::string attributionAppToken;           // 12 lower-case letters and digits
    std::string attributionLaunchEventToken;   // 6 characters
    std::string attributionTutorialEventToken; // 6 characters

    // Build defaults only.
    static ServiceSettings defaults();
    // Build defaults with the environment's overrides.
    static ServiceSettings fromEnvironment();
    // The program's settings (fromEnvironment on first use).
    static ServiceSettings& instance();

    // storePageUrl as an address, a relative one put below `appUrl`.
    std::string storePageAddress(const std::string& appUrl) const;
    // inquiryPageUrl as an address, the same way.
    std::string inquiryPageAddress(const std::string& appUrl) const;

    static bool isValidAppToken(const std::string& token);
    static bool isValidEventToken(const std::string& token);
};

} // namespace platform
