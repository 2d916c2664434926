/*
 * Turns news records into list rows. newestFirst copies and orders the records, create fills a
 * freshly loaded layout from one of them, and selectButton finds the widget in that row to which a
 * caller attaches its touch handler. Nothing is kept between calls.
 */
#include "src/scenes/NewsItemView.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/data/News.h"

#include <algorithm>
#include <ctime>

std::optional<engine::Color4B> NewsItemView::categoryColour(int category) {
    switch (category) {
    case 1: return engine::Color4B{255, 0, 0, 255};
    case 2: return engine::Color4B{0, 0, 255, 255};
    case 3: return engine::Color4B{0, 255, 0, 255};
    case 4: return engine::Color4B{255, 127, 0, 255};
    default: return std::nullopt;
    }
}

std::vector<News> NewsItemView::newestFirst(const std::map<int, News>& newsMap) {
    std::vector<News> items;
    items.reserve(newsMap.size());
    for (const auto& [key, news] : newsMap) {
        items.push_back(news);
    }
    // Orders by news_id, not by the map key: ids 3, 7, 5 come out as 7, 5, 3. Being stable, the
    // sort leaves records with equal ids in ascending key order.
    std::stable_sort(items.begin(), items.end(),
                     [](const News& a, const News& b) { return a.news_id > b.news_id; });
    return items;
}

std::string NewsItemView::dateText(const News& news) {
    char text[32];
    std::tm date = news.date;
    // strftime returns the length without the terminator, 10 for a four-digit year. If the text
    // did not fit it would return 0, which gives an empty string.
    const size_t length = std::strftime(text, sizeof text, kDateFormat, &date);
    return std::string(text, length);
}

std::shared_ptr<engine::Node> NewsItemView::create(const News& news, bool coloured) {
    auto layout = engine::LayoutLoader::load(kLayout);
    if (!layout) {
        engine::logError(layout.error.toString());
        auto empty = engine::Node::create();
        // Keeps the row height, so a row that failed to load still takes up its slot.
        empty->setContentSize({0, kItemHeight});
        return empty;
    }
    auto setText = [&](const char* name, const std::string& value) -> engine::ui::Text* {
        auto text = layout.root->findChildByNameRecursive<engine::ui::Text>(name);
        if (!text) {
            // A missing text costs only its own field; the rest of the row is still filled.
            engine::logWarning(std::string(kLayout) + ": no text " + name);
            return nullptr;
        }
        text->setFontName(kFont);
        text->setString(value);
        return text.get();
    };
    auto* title = setText("txt_title", news.title_name);
    setText("txt_date", dateText(news));
    setText("txt_caption", news.caption);
    if (coloured && title) {
        if (auto colour = categoryColour(news.category)) {
            title->setTextColor(*colour);
        }
    }
    return layout.root;
}

std::shared_ptr<engine::ui::Widget> NewsItemView::selectButton(engine::Node& item) {
    auto button = item.findChildByNameRecursive<engine::ui::Widget>("bt_select");
    if (!button) {
        engine::logError(std::string(kLayout) + ": no button bt_select");
    }
    return button;
}
