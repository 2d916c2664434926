// velmont-server (in this process, on 127.0.0.1) under hostile clients:
// - the answer time of a normal request while 0, 16 or 64 clients trickle
//   their requests one byte at a time;
// - the growth of this process's resident memory while 14 connections each
//   send up to 2,000,000 short header lines (the server keeps at most its
//   header cap of each and closes the connection).
#include "server/GameServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

server::GameServer& gameServer() {
    static std::unique_ptr<server::GameServer> instance = [] {
        server::ServerConfig config;
        config.contentRoot = "/nonexistent"; // no master data: empty lists; the pages need none
        auto s = std::make_unique<server::GameServer>(config);
        std::string error;
        if (!s->start(error)) std::fprintf(stderr, "server: %s\n", error.c_str());
        return s;
    }();
    return *instance;
}

void BM_NormalRequestNextToTricklers(benchmark::State& state) {
    const int port = gameServer().port();
    std::vector<int> slow;
    for (int i = 0; i < state.range(0); ++i)
        slow.push_back(connectTo(port));
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string start = "POST /application/user/login HTTP/1.1\r\nX: ";
        for (size_t at = 0; !stop; ++at) {
            for (int fd : slow) {
                char c = at < start.size() ? start[at] : 'a';
                ::send(fd, &c, 1, MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const std::string request =
        "GET /application/index/dummy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    char buffer[4096];
    for (auto _ : state) {
        int fd = connectTo(port);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
    }
    stop = true;
    trickle.join();
    for (int fd : slow)
        ::close(fd);
}
BENCHMARK(BM_NormalRequestNextToTricklers)
    ->Arg(0)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HeaderFloodMemory(benchmark::State& state) {
    const int port = gameServer().port();
    std::string lines;
    for (int i = 0; i < 10'000; ++i)
        lines += "a:b\r\n";
    for (auto _ : state) {
        const long before = residentKb();
        std::vector<std::thread> floods;
        std::atomic<long> sentKb{0};
        for (int c = 0; c < 14; ++c) {
            floods.emplace_back([&] {
                int fd = connectTo(port);
                std::string head = "GET /application/index/dummy HTTP/1.1\r\nHost: x\r\n";
                ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                // 200 rounds of 10,000 lines: 2,000,000 lines, until the server hangs up.
                for (int round = 0; round < 200; ++round) {
                    if (::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL) <= 0) break;
                    sentKb += static_cast<long>(lines.size() / 1024);
                }
                ::close(fd);
            });
        }
        for (auto& t : floods)
            t.join();
        state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
        state.counters["sent_kb"] = static_cast<double>(sentKb.load());
    }
}
BENCHMARK(BM_HeaderFloodMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
