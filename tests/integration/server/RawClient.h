/*
 * Speaks raw bytes to a server on the loopback address over one blocking socket, so a test can
 * send half a request or watch the connection close. The constructor connects, and connected()
 * must be checked before sending. Both readers append to the caller's string and stop at the
 * receive timeout. The object owns its descriptor and closes it when destroyed, hence no copies.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

// One TCP connection with every wait bounded, so that no test can hang.
class RawClient {
public:
    explicit RawClient(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{};
        // Splits the timeout into whole seconds and microseconds: 1500 ms becomes 1 s and 500000
        // us. Zero in both would mean no limit.
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Set before connect, which on Linux is bounded by the send timeout too.
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    bool send(const std::string& bytes) const {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a closed connection would end the test program with
            // SIGPIPE. A send may take part of the bytes, so the loop goes on from `sent`.
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until the server closes (true) or the timeout passes (false).
    bool readToClose(std::string& out) const {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n == 0) return true;
            // A reset also counts as the server closing; a timeout sets another errno and gives
            // false.
            if (n < 0) return errno == ECONNRESET;
            out.append(buffer, static_cast<size_t>(n));
        }
    }

    // Reads one whole response (headers and a Content-Length body).
    bool readResponse(std::string& out) const {
        char buffer[4096];
        for (;;) {
            // Looks at what `out` already holds before receiving, so clear it between two
            // responses on one connection.
            size_t end = out.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                size_t at = out.find("Content-Length: ");
                // Skips the 16 characters of the header's name, colon and blank. Without that
                // header the length stays 0 and the blank line ends the response.
                if (at != std::string::npos && at < end) length = std::stoul(out.substr(at + 16));
                if (out.size() >= end + 4 + length) return true;
            }
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            out.append(buffer, static_cast<size_t>(n));
        }
    }

    static int statusOf(const std::string& response) {
        // In "HTTP/1.1 200 OK" the code stands at places 9 to 11, so 12 characters are needed; 0
        // means no such status line.
        if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
        return std::stoi(response.substr(9, 3));
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};
