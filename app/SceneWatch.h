#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {
class Scene;
}

// Notices when the director's running scene changes (a scene inside a
// transition counts once the transition has ended and it runs alone),
// traces {"scene":NAME,"phase":P} and remembers at which frame each scene
// name last became the running one, for SCENE+N frames.
class SceneWatch {
public:
    // After frame `frame` ran: true when another scene runs now.
    bool check(uint64_t frame);

    const std::string& sceneName() const { return name_; }
    int phase() const { return phase_; }
    // The frame at which `name` last became the running scene; false when it never did.
    bool enteredAt(const std::string& name, uint64_t& frame) const;

private:
    // Weak: a new scene at the address of a freed one still counts as new.
    std::weak_ptr<engine::Scene> running_;
    std::string name_;
    int phase_ = 0;
    std::map<std::string, uint64_t> entered_;
};
