// Touches on a story-sized stage: a message window of 4 x 38 cells, a closed
// backlog of 112 lines of 38 cells, 24 buttons with touch listeners at
// several depths and two fixed-priority listeners. Measured: a tap (began
// and ended) on a stage that did not change, after a frame that typed (a
// cell shown, a node without listeners added and removed), after a listener
// was added and removed (the order ranked again), and the message window's
// cells taken off the stage one at a time and at once.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

constexpr int kWindowCells = 4 * 38;
constexpr int kBacklogLines = 112;
constexpr int kCellsPerLine = 38;

std::shared_ptr<EventListenerTouchOneByOne> passingListener() {
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return false; };
    return l;
}

class Stage {
public:
    Stage() {
        Director::instance().reset();
        scene_ = Scene::create();
        Director::instance().runWithScene(scene_);
        Director::instance().tick(1.0f / 60);
        auto& events = dispatcher();
        window_ = Node::create();
        scene_->addChild(window_, 50);
        for (int i = 0; i < kWindowCells; ++i) {
            auto cell = Node::create();
            cell->setVisible(false);
            window_->addChild(cell, 1);
            cells_.push_back(cell);
        }
        auto backlog = Node::create();
        backlog->setVisible(false);
        scene_->addChild(backlog, 80);
        for (int line = 0; line < kBacklogLines; ++line) {
            auto row = Node::create();
            backlog->addChild(row);
            for (int c = 0; c < kCellsPerLine; ++c)
                row->addChild(Node::create());
        }
        for (int i = 0; i < 24; ++i) {
            auto button = Node::create();
            Node* parent = i % 3 == 0 ? scene_.get() : i % 3 == 1 ? window_.get() : backlog.get();
            parent->addChild(button, i % 5);
            events.addEventListenerWithSceneGraphPriority(passingListener(), button.get());
            buttons_.push_back(button);
        }
        events.addEventListenerWithFixedPriority(passingListener(), -1);
        events.addEventListenerWithFixedPriority(passingListener(), 1);
    }
    ~Stage() { Director::instance().reset(); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    static EventDispatcher& dispatcher() { return Director::instance().getEventDispatcher(); }
    static void tap() {
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 1, {100, 100});
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 1, {100, 100});
    }
    Node& window() { return *window_; }
    Node& button(size_t i) { return *buttons_[i]; }
    std::vector<std::shared_ptr<Node>>& cells() { return cells_; }

private:
    std::shared_ptr<Scene> scene_;
    std::shared_ptr<Node> window_;
    std::vector<std::shared_ptr<Node>> cells_;
    std::vector<std::shared_ptr<Node>> buttons_;
};

void BM_TapUnchangedStage(benchmark::State& state) {
    Stage stage;
    for (auto _ : state)
        Stage::tap();
}
BENCHMARK(BM_TapUnchangedStage);

void BM_TapAfterTyping(benchmark::State& state) {
    Stage stage;
    size_t next = 0;
    for (auto _ : state) {
        stage.cells()[next++ % stage.cells().size()]->setVisible(true);
        auto glyph = Node::create();
        stage.window().addChild(glyph, 0);
        glyph->removeFromParent();
        Stage::tap();
    }
}
BENCHMARK(BM_TapAfterTyping);

void BM_TapAfterListenerChange(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        auto l = passingListener();
        Stage::dispatcher().addEventListenerWithSceneGraphPriority(l, &stage.button(3));
        Stage::dispatcher().removeEventListener(l);
        Stage::tap();
    }
}
BENCHMARK(BM_TapAfterListenerChange);

// Fresh cells on the window, made outside the measured time.
std::vector<Node*> refill(Stage& stage, benchmark::State& state) {
    state.PauseTiming();
    std::vector<Node*> made;
    stage.cells().clear();
    for (int i = 0; i < kWindowCells; ++i) {
        auto cell = Node::create();
        stage.window().addChild(cell, 1);
        made.push_back(cell.get());
        stage.cells().push_back(cell);
    }
    Stage::tap(); // sorted, as after a frame
    state.ResumeTiming();
    return made;
}

void BM_RemoveCellsOneByOne(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        for (Node* cell : refill(stage, state))
            cell->removeFromParent();
    }
}
BENCHMARK(BM_RemoveCellsOneByOne);

template <class N> void removeAtOnce(N& parent, const std::vector<N*>& children, benchmark::State& state) {
    if constexpr (requires { parent.removeChildren(std::span<N* const>(children)); }) {
        parent.removeChildren(std::span<N* const>(children));
    } else {
        state.SkipWithError("no removeChildren in this tree");
    }
}

void BM_RemoveCellsAtOnce(benchmark::State& state) {
    Stage stage;
    for (auto _ : state)
        removeAtOnce<Node>(stage.window(), refill(stage, state), state);
}
BENCHMARK(BM_RemoveCellsAtOnce);

} // namespace

BENCHMARK_MAIN();
