// The demo chapter (content/demo/scripts/c001/scripts/chapter_02_0N.s) played
// by `velmont-tool run` with --tap-on-wait: each ticket reaches its ending
// with the flags of the path taken, the three use every instruction, and a
// reader's touches on "ログ" and "設定" open the backlog and the settings
// panel, where a new text speed is chosen and stored.
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "src/story/OpcodeMap.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestName.h"
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kLocal = std::string(VELMONT_DEMO_CONTENT) + "/local";

std::string script(int ticket) {
    return kLocal + "/c001/scripts/chapter_02_0" + std::to_string(ticket) + ".bin";
}

// Design points of the story UI (images/adv/AdvScene2.csb) and of the
// panels on a 750 x 1334 screen (docs/story-ui.md).
constexpr const char* kLogButton = "650,370";
constexpr const char* kSettingButton = "640,1250";
constexpr const char* kBackLogClose = "375,355";
constexpr const char* kFastSpeed = "445,500";
constexpr const char* kOk = "375,180";
constexpr int kOpeningFrames = 20; // the panels open in 16 and 17 frames

struct TicketRun {
    int exitCode = -1;
    std::vector<std::pair<long, int>> phases; // frame, phase
    std::vector<std::string> ops;
    std::string endReason;
    int endPhase = -1;
    std::string flags; // the final line's "u" and "s", as JSON
    std::string raw;

    // The first frame from `after` on at which the phase became `phase`.
    long phaseFrom(int phase, long after) const {
        for (const auto& [frame, p] : phases)
            if (p == phase && frame >= after) return frame;
        return -1;
    }
};

std::string capture(const std::string& command) {
    return testsupport::runReadingOutput(command).out;
}

TicketRun play(int ticket, const std::string& args) {
    TicketRun run;
    const std::string command = std::string(VELMONT_TOOL_PATH) + " run " + script(ticket) + " --content " +
                                kLocal + " --title 1 --nickname ユイ --tap-on-wait " + args + " 2>/dev/null";
    auto program = testsupport::runReadingOutput(command);
    run.exitCode = program.exitCode;
    run.raw = std::move(program.out);
    std::istringstream lines(run.raw);
    std::string line;
    while (std::getline(lines, line)) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        if (!doc.IsObject() || !doc.HasMember("f")) continue;
        if (doc.HasMember("op")) {
            run.ops.emplace_back(doc["op"].GetString());
        } else if (doc.HasMember("end")) {
            run.endReason = doc["end"].GetString();
            run.endPhase = doc["phase"].GetInt();
            run.flags = line.substr(line.find("\"u\""));
        } else if (doc.HasMember("phase")) {
            run.phases.emplace_back(doc["f"].GetInt64(), doc["phase"].GetInt());
        }
    }
    return run;
}

class DemoChapterTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-chapter-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(fs::exists(script(1))) << "the demo content is not built";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(DemoChapterTest, EachTicketEndsWithThePathTaken) {
    struct Case {
        int ticket;
        std::string choices;
        int endPhase;
        std::string flags;
    } cases[] = {
        {1, "--choose 0", 9, R"("u": {"20": 1}, "s": {}})"},
        {1, "--choose 1", 9, R"("u": {"20": 2}, "s": {}})"},
        // The key is found (story flag 1 counts it), then the honest answer; ends at the save point.
        {2, "--choose 2 --choose 0", 12, R"("u": {"21": 3, "22": 1, "23": 1}, "s": {"1": 1}})"},
        {2, "--choose 0 --choose 1 --sflag 1=4", 12, R"("u": {"21": 1, "22": 1, "23": 2}, "s": {"1": 5}})"},
        // The question's answer a gives the score 2a + 1.
        {3, "--choose 0", 14, R"("u": {"24": 1, "30": 3}, "s": {}})"},
        {3, "--choose 2", 14, R"("u": {"24": 3, "30": 7}, "s": {}})"},
    };
    for (const auto& c : cases) {
        const TicketRun run = play(c.ticket, c.choices);
        EXPECT_EQ(run.exitCode, 0) << c.ticket << " " << c.choices;
        EXPECT_EQ(run.endReason, "phase") << c.ticket << " " << c.choices;
        EXPECT_EQ(run.endPhase, c.endPhase) << c.ticket << " " << c.choices;
        EXPECT_EQ(run.flags, c.flags) << c.ticket << " " << c.choices;
    }
}

TEST_F(DemoChapterTest, TheThreeTicketsUseEveryInstruction) {
    std::set<std::string> written;
    std::set<std::string> played;
    for (int ticket = 1; ticket <= 3; ++ticket) {
        std::istringstream listing(capture(std::string(VELMONT_TOOL_PATH) + " disasm " + script(ticket)));
        for (std::string line; std::getline(listing, line);) {
            std::istringstream words(line);
            std::string word;
            if (words >> word) written.insert(word);
        }
        const TicketRun run = play(ticket, "--choose 0 --choose 0");
        played.insert(run.ops.begin(), run.ops.end());
    }
    for (const OpcodeInfo& info : OpcodeMap::all()) {
        const std::string mnemonic(OpcodeMap::mnemonic(info));
        EXPECT_TRUE(written.count(mnemonic)) << mnemonic << " is not in the demo chapter";
        // END255 stands behind the ending, where nothing reaches it.
        if (mnemonic == "END255") continue;
        EXPECT_TRUE(played.count(std::string(info.name))) << mnemonic << " never runs";
    }
}

TEST_F(DemoChapterTest, TheButtonsOpenTheSettingsPanelAndTheBacklog) {
    const TicketRun plain = play(1, "--choose 0");
    ASSERT_EQ(plain.exitCode, 0);
    // The second page feed: a touch on "設定" there, then "速い" and OK in the panel.
    const long secondPage = plain.phaseFrom(2, plain.phaseFrom(2, 1) + 1);
    ASSERT_GT(secondPage, 0);
    const long settingAt = secondPage + 1;
    const long fastAt = settingAt + kOpeningFrames;
    const long okAt = fastAt + 5;
    const std::string settingsFile = path("settings.sqlite");
    const std::string settingsTouches = " --settings " + settingsFile + " --touch " +
                                        std::to_string(settingAt) + ":" + kSettingButton + " --touch " +
                                        std::to_string(fastAt) + ":" + kFastSpeed + " --touch " +
                                        std::to_string(okAt) + ":" + kOk;
    const TicketRun withSettings = play(1, "--choose 0" + settingsTouches);
    ASSERT_EQ(withSettings.exitCode, 0);
    EXPECT_EQ(withSettings.phaseFrom(1, settingAt), settingAt + 1) << "the panel opens when the touch ends";
    const long panelClosed = withSettings.phaseFrom(2, settingAt + 1);
    EXPECT_GT(panelClosed, okAt) << "back to the page once the panel has closed";

    // Then "ログ" on the next page: the backlog shows the pages read so far.
    const long nextPage = withSettings.phaseFrom(2, withSettings.phaseFrom(2, panelClosed + 1) + 1);
    ASSERT_GT(nextPage, 0);
    const long logAt = nextPage + 1;
    const long closeAt = logAt + kOpeningFrames + 5;
    fs::remove(settingsFile);
    const std::string shots = " --screenshot " + std::to_string(fastAt - 2) + ":" + path("panel.png") +
                              " --screenshot " + std::to_string(logAt + kOpeningFrames) + ":" +
                              path("backlog.png") + " --screenshot " + std::to_string(closeAt + 30) + ":" +
                              path("after.png");
    const TicketRun full =
        play(1, "--choose 0" + settingsTouches + " --touch " + std::to_string(logAt) + ":" + kLogButton +
                    " --touch " + std::to_string(closeAt) + ":" + kBackLogClose + shots);
    ASSERT_EQ(full.exitCode, 0);
    EXPECT_EQ(full.endPhase, 9);
    EXPECT_EQ(full.flags, plain.flags) << "the story goes on as without the detours";
    EXPECT_EQ(full.phaseFrom(3, logAt), logAt + 1);
    EXPECT_GT(full.phaseFrom(2, logAt + 1), closeAt) << "the backlog holds the story until it has closed";

    engine::SettingsStore store(settingsFile);
    EXPECT_EQ(store.getInt("text_speed", -1), 254);
    EXPECT_FALSE(store.has("text_window")) << "only what was changed is written";

    const auto panel = engine::Image::load(path("panel.png"));
    const auto backlog = engine::Image::load(path("backlog.png"));
    const auto after = engine::Image::load(path("after.png"));
    ASSERT_TRUE(panel && backlog && after);
    const auto at = [](const engine::Image& image, int x, int yUp) { return image.pixel(x, 1334 - 1 - yUp); };
    // The panel's pale base above its BGM row.
    const engine::Color4B base = at(*panel, 375, 1060);
    EXPECT_GT(base.r, 230);
    EXPECT_GT(base.g, 215);
    // The backlog's white close button below its dark frame, and the frame itself.
    const engine::Color4B close = at(*backlog, 300, 355);
    EXPECT_GT(close.r, 230);
    EXPECT_GT(close.g, 230);
    const engine::Color4B frame = at(*backlog, 375, 1000);
    EXPECT_LT(frame.r, 60);
    // Afterwards neither is left on screen.
    EXPECT_LT(at(*after, 375, 1060).g, 200);
    EXPECT_LT(at(*after, 300, 355).g, 200);
}

} // namespace
