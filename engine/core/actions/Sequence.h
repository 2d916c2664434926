#pragma once

#include <memory>
#include <vector>

#include "engine/core/ActionInterval.h"

namespace engine {

// Runs actions one after the other; time left over when one ends goes to the
// next, so a delay of 1 s followed by a fade of 0.25 s ends on frame 75.
class Sequence : public ActionInterval {
public:
    static std::shared_ptr<Sequence> create(std::vector<FiniteTimeActionPtr> actions) {
        return std::make_shared<Sequence>(std::move(actions));
    }
    template <class... A> static std::shared_ptr<Sequence> create(std::shared_ptr<A>... actions) {
        return create(std::vector<FiniteTimeActionPtr>{std::move(actions)...});
    }
    explicit Sequence(std::vector<FiniteTimeActionPtr> actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    std::vector<FiniteTimeActionPtr> actions_;
    std::vector<double> starts_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

} // namespace engine
