/*
 * Checks how trace events become JSON lines and how the writer receives them. The first tests look
 * at the pure text steps: building a line, repairing bytes that are not UTF-8 and hiding ids in
 * addresses. The later ones open a file, install the writer, send events and log messages through
 * the engine and read the file back.
 */
#include "app/TraceWriter.h"

#include "engine/core/Log.h"
#include "engine/core/Trace.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

rapidjson::Document parseLine(const std::string& line) {
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    return doc;
}

TEST(TraceWriter, EveryLineIsOneValidJsonObjectWithTheFrameFirst) {
    engine::TraceEvent scene;
    scene.add("scene", "TitleScene").add("phase", 3);
    const std::string line = TraceWriter::line(42, scene);
    // Comparing the whole string pins the key order, the absence of spaces and the closing
    // newline.
    EXPECT_EQ(line, "{\"f\":42,\"scene\":\"TitleScene\",\"phase\":3}\n");

    engine::TraceEvent awkward;
    // Quotes, backslashes, control characters, Shift_JIS bytes and a cut
    // UTF-8 sequence: the line stays valid JSON and valid UTF-8.
    awkward.add("log", std::string("say \"hi\"\\ \n\t\x01 \x82\xa0 \xe3\x81 end"))
        .add("ok", true)
        .add("n", 1.5)
        .addJson("download", "{\"event\":5,\"percent\":40}");
    const std::string text = TraceWriter::line(7, awkward);
    ASSERT_EQ(text.back(), '\n');
    // The first newline found must be the last character, so the one inside the log value was
    // escaped and did not split the line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    auto doc = parseLine(text.substr(0, text.size() - 1));
    ASSERT_FALSE(doc.HasParseError()) << text;
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc.MemberBegin()->name.GetString(), std::string("f"));
    EXPECT_EQ(doc["f"].GetInt(), 7);
    // Each bad byte gets its own U+FFFD, written EF BF BD: two for the Shift_JIS pair and two for
    // the cut sequence. The quotes, the backslash and the control characters come back unchanged
    // after parsing.
    EXPECT_EQ(doc["log"].GetString(),
              std::string("say \"hi\"\\ \n\t\x01 \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD end"));
    EXPECT_TRUE(doc["ok"].GetBool());
    // addJson puts its text in as a nested object and not as a quoted string, so its fields can be
    // reached.
    EXPECT_EQ(doc["download"]["percent"].GetInt(), 40);
}

TEST(TraceWriter, ValidUtf8KeepsGoodTextAndReplacesTheRest) {
    EXPECT_EQ(TraceWriter::validUtf8("ユイ abc"), "ユイ abc");
    EXPECT_EQ(TraceWriter::validUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");                 // U+1F600
    EXPECT_EQ(TraceWriter::validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                 // overlong '/'
    EXPECT_EQ(TraceWriter::validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // a surrogate
    // Only the first replacement is compared, so the test does not fix how many follow.
    EXPECT_EQ(TraceWriter::validUtf8("\xF4\x90\x80\x80").substr(0, 3), "\xEF\xBF\xBD"); // past U+10FFFF
    EXPECT_EQ(TraceWriter::validUtf8("a\xff"), "a\xEF\xBF\xBD");
}

TEST(TraceWriter, AddressesKeepTheirIdsOutOfTheTrace) {
    engine::TraceEvent web;
    // The values of uid and session_id are hidden up to the next "&". The device value contains an
    // encoded "uid%3D", but that is part of a value and not a parameter name, so it stays.
    web.add("web", "http://h/application/news/detail?app_version=1020&uid=u%201&session_id=abc123&x=0"
                   "&device=my%20uid%3Dx&news_id=5")
        .add("allowed", true);
    const std::string line = TraceWriter::line(7, web);
    EXPECT_EQ(line, "{\"f\":7,\"web\":\"http://h/application/news/detail?app_version=1020&uid=(hidden)"
                    "&session_id=(hidden)&x=0&device=my%20uid%3Dx&news_id=5\",\"allowed\":true}\n");
    struct Case {
        const char* text;
        const char* shown;
    };
    // A name counts only right after "?" or "&": fluid and xuid merely end in uid and are kept, as
    // is "uid=" in plain text. A "#" ends the value, so the fragment survives.
    const Case cases[] = {
        {"?session_id=s", "?session_id=(hidden)"},
        {"a?uid=1#top", "a?uid=(hidden)#top"},
        {"a?fluid=1&xuid=2", "a?fluid=1&xuid=2"},
        {"the uid= of the log", "the uid= of the log"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceWriter::withoutSecrets(c.text), c.shown) << c.text;
}

TEST(TraceWriter, InstalledItTakesTraceEventsAndLogLinesAtTheCurrentFrame) {
    const auto path =
        std::filesystem::temp_directory_path() / ("velmont-trace-" + std::to_string(::getpid()) + ".jsonl");
    {
        TraceWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path.string(), error)) << error;
        writer.install();
        // The frame is set before each event because lines carry the writer's current frame, here
        // 3 for the event and 4 for the log message.
        writer.setFrame(3);
        engine::TraceEvent event;
        event.add("api", "user/login").add("status", 200).add("condition", 0);
        engine::Trace::emit(event);
        writer.setFrame(4);
        engine::logWarning("disk \"full\"");
        // From here on messages no longer reach the writer, which is why the file must hold two
        // lines and not three.
        writer.uninstall();
        engine::logWarning("not traced");
        EXPECT_FALSE(engine::Trace::enabled());
    }
    // The file is read after the inner block, when the writer has been destroyed.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"f\":3,\"api\":\"user/login\",\"status\":200,\"condition\":0}");
    auto log = parseLine(lines[1]);
    ASSERT_FALSE(log.HasParseError());
    EXPECT_EQ(log["f"].GetInt(), 4);
    EXPECT_EQ(log["log"].GetString(), std::string("disk \"full\""));
    EXPECT_EQ(log["level"].GetString(), std::string("warning"));
}

TEST(TraceWriter, AFileThatCannotBeMadeIsAnError) {
    TraceWriter writer;
    std::string error;
    // The parent folder does not exist, so opening must fail, name the path and leave the writer
    // closed.
    EXPECT_FALSE(writer.open("/nonexistent-folder/trace.jsonl", error));
    EXPECT_NE(error.find("/nonexistent-folder/trace.jsonl"), std::string::npos);
    EXPECT_FALSE(writer.isOpen());
}

} // namespace
