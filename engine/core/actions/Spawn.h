/*
 * Declares the parallel composite, which passes its own progress on to several children.
 */
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ActionInterval.h"

namespace engine {

// Runs actions at the same time; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<FiniteTimeActionPtr> actions) {
        return std::make_shared<Spawn>(std::move(actions));
    }
    template <class... A> static std::shared_ptr<Spawn> create(std::shared_ptr<A>... actions) {
        return create(std::vector<FiniteTimeActionPtr>{std::move(actions)...});
    }
    explicit Spawn(std::vector<FiniteTimeActionPtr> actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<FiniteTimeActionPtr> actions_;
    // Matches actions_ by index and is sized on each start; true means the child has been stopped,
    // so update() and stop() both pass it over.
    std::vector<bool> finished_;
};

} // namespace engine
