// Requests through velmont-server's game API: the first byte picks the
// operation, the rest is the request text. The store is in memory.
#include "server/Database.h"
#include "server/GameApi.h"
#include "server/MasterData.h"
#include "server/Secrets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Owns what the API works on. Members are built top to bottom and destroyed in reverse, so api,
// made last from the other three, is gone before them.
struct Service {
    server::MasterData master;
    server::Database db;
    server::Secrets secrets{"fuzz-key-0123456789"};
    std::unique_ptr<server::GameApi> api;

    Service() {
        std::string error;
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        // VELMONT_SOURCE_DIR from the environment wins over the macro of the same name; a variable
        // that is set but empty still counts.
        std::string dir =
            std::string(source ? source : VELMONT_SOURCE_DIR) + "/tests/integration/server/content/master";
        if (!master.load(dir, error) || !db.open(":memory:", error)) std::abort();
        // The clock is fixed, so the time of a run cannot change what an input does.
        api = std::make_unique<server::GameApi>(
            master, db, secrets, [] { return std::time_t(1798675200); }, 3600);
    }
};

// Indexed by the first byte modulo the size: byte 20 gives 20 % 18 = 2, getCode. Reordering or
// adding entries changes which operation a saved input reaches.
constexpr std::array<std::pair<const char*, const char*>, 18> kOperations = {{
    {"user", "register"},
    {"user", "login"},
    {"user", "getCode"},
    {"user", "useCode"},
    {"user", "updateNickname"},
    {"user", "updateTutorial"},
    {"user", "updateAgreement"},
    {"user", "letter"},
    {"user", "still"},
    {"masterData", "summary"},
    {"masterData", "dataVersion"},
    {"user", "updateChapter"},
    {"user", "updateEvent"},
    {"user", "newsList"},
    {"user", "loadData"},
    {"user", "titleInfoList"},
    {"masterData", "helpList"},
    {"user", "unknown"},
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept between inputs, so whatever a request writes to the store is there for
    // later ones.
    static Service service;
    // Without a first byte there is no operation, and size - 1 would wrap.
    if (size == 0) return 0;
    const auto& [category, action] = kOperations[data[0] % kOperations.size()];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    service.api->handle(category, action, text).toJson();
    return 0;
}
