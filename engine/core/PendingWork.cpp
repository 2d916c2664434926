/*
 * Keeps a process-wide table of work under way and of the pumps that move it forward, all behind
 * one mutex. A token enters its text when constructed and takes it out again on finish or
 * destruction. Waiting alternates between running the pumps and checking whether the table is
 * empty. Pumps are called outside the lock, so they may finish tokens or change the pump list
 * themselves.
 */
#include "engine/core/PendingWork.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<uint64_t, std::string> work;
    // Ids start at 1 because 0 marks a token that holds nothing.
    uint64_t nextId = 1;
    std::map<int, PendingWork::Pump> pumps;
    int nextPump = 1;
};

// Never destroyed: work of objects held by other statics (a shared web
// view with a load under way) finishes at exit, after function statics are gone.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}
} // namespace

PendingWork::Token::Token(std::string what) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    id_ = r.nextId++;
    r.work.emplace(id_, std::move(what));
}

PendingWork::Token::Token(Token&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

PendingWork::Token& PendingWork::Token::operator=(Token&& other) noexcept {
    // Whatever this token held ends before it takes over the other's id; without the test, a
    // self-assignment would end its own work.
    if (this != &other) {
        finish();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void PendingWork::Token::finish() {
    if (id_ == 0) return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.work.erase(id_);
    id_ = 0;
}

int PendingWork::addPump(Pump pump) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const int id = r.nextPump++;
    r.pumps.emplace(id, std::move(pump));
    return id;
}

void PendingWork::removePump(int id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.pumps.erase(id);
}

void PendingWork::runPumps() {
    // A pump removed by an earlier one in the same round still runs once more, from this copy.
    std::vector<Pump> pumps;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [id, pump] : r.pumps) pumps.push_back(pump);
    }
    for (auto& pump : pumps) pump();
}

size_t PendingWork::count() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.work.size();
}

std::vector<std::string> PendingWork::describe() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    out.reserve(r.work.size());
    for (auto& [id, what] : r.work) out.push_back(what);
    return out;
}

bool PendingWork::waitIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPumps();
        // Tested before the deadline, so even a zero timeout gives the pumps one round, and work
        // finished in the last round counts as idle.
        if (count() == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace engine
