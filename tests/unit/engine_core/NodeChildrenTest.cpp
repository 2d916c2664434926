// The order of a node's children and their removal while callbacks change
// the list.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.h"

using namespace engine;

namespace {

class NodeChildren : public CoreFixture {};

TEST_F(NodeChildren, ChildrenDrawByZOrderThenArrival) {
    auto parent = Node::create();
    std::vector<std::shared_ptr<Node>> made;
    auto add = [&](const std::string& name, int z) {
        auto n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        made.push_back(n);
    };
    auto drawn = [&] {
        std::string out;
        parent->forEachInDrawOrder(
            [&](Node* n) { out += n == parent.get() ? std::string("|") : n->getName(); });
        return out;
    };
    // Rising and equal z orders append in place; a lower one sorts in.
    add("a", 0);
    add("b", 2);
    add("c", 2);
    EXPECT_EQ(drawn(), "|abc");
    add("d", 1);
    add("e", -1);
    EXPECT_EQ(drawn(), "e|adbc");
    add("f", 2);
    add("g", 0);
    EXPECT_EQ(drawn(), "e|agdbcf");
    made[1]->setLocalZOrder(2); // b: now the last of the z 2 children
    add("h", 2);
    EXPECT_EQ(drawn(), "e|agdcfbh");
    parent->removeChild(made[3]); // d
    add("i", 1);
    EXPECT_EQ(drawn(), "e|agicfbh");
}

TEST_F(NodeChildren, ALeavingChildMayChangeItsSiblings) {
    // What a child does while it leaves the stage, and what the parent holds
    // after its removal.
    struct Case {
        const char* what;
        std::function<void(Node& leaving, Node& parent, Node& elsewhere)> onExit;
        const char* children;
        bool movedElsewhere;
    };
    const Case cases[] = {
        {"nothing", [](Node&, Node&, Node&) {}, "acd", false},
        {"removes an earlier sibling", [](Node&, Node& p, Node&) { p.removeChildByName("a"); }, "cd", false},
        {"removes a later sibling", [](Node&, Node& p, Node&) { p.removeChildByName("d"); }, "ac", false},
        {"adds a sibling",
         [](Node&, Node& p, Node&) {
             auto n = Node::create();
             n->setName("e");
             p.addChild(n);
         },
         "acde", false},
        {"removes itself", [](Node& self, Node&, Node&) { self.removeFromParent(); }, "acd", false},
        {"moves to another parent",
         [](Node& self, Node& p, Node& elsewhere) {
             auto keep = self.sharedFromThis();
             p.removeChild(&self, false);
             elsewhere.addChild(keep);
         },
         "acd", true},
    };
    struct Leaving : Node {
        std::function<void()> then;
        void onExit() override {
            Node::onExit();
            if (then) std::exchange(then, nullptr)();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = Node::create();
        auto elsewhere = Node::create();
        scene->addChild(parent);
        auto leaving = std::make_shared<Leaving>();
        for (const char* name : {"a", "b", "c", "d"}) {
            auto n = std::string(name) == "b" ? std::shared_ptr<Node>(leaving) : Node::create();
            n->setName(name);
            parent->addChild(n);
        }
        leaving->then = [&] { c.onExit(*leaving, *parent, *elsewhere); };
        parent->removeChild(leaving.get());
        std::string names;
        for (const auto& child : parent->getChildren())
            names += child->getName();
        EXPECT_EQ(names, c.children);
        EXPECT_EQ(leaving->getParent(), c.movedElsewhere ? elsewhere.get() : nullptr);
        EXPECT_EQ(elsewhere->getChildrenCount(), c.movedElsewhere ? 1u : 0u);
        scene->removeChild(parent);
    }
}

TEST_F(NodeChildren, DrawOrderMatchesAFullSortAfterAnyMixOfChanges) {
    // A seeded mix of additions (in and out of order), z order changes and
    // removals, one at a time and many at once, with a walk now and then;
    // the draw order must always be the children sorted by z order, then by
    // when they joined or were last reordered.
    std::mt19937 random(7);
    auto parent = Node::create();
    scene->addChild(parent);
    struct Entry {
        std::shared_ptr<Node> node;
        int z;
        int arrival;
    };
    std::vector<Entry> model;
    int arrivals = 0;
    for (int step = 0; step < 600; ++step) {
        const unsigned what = random() % 10;
        if (what < 5 || model.size() < 3) {
            auto n = Node::create();
            const int z = static_cast<int>(random() % 7) - 3;
            parent->addChild(n, z);
            model.push_back({n, z, ++arrivals});
        } else if (what < 7) {
            auto& e = model[random() % model.size()];
            e.z = static_cast<int>(random() % 7) - 3;
            e.arrival = ++arrivals;
            e.node->setLocalZOrder(e.z);
        } else if (what < 8) {
            const size_t i = random() % model.size();
            parent->removeChild(model[i].node);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            std::vector<Node*> many;
            for (size_t i = 0; i < model.size(); ++i)
                if (random() % 3 == 0) many.push_back(model[i].node.get());
            parent->removeChildren(many);
            std::erase_if(model, [&](const Entry& e) { return std::ranges::count(many, e.node.get()) > 0; });
        }
        if (random() % 4 != 0) continue;
        auto expected = model;
        std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
            return a.z != b.z ? a.z < b.z : a.arrival < b.arrival;
        });
        std::vector<Node*> want;
        for (const auto& e : expected) {
            if (e.z >= 0 && (want.empty() || want.back() != parent.get()) &&
                std::ranges::find(want, parent.get()) == want.end())
                want.push_back(parent.get());
            want.push_back(e.node.get());
        }
        if (std::ranges::find(want, parent.get()) == want.end()) want.push_back(parent.get());
        std::vector<Node*> drawn;
        parent->forEachInDrawOrder([&](Node* n) { drawn.push_back(n); });
        ASSERT_EQ(drawn, want) << "after step " << step;
    }
}

TEST_F(NodeChildren, ManyChildrenLeaveAtOnce) {
    struct Probe : Node {
        std::vector<std::string>* log = nullptr;
        std::function<void()> then;
        void onExit() override {
            Node::onExit();
            log->push_back(getName());
            if (then) std::exchange(then, nullptr)();
        }
    };
    std::vector<std::string> log;
    auto parent = Node::create();
    scene->addChild(parent);
    std::map<std::string, std::shared_ptr<Probe>> made;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        auto p = std::make_shared<Probe>();
        p->setName(name);
        p->log = &log;
        p->schedule([](float) {}, 0, "tick");
        parent->addChild(p, name[0] == 'b' ? 2 : 0);
        made[name] = p;
    }
    auto children = [&] {
        std::string out;
        for (const auto& c : parent->getChildren())
            out += c->getName();
        return out;
    };
    auto stranger = Node::create();
    // e is removed by c's callback before its turn; b comes back during d's;
    // f's removes d, which has left already.
    made["c"]->then = [&] { parent->removeChild(made["e"]); };
    made["d"]->then = [&] {
        parent->removeChild(made["b"], false);
        parent->addChild(made["b"], 2);
    };
    made["f"]->then = [&] { parent->removeChild(made["d"]); };
    log.clear();
    parent->removeChildren(std::vector<Node*>{made["d"].get(), made["b"].get(), stranger.get(),
                                              made["c"].get(), made["e"].get(), made["d"].get(), nullptr,
                                              made["f"].get()});
    // b left once, within d's callback, and stays after it came back; d left once.
    EXPECT_EQ(log, (std::vector<std::string>{"d", "b", "c", "e", "f"}));
    EXPECT_EQ(children(), "ab");
    EXPECT_EQ(made["b"]->getParent(), parent.get());
    EXPECT_TRUE(made["b"]->isRunning());
    for (const char* gone : {"c", "d", "e", "f"}) {
        EXPECT_EQ(made[gone]->getParent(), nullptr) << gone;
        EXPECT_FALSE(made[gone]->isRunning()) << gone;
        EXPECT_FALSE(made[gone]->isScheduled("tick")) << gone; // cleaned up
    }
    // Without clean-up the timers stay for a return.
    parent->removeChildren(std::vector<Node*>{made["a"].get()}, false);
    EXPECT_TRUE(made["a"]->isScheduled("tick"));
    EXPECT_EQ(children(), "b");
    parent->removeFromParent(); // b's exit still has its log
}

} // namespace
