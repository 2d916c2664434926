#pragma once

#include "tests/unit/story_map/MapFixture.h"

#include "engine/ui/EditBox.h"
#include "src/scenes/NameChangeLayer.h"

#include <filesystem>
#include <string>

// The story maps' fixture (headless host, fresh content root, loopback game
// server, scene switch hooked) with title 1's my page layouts in the content
// root; the shared layouts (nickname dialogs, character detail, the
// characters tab) come from the demo sources through the search paths.
class MyPageFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        namespace fs = std::filesystem;
        const fs::path cache = PlatformUtil::getCachePath();
        const fs::path source =
            fs::path(std::getenv("VELMONT_SOURCE_DIR")) / "content/demo/files/c001/images/mypage";
        fs::create_directories(cache / "c001/images/mypage");
        for (const auto& entry : fs::directory_iterator(source))
            fs::copy_file(entry.path(), cache / "c001/images/mypage" / entry.path().filename());
        GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_MY_PAGE);
    }

    static std::string okReply(const std::string& body) {
        return R"({"service_status_code":200,"error_code":0,"body":)" + body + "}";
    }
    static std::string errorReply(int code) {
        return R"({"service_status_code":200,"error_code":)" + std::to_string(code) + R"(,"body":{}})";
    }
    static std::string nicknameReply(const std::string& nickname) {
        return okReply(R"({"user_id":7,"nickname":"","nickname1":")" + nickname + R"("})");
    }

    size_t requestsTo(const std::string& operation) {
        size_t count = 0;
        for (const auto& seen : server_.seen())
            if (seen.path == "/application/" + operation) ++count;
        return count;
    }
    std::vector<std::string> bodiesOf(const std::string& operation) {
        std::vector<std::string> bodies;
        for (const auto& seen : server_.seen())
            if (seen.path == "/application/" + operation) bodies.push_back(seen.body);
        return bodies;
    }
    // Types into `dialog`'s box as the player would: a tap on it, then the text.
    void typeName(NameChangeLayer& dialog, const std::string& text) {
        auto* box = dialog.getEditBox();
        box->setText("");
        tap(*box);
        frames(1);
        host_->typeText(text);
        frames(1);
    }
    static void setNickname(const std::string& name) {
        GlobalData::getGlobalData()->userInfo.nicknames[1] = name;
    }
};
