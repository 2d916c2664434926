// Runs one content update with one transfer at a time and never returns on
// its own before the update ends; the resume test kills it half way.
#include "engine/core/TaskQueue.h"
#include "engine/net/AssetsManager.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    engine::AssetsManager manager(argv[1], argv[2]);
    manager.setMaxConcurrentTasks(1);
    bool done = false;
    manager.addListener(
        [&](const engine::AssetsManager::Event& e) { done = engine::AssetsManager::isTerminal(e.code); });
    manager.update();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < until) {
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done ? 0 : 1;
}
