// The demo's stage tour (content/demo/scripts/c001/scripts/stage_tour.s)
// played by `velmont-tool run` against the demo content, with the content
// server on a loopback port for the background that only it has, and the
// choice and the question answered by touch (--choose). A first
// run gives the trace; a second one, with the same input and so the same
// frames, takes screenshots at frames found in the first.
#include "engine/render/Image.h"
#include "server/GameServer.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace engine {
std::ostream& operator<<(std::ostream& out, const Color4B& c) {
    return out << "(" << static_cast<int>(c.r) << ", " << static_cast<int>(c.g) << ", "
               << static_cast<int>(c.b) << ")";
}
} // namespace engine

namespace {

namespace fs = std::filesystem;

const std::string kContent = VELMONT_DEMO_CONTENT;
const std::string kLocal = kContent + "/local";
const std::string kServer = kContent + "/server";
const std::string kScript = kLocal + "/c001/scripts/stage_tour.bin";

struct Instruction {
    long frame = 0;
    std::string op;
    std::vector<int> numbers;
    std::string text;
};

struct TourRun {
    int exitCode = -1;
    std::vector<Instruction> instructions;
    std::vector<std::pair<long, int>> phases; // frame, phase
    std::string endReason;
    int endPhase = -1;
    std::map<std::string, int> uFlags;
    std::string raw;
};

TourRun play(const std::string& args) {
    TourRun run;
    const std::string command = std::string(VELMONT_TOOL_PATH) + " run " + kScript + " --content " + kLocal +
                                " --title 1 --tap-on-wait --choose 1 --choose 1 " + args + " 2>/dev/null";
    auto program = testsupport::runReadingOutput(command);
    run.exitCode = program.exitCode;
    run.raw = std::move(program.out);
    std::istringstream lines(run.raw);
    std::string line;
    while (std::getline(lines, line)) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        if (!doc.IsObject() || !doc.HasMember("f")) continue;
        const long frame = doc["f"].GetInt64();
        if (doc.HasMember("op")) {
            Instruction in;
            in.frame = frame;
            in.op = doc["op"].GetString();
            for (const auto& arg : doc["args"].GetArray()) {
                if (arg.IsInt()) in.numbers.push_back(arg.GetInt());
                if (arg.IsString()) in.text = arg.GetString();
            }
            run.instructions.push_back(std::move(in));
        } else if (doc.HasMember("end")) {
            run.endReason = doc["end"].GetString();
            run.endPhase = doc["phase"].GetInt();
            // The flags the tour's choice and question set.
            for (const char* key : {"20", "21"}) {
                if (doc["u"].HasMember(key)) run.uFlags[key] = doc["u"][key].GetInt();
            }
        } else if (doc.HasMember("phase")) {
            run.phases.emplace_back(frame, doc["phase"].GetInt());
        }
    }
    return run;
}

class StageTourTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server::ServerConfig config;
        config.contentRoot = kServer;
        config.secretKey = "stage-e2e-key-0123456789";
        server_ = new server::GameServer(config);
        std::string error;
        started_ = server_->start(error);
        startError_ = error;
        if (started_) first_ = new TourRun(play("--cont-url " + server_->contUrl()));
    }
    static void TearDownTestSuite() {
        if (server_) server_->stop();
        delete server_;
        delete first_;
        server_ = nullptr;
        first_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_) << startError_;
        ASSERT_NE(first_, nullptr);
        ASSERT_EQ(first_->exitCode, 0) << first_->raw.substr(0, 2000);
    }

    // The index of the n-th instruction `op` (with these leading numbers).
    static size_t find(const std::string& op, std::vector<int> numbers = {}, int nth = 0) {
        const auto& list = first_->instructions;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].op != op) continue;
            if (numbers.size() > list[i].numbers.size() ||
                !std::equal(numbers.begin(), numbers.end(), list[i].numbers.begin()))
                continue;
            if (nth-- == 0) return i;
        }
        ADD_FAILURE() << "no " << op << " in the trace";
        return list.size() - 1;
    }
    static long frameOf(size_t index) { return first_->instructions[index].frame; }
    // Frames the script stood still after instruction `index` (a wait on the stage).
    static long framesAfter(size_t index) { return frameOf(index + 1) - frameOf(index); }

    static server::GameServer* server_;
    static TourRun* first_;
    static bool started_;
    static std::string startError_;
};

server::GameServer* StageTourTest::server_ = nullptr;
TourRun* StageTourTest::first_ = nullptr;
bool StageTourTest::started_ = false;
std::string StageTourTest::startError_;

TEST_F(StageTourTest, TheTourPlaysToItsEnd) {
    EXPECT_EQ(first_->endReason, "phase");
    EXPECT_EQ(first_->endPhase, 9);
    EXPECT_EQ(first_->instructions.back().op, "END");
}

// The reader touched the second button of the choice and the second card
// of the question (then OK): U flags 20 and 21 record both.
TEST_F(StageTourTest, TheChoiceAndTheQuestionAreAnsweredByTouch) {
    EXPECT_EQ(first_->uFlags["20"], 2);
    EXPECT_EQ(first_->uFlags["21"], 2);
    bool select = false, question = false;
    for (auto [frame, phase] : first_->phases) {
        select = select || phase == 6;
        question = question || phase == 7;
    }
    EXPECT_TRUE(select);
    EXPECT_TRUE(question);
}

// A graphics wait right after a change holds the script for the change's
// frames, and one more: the frame in which the wait sees the stage idle
// ends it, and the script goes on in the next.
TEST_F(StageTourTest, GraphicsWaitsLastTheTransitionsFrames) {
    struct Case {
        const char* op;
        std::vector<int> numbers;
        long frames;
    };
    const Case cases[] = {
        {"DRB", {1, 0}, 1},     {"DRB", {2, 1}, 20}, {"DRB", {3, 2}, 30},    {"DRB", {1, 3}, 60},
        {"DRB", {4, 5}, 32},    {"DRB", {2, 8}, 24}, {"WO", {0, 0, 30}, 30}, {"WI", {0, 0, 30}, 30},
        {"FLASH", {10, 2}, 40}, {"ERC", {1, 8}, 24}, {"BO", {1, 0, 30}, 30},
    };
    for (const Case& c : cases) {
        const size_t at = find(c.op, c.numbers);
        SCOPED_TRACE(std::string(c.op) + " at frame " + std::to_string(frameOf(at)));
        ASSERT_EQ(first_->instructions[at + 1].op, "GWAIT");
        EXPECT_EQ(framesAfter(at + 1), c.frames + 1);
    }
}

TEST_F(StageTourTest, TheCutInWaitsNinetyFourFrames) {
    const size_t at = find("CUTIN", {1});
    const long start = frameOf(at);
    bool sawPhase = false;
    for (auto [frame, phase] : first_->phases) {
        if (frame == start && phase == 18) sawPhase = true;
    }
    EXPECT_TRUE(sawPhase);
    EXPECT_EQ(framesAfter(at), 94 + 1);
}

TEST_F(StageTourTest, TheDownloadedBackgroundAndTheMissingOneEndTheirWaits) {
    const size_t harbor = find("DRB", {5, 1});
    EXPECT_EQ(framesAfter(harbor + 1), 1 + 20 + 1) << "the download ends between two frames, then 20 frames";
    const size_t nowhere = find("DRB", {6, 1});
    EXPECT_LE(framesAfter(nowhere + 1), 2) << "a failed download does not hold the script";
}

TEST_F(StageTourTest, ScreenshotsShowTheStage) {
    const fs::path dir = fs::temp_directory_path() / ("velmont-stage-tour-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Shot {
        std::string name;
        long frame;
    };
    const long blind = frameOf(find("DRB", {1, 3}));
    const long harbor = frameOf(find("DRB", {6, 1}));
    const long trio = frameOf(find("TEXT")) + 1;
    const long spot = frameOf(find("WAIT", {15})) + 1;
    const long cutIn = frameOf(find("CUTIN")) + 40;
    const long choice = frameOf(find("SELECT_EXEC")) + 50;
    const long question = frameOf(find("SELECT3_EXEC")) + 54;
    const std::vector<Shot> shots = {{"blind", blind + 30}, {"harbor", harbor}, {"trio", trio},
                                     {"spot", spot},        {"cutin", cutIn},   {"choice", choice},
                                     {"question", question}};
    std::string args = "--cont-url " + server_->contUrl();
    for (const Shot& s : shots)
        args += " --screenshot " + std::to_string(s.frame) + ":" + (dir / (s.name + ".png")).string();
    const TourRun second = play(args);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.instructions.size(), first_->instructions.size()) << "the same input plays the same way";

    std::map<std::string, engine::Image> images;
    for (const Shot& s : shots) {
        std::ifstream in(dir / (s.name + ".png"), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto image = engine::Image::decode(bytes);
        ASSERT_TRUE(image) << s.name;
        ASSERT_EQ(image->width(), 750);
        images[s.name] = *image;
    }
    const auto at = [&](const std::string& name, int x, int yUp) {
        return images[name].pixel(x, 1334 - 1 - yUp);
    };
    const auto is = [](engine::Color4B c, int r, int g, int b) {
        return std::abs(c.r - r) <= 6 && std::abs(c.g - g) <= 6 && std::abs(c.b - b) <= 6;
    };
    // Points away from labels, picture borders and the letterbox bands.
    // Half way through the blind: each strip shows the room on its left
    // half and still the park on its right.
    for (int strip = 0; strip < 10; ++strip) {
        EXPECT_TRUE(is(at("blind", strip * 75 + 20, 500), 0x2f, 0x4f, 0x7f)) << "strip " << strip;
        EXPECT_TRUE(is(at("blind", strip * 75 + 55, 500), 0x2f, 0x7f, 0x4f)) << "strip " << strip;
    }
    EXPECT_TRUE(is(at("harbor", 100, 1000), 0x7f, 0x7f, 0x2f)) << "the downloaded harbor stays";
    // Ren (left), Aoi (centre), Kai (right), each 200 points from the next.
    EXPECT_TRUE(is(at("trio", 175, 700), 0xc0, 0x40, 0x60));
    EXPECT_TRUE(is(at("trio", 375, 700), 0x40, 0x60, 0xc0));
    EXPECT_TRUE(is(at("trio", 575, 700), 0x40, 0xa0, 0x60));
    EXPECT_TRUE(is(at("trio", 30, 1000), 0x7f, 0x7f, 0x2f)) << "beside them: the background";
    // The spotlight moved to (200, 700) of the script: y 634 on the screen.
    const engine::Color4B lit = at("spot", 200, 634);
    const engine::Color4B dim = at("spot", 700, 1000);
    EXPECT_GT(lit.r + lit.g + lit.b, 2 * (dim.r + dim.g + dim.b)) << lit << " " << dim;
    EXPECT_TRUE(is(at("cutin", 30, 700), 0x20, 0x20, 0x20)) << "the cut-in band from y 784 down";
    // The choice's buttons and the question's cards cover the stage: the
    // background beside Aoi's head, Ren's body.
    EXPECT_TRUE(is(at("trio", 300, 1010), 0x7f, 0x7f, 0x2f));
    EXPECT_FALSE(is(at("choice", 300, 1010), 0x7f, 0x7f, 0x2f)) << "a button of the choice";
    EXPECT_TRUE(is(at("trio", 100, 800), 0xc0, 0x40, 0x60));
    EXPECT_FALSE(is(at("question", 100, 800), 0xc0, 0x40, 0x60)) << "a card of the question";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
