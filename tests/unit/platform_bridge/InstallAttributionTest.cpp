#include "src/platform/InstallAttribution.h"

#include "src/platform/ServiceSettings.h"
#include "src/platform/desktop/DesktopInstallAttribution.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using platform::DesktopInstallAttribution;
using platform::InstallAttribution;
using platform::ServiceSettings;

class InstallAttributionTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ServiceSettings::instance();
        ServiceSettings::instance().attributionAppToken = "abcdef123456";
        ServiceSettings::instance().attributionLaunchEventToken = "lau001";
        ServiceSettings::instance().attributionTutorialEventToken = "tut001";
        DesktopInstallAttribution::host().clear();
    }
    void TearDown() override {
        ServiceSettings::instance() = saved;
        InstallAttribution::install(nullptr);
        DesktopInstallAttribution::host().clear();
    }
    ServiceSettings saved;
};

TEST_F(InstallAttributionTest, DesktopRecordsTheLaunchSequenceInOrder) {
    InstallAttribution& attribution = InstallAttribution::instance();
    attribution.start();
    attribution.trackLaunch();
    attribution.pause();
    attribution.resume();
    attribution.trackTutorial();
    EXPECT_EQ(
        DesktopInstallAttribution::host().records(),
        (std::vector<std::string>{"start abcdef123456", "event lau001", "pause", "resume", "event tut001"}));
}

TEST_F(InstallAttributionTest, SecondStartIsIgnored) {
    auto& attribution = DesktopInstallAttribution::host();
    attribution.startService("abcdef123456");
    attribution.startService("zzzzzz999999");
    EXPECT_TRUE(attribution.started());
    EXPECT_EQ(attribution.records(), std::vector<std::string>{"start abcdef123456"});
}

class RecordingAttribution final : public InstallAttribution {
public:
    void startService(const std::string& token) override { calls.push_back("start:" + token); }
    void pause() override { calls.emplace_back("pause"); }
    void resume() override { calls.emplace_back("resume"); }
    void sendEvent(const std::string& token) override { calls.push_back("event:" + token); }
    std::vector<std::string> calls;
};

TEST_F(InstallAttributionTest, InstalledWrapperReplacesTheHostsUntilRemoved) {
    RecordingAttribution fake;
    InstallAttribution::install(&fake);
    InstallAttribution::instance().start();
    InstallAttribution::instance().trackTutorial();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start:abcdef123456", "event:tut001"}));
    EXPECT_TRUE(DesktopInstallAttribution::host().records().empty());

    InstallAttribution::install(nullptr);
    EXPECT_EQ(&InstallAttribution::instance(), &DesktopInstallAttribution::host());
}

TEST(ServiceSettings, BuildDefaultsAreValidTokens) {
    const ServiceSettings defaults = ServiceSettings::defaults();
    EXPECT_TRUE(ServiceSettings::isValidAppToken(defaults.attributionAppToken))
        << defaults.attributionAppToken;
    EXPECT_TRUE(ServiceSettings::isValidEventToken(defaults.attributionLaunchEventToken));
    EXPECT_TRUE(ServiceSettings::isValidEventToken(defaults.attributionTutorialEventToken));
    EXPECT_FALSE(defaults.termsPageUrl.empty());
}

TEST(ServiceSettings, EnvironmentOverridesTheBuildDefaults) {
    ::setenv("VELMONT_TERMS_PAGE_URL", "http://127.0.0.1:9/terms", 1);
    ::setenv("VELMONT_ATTRIBUTION_LAUNCH_EVENT", "abc123", 1);
    const ServiceSettings s = ServiceSettings::fromEnvironment();
    ::unsetenv("VELMONT_TERMS_PAGE_URL");
    ::unsetenv("VELMONT_ATTRIBUTION_LAUNCH_EVENT");
    EXPECT_EQ(s.termsPageUrl, "http://127.0.0.1:9/terms");
    EXPECT_EQ(s.attributionLaunchEventToken, "abc123");
    EXPECT_EQ(s.attributionAppToken, ServiceSettings::defaults().attributionAppToken);
}

TEST(ServiceSettings, TokenShapes) {
    struct Case {
        const char* token;
        bool app;
        bool event;
    };
    const Case cases[] = {
        {"abcdef123456", true, false},   {"ABCDEF123456", false, false}, {"abcdef12345", false, false},
        {"abcdef1234567", false, false}, {"abc-ef123456", false, false}, {"abc123", false, true},
        {"ab12", false, false},          {"abc 12", false, false},       {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceSettings::isValidAppToken(c.token), c.app) << c.token;
        EXPECT_EQ(ServiceSettings::isValidEventToken(c.token), c.event) << c.token;
    }
}

} // namespace
