// What the story play scene and its dialogs make of data from the server:
// chapters and progress records as a reply brings them (the chain of
// no-entrance chapters must end, whatever the links), and texts filled
// into layouts and viewers (name markers, placeholders, picture names).
#include "src/data/GlobalData.h"
#include "src/scenes/ChapterDialogLayer.h"
#include "src/scenes/StillLayer.h"
#include "src/scenes/TextViewerLayer.h"
#include "src/scenes/VelmontScene.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkTexts(const std::string& text) {
    if (TextViewerLayer::replaceString(text, "", "x") != text) std::abort();
    if (text.find("%s") == std::string::npos && ChapterDialogLayer::fillFormat(text, "v") != text)
        std::abort();
    const std::string marked = TextViewerLayer::replaceString(text, "%NAME%", "%NAME%%NAME%");
    if (marked.size() < text.size()) std::abort();
    if (StillLayer::isSafePictureName(text)) {
        for (char c : text) {
            if (c == '/' || c == '.' || c == '\\' || c == '\0') std::abort();
        }
    }
}

// {"chapters": [Chapter...], "progress": [ChapterInfo...]}
void checkResume(const rapidjson::Document& doc) {
    GlobalData& global = *GlobalData::getGlobalData();
    global = GlobalData();
    if (!doc.IsObject()) return;
    if (auto it = doc.FindMember("chapters"); it != doc.MemberEnd() && it->value.IsArray()) {
        for (const auto& value : it->value.GetArray()) {
            Chapter chapter;
            chapter.parseJson(value);
            global.chapterMap[Chapter::mapKey(chapter.chapter_id)] = chapter;
        }
    }
    if (auto it = doc.FindMember("progress"); it != doc.MemberEnd() && it->value.IsArray()) {
        for (const auto& value : it->value.GetArray()) {
            ChapterInfo info;
            info.parseJson(value);
            global.chapterInfoList.push_back(info);
        }
    }
    for (const auto& [key, chapter] : global.chapterMap) {
        for (int route = -1; route <= Chapter::kRouteCount; ++route) {
            const ChapterInfo& info = VelmontScene::getLastChapterInfo(chapter.chapter_id, route);
            if (info.chapter_id != 0 && global.getChapterInfoIndex(info.chapter_id, info.route) < 0)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkTexts(text);
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (!doc.HasParseError()) checkResume(doc);
    return 0;
}
