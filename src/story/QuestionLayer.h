#pragma once

#include "engine/core/Layer.h"
#include "engine/ui/TableViewDataSource.h"
#include "engine/ui/TableViewDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {
class TableView;
class TableViewCell;
} // namespace engine::ui

class SelectConfirmDialogLayer;

// The question choice of SELECT3: a scrolling list of cards, each with up to
// four lines of text. Touching a card asks for confirmation; after "OK" the
// list shrinks away, reports the card's index and removes itself.
class QuestionLayer : public engine::Layer,
                      public engine::ui::TableViewDataSource,
                      public engine::ui::TableViewDelegate {
public:
    static constexpr float kTableWidth = 686;
    static constexpr float kTableHeight = 720;
    static constexpr float kCellHeight = 180;
    // Always this many card slots, even for fewer items.
    static constexpr int kMinCells = 4;
    static constexpr const char* kCardPicture = "images/adv/btn_psycho_select.png";
    static constexpr const char* kCardPictureOn = "images/adv/btn_psycho_select_on.png";

    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2 };

    static std::shared_ptr<QuestionLayer> create();
    ~QuestionLayer() override;

    // Shows the items that have at least one line (add the layer to its
    // parent first, so that it is running); `callback` gets the index of the
    // chosen one among them.
    void disp(std::function<void(int)> callback, const std::vector<std::vector<std::string>>& items);
    void decide();

    ptrdiff_t numberOfCellsInTableView(engine::ui::TableView* table) override;
    engine::Size cellSizeForTable(engine::ui::TableView* table) override;
    std::shared_ptr<engine::ui::TableViewCell> tableCellAtIndex(engine::ui::TableView* table,
                                                                ptrdiff_t idx) override;
    void tableCellTouched(engine::ui::TableView* table, engine::ui::TableViewCell* cell) override;
    void tableCellHighlight(engine::ui::TableView* table, engine::ui::TableViewCell* cell) override;
    void tableCellUnhighlight(engine::ui::TableView* table, engine::ui::TableViewCell* cell) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;
    void scrollViewDidZoom(engine::ui::ScrollView* view) override;

    void update(float dt) override;

    engine::ui::TableView* tableView() const { return table.get(); }
    // The confirmation on screen, or null.
    SelectConfirmDialogLayer* openDialog() const { return dialog_.lock().get(); }
    int itemCount() const { return static_cast<int>(items.size()); }

    int state = STATE_IDLE;
    float progress = 0;
    float step = 0;
    std::shared_ptr<engine::ui::TableView> table;
    std::vector<std::vector<std::string>> items;
    std::function<void(int)> callback;
    int selectIndex = 0;

private:
    bool isCard(const engine::ui::TableViewCell* cell) const;
    void setCardPicture(engine::ui::TableViewCell* cell, const char* picture);
    void onDialogResult(int result);
    bool advance();
    void finishClosing();

    std::weak_ptr<SelectConfirmDialogLayer> dialog_;
};
