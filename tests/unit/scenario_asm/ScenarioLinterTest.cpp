// The scenario linter: each finding on a small script, and clean scripts
// that must pass.
#include "tools/scenario/ScenarioLinter.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A row's index is the number scripts use: backgrounds 0 to 2, and 0 to 1 in the other lists. The
// first numbers without a row are therefore 3 and 2, which the cases below use. Title 1 gives the
// c001 folder in the messages.
scenario::LintLists demoLists() {
    scenario::LintLists lists;
    lists.titleId = 1;
    lists.backgrounds = std::vector<std::string>{"", "bg_a", "bg_b"};
    lists.characters = std::vector<std::string>{"", "ren01"};
    lists.music = std::vector<std::vector<std::string>>{{"0", "0"}, {"501", "0"}};
    lists.soundEffects = std::vector<std::vector<std::string>>{{"0", "0"}, {"1", "0"}};
    return lists;
}

// The source must assemble, so faults meant for the linter are written as plain numbers or .byte:
// GOTO 5000 assembles, while an undefined label would already stop the assembler.
std::vector<scenario::LintFinding> lint(const std::string& source,
                                        const scenario::LintLists& lists = demoLists()) {
    auto compiled = scenario::assemble(source);
    EXPECT_TRUE(compiled.ok()) << source << "\n" << (compiled.ok() ? "" : compiled.errors[0].toString());
    return scenario::lintScript(compiled.bytes, lists);
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string describe(const std::vector<scenario::LintFinding>& findings) {
    std::string out;
    for (const auto& f : findings)
        out += std::to_string(f.offset) + ": " + f.message + "\n";
    return out;
}

TEST(ScenarioLinter, EachFindingOnASmallScript) {
    struct Case {
        const char* what;
        std::string source;
        size_t offset;
        const char* message; // a part of the one finding expected
    };
    const Case cases[] = {
        {"background without a row", "DRB 3, 0, 0, 0\nEND", 8,
         "background 3 has no row in c001/text/bglist.txt (3 rows)"},
        {"character without a row", "DRC 2, 0, 0\nEND", 8, "character 2 has no row in c001/text/chlist.txt"},
        {"music without a row", "BGMON 2, 0\nEND", 8, "music 2 has no row in text/bgmlist.txt"},
        {"sound effect without a row", "SEON -1, 0\nEND", 8, "sound effect -1 has no row in text/selist.txt"},
        {"20 full-width characters", "TEXT \"" + repeat("あ", 20) + "\"\nEND", 8,
         "takes at least 40 cells; the message window shows 38"},
        {"a nickname counts as five full-width characters", "TEXT \"%%NM%%" + repeat("あ", 15) + "\"\nEND", 8,
         "cells; the message window shows 38"},
        {"a fifth line on a page", repeat("TEXT \"a\"\n", 5) + "PF\nEND", 20, "line 5 on a page"},
        {"a fifth line in called code",
         repeat("TEXT \"a\"\n", 3) + "CALL sub\nPF\nEND\nsub:\nTEXT \"a\"\nTEXT \"a\"\nRET", 27,
         "line 5 on a page"},
        {"a jump outside the script", "GOTO 5000", 8, "jump to offset 5000, outside the script"},
        {"a call into the header", "CALL 4\nEND", 8, "call to offset 4, outside the script"},
        {"a jump into an instruction", "GOTO 9\nEND", 8, "jump to offset 9, inside another instruction"},
        {"an instruction cut off", "PUSH1\n.byte 0x40", 9, "IF cut off by the end of the script"},
        {"a byte that is no instruction", ".byte 0x03\nEND", 8, "byte 3 is no instruction"},
        {"code no path reaches", "END\nTEXT \"x\"\nEND", 9,
         "code no path reaches (4 bytes, up to offset 13)"},
        {"a string that does not convert", "TEXT \"\\xFF\"\nEND", 8, "does not convert"},
        {"a choice without targets", "SELECT 1, \"q\"\nSELECT_EXEC\nEND", 15, "choice without targets"},
        {"a choice target outside", "SELECT 1, \"q\"\nPUSH1\nSELECT_SET 900, 0, \"a\"\nSELECT_EXEC", 16,
         "choice target to offset 900, outside the script"},
    };
    for (const auto& c : cases) {
        auto findings = lint(c.source);
        // Exactly one finding: a fault must not bring further findings after it. The assertion
        // also guards the access to the first element below.
        ASSERT_EQ(findings.size(), 1u) << c.what << "\n" << describe(findings);
        EXPECT_EQ(findings[0].offset, c.offset) << c.what << ": " << findings[0].message;
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
            << c.what << ": " << findings[0].message;
    }
}

TEST(ScenarioLinter, ScriptsWithinTheLimitsPass) {
    // These sit right at the limits. 19 full-width characters fill the 38 cells. Without the page
    // feed in sub the second script would reach seven lines, and without the clearing by the
    // choice the third would reach six. In the fourth, the label behind the last END shows that a
    // jump to the very end of the script is accepted.
    const std::string sources[] = {
        // 19 full-width characters fit; four lines fill a page.
        "NP \"ユウ\"\nTEXT \"" + repeat("あ", 19) + "\"\n" + repeat("TEXT \"a\"\n", 3) + "PF\nEND",
        // A page feed in called code empties the page for the caller.
        repeat("TEXT \"a\"\n", 3) + "CALL sub\n" + repeat("TEXT \"a\"\n", 4) + "PF\nEND\nsub:\nPF\nRET",
        // Choices clear the window; both branches are reached; a guard END behind the last one.
        "TEXT \"a\"\nTEXT \"a\"\nSELECT 1, \"q\"\nPUSH1\nSELECT_SET yes, 0, \"y\"\nPUSHU 3\nSELECT_SET no, "
        "0, \"n\"\n"
        "SELECT_EXEC\nyes:\n" +
            repeat("TEXT \"a\"\n", 4) + "PF\nGOTO out\nno:\nTEXT \"b\"\nPF\nout:\nENDING\nEND255",
        // Numbers with rows; row 0 of each list is a real row.
        "DRB 2, 0, 0, 0\nDRB 0, 1, 0, 0\nDRC 1, 0, 0\nBGMON 1, 0\nSEON 1, 0\nIF end\nEND\nend:",
        // Escapes take no cells: "%C3" and "%W5" do not count.
        "TEXT \"%C3" + repeat("あ", 19) + "%W5\"\nEND",
    };
    for (const auto& source : sources) {
        auto findings = lint(source);
        EXPECT_TRUE(findings.empty()) << source << "\n" << describe(findings);
    }
}

TEST(ScenarioLinter, MissingListsAndMaskedScripts) {
    // With no lists set, even a small number is reported, and the message names the missing file
    // instead of a missing row.
    scenario::LintLists none;
    auto findings = lint("DRB 1, 0, 0, 0\nEND", none);
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_NE(findings[0].message.find("the content has no c001/text/bglist.txt"), std::string::npos);

    // A masked script reads as its unmasked bytes.
    auto masked = scenario::assemble(".mask 0x5A\nDRB 7, 0, 0, 0\nEND");
    ASSERT_TRUE(masked.ok());
    auto maskedFindings = scenario::lintScript(masked.bytes, demoLists());
    ASSERT_EQ(maskedFindings.size(), 1u) << describe(maskedFindings);
    EXPECT_NE(maskedFindings[0].message.find("background 7"), std::string::npos);

    // Three bytes hold no complete header; the linter answers with a finding rather than decoding.
    std::vector<uint8_t> tiny = {0, 0, 0};
    auto tinyFindings = scenario::lintScript(tiny, demoLists());
    ASSERT_EQ(tinyFindings.size(), 1u);
    EXPECT_NE(tinyFindings[0].message.find("shorter than the 8-byte header"), std::string::npos);
}

TEST(ScenarioLinter, ListRowsMustNameFilesTheContentHolds) {
    // Music and sound rows hold a number and a folder column: 0 means the shared folder, 2 the
    // title's own, as the expected path of 502 shows. Numbers are padded to three digits, so 1 is
    // se_001.
    scenario::LintLists lists;
    lists.titleId = 2;
    lists.backgrounds = std::vector<std::string>{"", "bg_jpg", "bg_server", "bg_gone", ""};
    lists.characters = std::vector<std::string>{"", "ren01", "ren01\r"}; // lines are not trimmed
    lists.music = std::vector<std::vector<std::string>>{{"0", "0"}, {"501", "0"}, {"502", "2"}};
    lists.soundEffects = std::vector<std::vector<std::string>>{{"1", "0"}, {"x"}};
    // bg_jpg exists only as a .jpg and bg_server only outside the title's folder; both count as
    // found. Rows with an empty name, music number 0 and the one-column row "x" bring no finding
    // either.
    const std::set<std::string> files = {"c002/images/bg/bg_jpg.jpg", "images/bg/bg_server.png",
                                         "c002/images/chara/ren01.png", "sound/bgm/bgm_501.mp3",
                                         "sound/se/se_001.mp3"};
    auto findings =
        scenario::lintLists(lists, 2, [&](const std::string& path) { return files.count(path) > 0; });
    struct Expected {
        const char* list;
        size_t line;
        const char* path;
    };
    const Expected expected[] = {
        {"c002/text/bglist.txt", 4, "c002/images/bg/bg_gone.png"},
        {"c002/text/chlist.txt", 3, "c002/images/chara/ren01\r.png"},
        {"text/bgmlist.txt", 3, "c002/sound/bgm/bgm_502.mp3"},
    };
    ASSERT_EQ(findings.size(), std::size(expected));
    for (size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].list, expected[i].list);
        EXPECT_EQ(findings[i].finding.offset, expected[i].line) << findings[i].finding.message;
        EXPECT_EQ(findings[i].path, expected[i].path);
    }
}

TEST(ScenarioLinter, AListingPointsOffsetsAtSourceLines) {
    // After the comment lines, each row holds an offset, a source line, a tab and the source text.
    const std::string text = "; velmont listing\n; source: scene.s\n; script: scene.bin\n"
                             "8 2\t    TEXT \"a\"\n11 4\t    PF\n12 5\t    END\n";
    auto listing = scenario::parseListing(text);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->source, "scene.s");
    EXPECT_EQ(listing->script, "scene.bin");
    // Offset 9 lies inside the item that starts at 8, so it belongs to that item until the next
    // start at 11.
    ASSERT_NE(listing->lineAt(9), nullptr);
    EXPECT_EQ(listing->lineAt(9)->line, 2);
    EXPECT_EQ(listing->lineAt(9)->text, "    TEXT \"a\"");
    EXPECT_EQ(listing->lineAt(12)->line, 5);
    // Nothing starts at or before 7, so there is no line to give.
    EXPECT_EQ(listing->lineAt(7), nullptr);
    // A row without the leading comment lines is not taken as a listing.
    EXPECT_FALSE(scenario::parseListing("8 2\tTEXT\n"));

    // The assembler gives each item's start and line.
    auto compiled = scenario::assemble("start:\n    TEXT \"a\"\n\n    PF\n    END\n");
    ASSERT_TRUE(compiled.ok());
    const std::vector<std::pair<size_t, int>> lines = {{8, 2}, {11, 4}, {12, 5}};
    EXPECT_EQ(compiled.lines, lines);
}

} // namespace
