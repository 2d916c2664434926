// Background and character lists from the content: whatever names they hold
// and whatever numbers a script asks for, the controllers build file names
// that stay inside the downloaded content and never crash. The first byte
// picks the numbers; the rest is the list text.
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/story/BgCtrl.h"
#include "src/story/ChrCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void setUpOnce() {
    static const bool done = [] {
        engine::FileUtils::instance().setWritablePath("/tmp/velmont-fuzz-stage/");
        engine::SettingsStore::openInstance(":memory:");
        GlobalData::getGlobalData()->titleId = 1;
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    if (size == 0) return 0;
    const int pick = data[0];
    std::vector<std::string> list;
    std::string line;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            list.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    list.push_back(line);

    BgCtrl bg;
    bg.prepare(0, 0, 30, nullptr);
    bg.setBgList(&list);
    ChrCtrl chr;
    chr.prepare(0, 0, 35, nullptr, 750);
    chr.setChList(&list);
    for (int number : {pick % 8, pick, -pick, 0}) {
        const std::string name = bg.getBgFileName(number, "png");
        if (name.rfind("c001/images/bg/", 0) != 0) std::abort();
        bg.setImage(number, pick % 10, 0, 0);
        bg.update(1.0f / 60.0f);
        if (bg.downloader) std::abort(); // no layer: nothing is fetched or shown
        for (int expression : {1, pick % 12}) {
            const std::string chara = chr.getChFileName(number, expression);
            if (chara.rfind("c001/images/chara/", 0) != 0) std::abort();
        }
        chr.setImage(number, pick % 3, pick % 10);
        chr.setExpression(pick % 12);
        chr.update(1.0f / 60.0f);
        chr.clearImage(0, true);
    }
    return 0;
}
