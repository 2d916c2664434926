#pragma once

#include "engine/core/Color.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
namespace ui {
class Widget;
}
} // namespace engine
class News;

// One row of a news list (the menu's three and the news list's all): the
// item layout filled with the title, the date and the caption.
class NewsItemView {
public:
    static constexpr const char* kLayout = "images/news/csd/SelectItem.csb";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr const char* kDateFormat = "%Y-%m-%d";
    static constexpr float kItemHeight = 140;

    // The title's colour of a category; nullopt keeps the layout's colour.
    static std::optional<engine::Color4B> categoryColour(int category);
    // The records, highest news id first.
    static std::vector<News> newestFirst(const std::map<int, News>& newsMap);
    // The date as the list shows it ("2026-12-01").
    static std::string dateText(const News& news);

    // A filled row (an empty node with the fault logged when the layout is
    // missing). With `coloured`, the title takes its category's colour.
    static std::shared_ptr<engine::Node> create(const News& news, bool coloured);
    // The row's button; null when the layout lacks it (logged).
    static std::shared_ptr<engine::ui::Widget> selectButton(engine::Node& item);
};
