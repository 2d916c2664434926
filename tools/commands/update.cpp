// velmont-tool update: runs the content updater headless, one JSON line per
// event on standard output.
#include "tools/ToolCommand.h"

#include "engine/core/TaskQueue.h"
#include "engine/net/AssetsManager.h"
#include "engine/net/HttpClient.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Code = engine::AssetsManager::EventCode;

// Starts with the command's name, since the messages below put "usage: velmont-tool " in front of
// it.
constexpr const char* kUsage =
    "update --manifest LOCAL --storage DIR [--ca-bundle PEM] [--parallel N] [--retries N]";

// One decimal and no quotes, so the result goes into the JSON line as a number: 12.34 becomes
// 12.3.
std::string percent(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
    return buf;
}

// The writer adds the quotes and escapes what JSON requires, so a message with quotes or line
// breaks still fits on one line.
std::string jsonString(const std::string& text) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(out.GetString(), out.GetSize());
}

// {"code": N, "asset": "...", "message": "...", "bytes": P, "files": P}
void printEvent(const engine::AssetsManager::Event& e) {
    std::string line = "{\"code\": " + std::to_string(static_cast<int>(e.code)) +
                       ", \"asset\": " + jsonString(e.assetId) + ", \"message\": " + jsonString(e.message) +
                       ", \"bytes\": " + percent(e.percent) + ", \"files\": " + percent(e.percentByFile) +
                       "}\n";
    // Flushing after each event lets a program reading through a pipe follow the progress as it
    // happens.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// stoi throws on text without a number or out of range, and both become false here. It also stops
// quietly at the first odd character: for "4x" used is 1 while the size is 2, so the text is
// refused. out changes only on success.
bool parseCount(const std::string& text, int& out) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < 0) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

int runUpdate(const std::vector<std::string>& args) {
    std::string manifest, storage, caBundle;
    int parallel = engine::AssetsManager::kDefaultMaxConcurrentTasks;
    int retries = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        bool ok = hasValue;
        if (a == "--manifest" && hasValue) {
            manifest = args[++i];
        } else if (a == "--storage" && hasValue) {
            storage = args[++i];
        } else if (a == "--ca-bundle" && hasValue) {
            caBundle = args[++i];
        } else if (a == "--parallel" && hasValue) {
            // Zero is a fair number of retries but not of parallel tasks, hence the extra test.
            ok = parseCount(args[++i], parallel) && parallel > 0;
        } else if (a == "--retries" && hasValue) {
            ok = parseCount(args[++i], retries);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "update: bad argument %s\nusage: velmont-tool %s\n", a.c_str(), kUsage);
            return 2;
        }
    }
    if (manifest.empty() || storage.empty()) {
        std::fprintf(stderr, "update: --manifest and --storage are required\nusage: velmont-tool %s\n",
                     kUsage);
        return 2;
    }
    // Set before the update starts, so that its requests can use the bundle.
    if (!caBundle.empty()) engine::HttpClient::instance().setCaBundle(caBundle);

    engine::AssetsManager manager(manifest, storage);
    manager.setMaxConcurrentTasks(parallel);
    bool finished = false;
    Code last = Code::UpdateFailed;
    // Captures the locals by reference; they outlive the update because this function does not
    // return until finished is set.
    manager.addListener([&](const engine::AssetsManager::Event& e) {
        printEvent(e);
        if (!engine::AssetsManager::isTerminal(e.code)) return;
        // Each retry uses up one of the allowed rounds and asks for the failed assets only. With
        // --retries 2 the third failure is final. If no asset is listed as failed, or the new
        // round cannot start, the failure stands and the loop ends.
        if (e.code == Code::UpdateFailed && retries > 0 && !manager.failedAssets().empty()) {
            --retries;
            if (manager.downloadFailedAssets()) return;
        }
        last = e.code;
        finished = true;
    });
    manager.update();
    // Runs the tasks queued for the main thread, which a tool without an app loop must do itself.
    // The short sleep keeps the wait from using a whole core.
    while (!finished) {
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return last == Code::AlreadyUpToDate || last == Code::UpdateFinished ? 0 : 1;
}

} // namespace

VELMONT_TOOL_COMMAND("update", kUsage, runUpdate);
