#include "server/HttpServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How long a refused client may go on sending before its connection is
// closed; reading it away lets the client see the refusal instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{1'000};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string pathOf(beast::string_view target) {
    std::string text(target);
    size_t query = text.find('?');
    return HttpServer::decode(text.substr(0, query), false);
}

} // namespace

std::string HttpServer::decode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

bool HttpRequest::queryValue(const std::string& name, std::string& value) const {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t equals = pair.find('=');
        std::string key = HttpServer::decode(pair.substr(0, equals), true);
        if (key == name) {
            value = equals == std::string::npos ? "" : HttpServer::decode(pair.substr(equals + 1), true);
            return true;
        }
        start = end + 1;
    }
    return false;
}

struct HttpServer::Impl {
    Impl(HttpLimits l, Handler h, Refusal r) : limits(l), handler(std::move(h)), refusal(std::move(r)) {}

    void accept();
    void acceptOne();
    void acceptLater();

    HttpLimits limits;
    Handler handler;
    Refusal refusal;
    std::atomic<size_t> connections{0};
    std::mutex openMutex;
    std::map<void*, std::function<void()>> open; // how to close each open connection
    std::atomic<bool> running{false};
    int port = 0;
    tcp protocol = tcp::v4();
    // Declared after what the connections use: destroying the context
    // destroys the connections still waiting in it.
    net::io_context io;
    // The accept loop and stop() meet on one strand.
    tcp::acceptor acceptor{net::make_strand(io)};
    net::steady_timer acceptRetry{acceptor.get_executor()};
    std::vector<std::thread> threads;
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket&& socket, HttpServer::Impl& server) : server_(server), stream_(std::move(socket)) {
        ++server_.connections;
        beast::error_code ec;
        stream_.socket().set_option(tcp::no_delay(true), ec); // small replies would wait on Nagle's delay
        auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) clientAddress_ = peer.address().to_string();
    }
    ~Connection() {
        {
            std::lock_guard lock(server_.openMutex);
            server_.open.erase(this);
        }
        --server_.connections;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() {
        {
            std::weak_ptr<Connection> weak = shared_from_this();
            std::lock_guard lock(server_.openMutex);
            server_.open[this] = [weak] {
                if (auto self = weak.lock())
                    net::dispatch(self->stream_.get_executor(), [self] { self->close(); });
            };
        }
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readRequest(); });
    }

private:
    const HttpLimits& limits() const { return server_.limits; }

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits().maxHeaderBytes));
        parser_->body_limit(limits().maxBodyBytes);
        if (servedOne_ && buffer_.size() == 0) {
            // A kept-alive connection may idle only briefly; the next
            // request's deadline starts with its first byte. The idle end
            // goes through close(), whose shutdown tells the client at once
            // even if a copy of the socket lives on elsewhere.
            stream_.expires_never();
            idle_ = true;
            idleTimer_.expires_after(limits().idleTimeout);
            idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
                // A wake-up already queued when the next request came is stale.
                if (!ec && self->idle_) self->close();
            });
            stream_.async_read_some(buffer_.prepare(4096),
                                    [self = shared_from_this()](beast::error_code ec, size_t n) {
                                        self->idle_ = false;
                                        self->idleTimer_.cancel();
                                        if (ec) return self->close();
                                        self->buffer_.commit(n);
                                        self->readHeader();
                                    });
            return;
        }
        readHeader();
    }

    void readHeader() {
        stream_.expires_after(limits().requestDeadline);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    // The client left, timed out or the server is stopping: nothing to answer.
    static bool isNetworkEnd(const beast::error_code& ec) {
        return ec == http::error::end_of_stream || ec == http::error::partial_message ||
               ec.category() != http::make_error_code(http::error::end_of_stream).category();
    }

    int refusalStatus(const beast::error_code& ec) {
        if (ec == http::error::header_limit) return 431;
        if (ec == http::error::body_limit) return 413;
        return 400;
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            if (ec != http::error::header_limit && ec != http::error::body_limit &&
                (isNetworkEnd(ec) || ec == http::error::need_more))
                return close();
            return refuse(refusalStatus(ec));
        }
        const auto& request = parser_->get();
        if (static_cast<size_t>(std::distance(request.begin(), request.end())) > limits().maxHeaderFields)
            return refuse(431);
        bool hasCodings = request.find(http::field::transfer_encoding) != request.end();
        if (hasCodings) {
            // A length next to a coding is the classic smuggling request;
            // a coding other than plain "chunked" is one the server cannot undo.
            if (request.find(http::field::content_length) != request.end()) return refuse(400);
            if (!beast::iequals(request[http::field::transfer_encoding], "chunked")) return refuse(501);
        }
        if (parser_->is_done()) return handle();
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            net::async_write(stream_, net::buffer(kContinue, sizeof(kContinue) - 1),
                             [self = shared_from_this()](beast::error_code e, size_t) {
                                 if (e) return self->close();
                                 self->readBody();
                             });
            return;
        }
        readBody();
    }

    void readBody() {
        // The deadline set for the header goes on: the whole request counts.
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) {
                                 if (ec != http::error::body_limit && isNetworkEnd(ec)) return self->close();
                                 return self->refuse(self->refusalStatus(ec));
                             }
                             self->handle();
                         });
    }

    void handle() {
        auto& request = parser_->get();
        HttpRequest in;
        std::string target(request.target());
        size_t query = target.find('?');
        in.path = HttpServer::decode(target.substr(0, query), false);
        if (query != std::string::npos) in.query = target.substr(query + 1);
        in.method = std::string(request.method_string());
        bool head = in.method == "HEAD";
        if (head) in.method = "GET";
        in.body = std::move(request.body());
        in.clientAddress = clientAddress_;
        HttpResponse out;
        try {
            server_.handler(in, out);
        } catch (...) {
            out = server_.refusal(500, in.path);
        }
        respond(out, request.keep_alive(), head);
    }

    void refuse(int status) {
        std::string path;
        if (parser_) path = pathOf(parser_->get().target());
        respond(server_.refusal(status, path), false, false);
    }

    void respond(const HttpResponse& out, bool keepAlive, bool head) {
        response_ = {};
        response_.version(11);
        response_.result(static_cast<unsigned>(out.status));
        response_.set(http::field::server, "velmont-server");
        response_.set(http::field::content_type, out.contentType);
        response_.body() = out.body;
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
        if (head) response_.body().clear(); // the length stays the one of the body
        stream_.expires_after(limits().requestDeadline);
        http::async_write(stream_, response_,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                              if (ec) return self->close();
                              if (!keepAlive) return self->finish();
                              self->servedOne_ = true;
                              self->readRequest();
                          });
    }

    // Sends nothing more, reads what the client still sends for a moment,
    // then closes.
    void finish() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kDrainTime);
        drain();
    }

    void drain() {
        stream_.async_read_some(net::buffer(drainBuffer_),
                                [self = shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

    HttpServer::Impl& server_;
    beast::tcp_stream stream_;
    net::steady_timer idleTimer_{stream_.get_executor()};
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    std::string clientAddress_;
    bool servedOne_ = false;
    bool idle_ = false; // waiting for the next request of a kept-alive connection
    std::array<char, 4096> drainBuffer_{};
};

} // namespace

// Connections are taken with accept4 rather than Asio's accept so that each
// socket is close-on-exec from its first instant: a process that the host
// program starts meanwhile (a display server, a browser engine's helpers)
// would otherwise keep a copy, and closing the server's copy would then send
// the client nothing. The client would reuse the kept-alive connection and
// wait for an answer nobody reads.
void HttpServer::Impl::accept() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
        if (!acceptor.is_open()) return;
        if (ec) return acceptLater();
        acceptOne();
    });
}

void HttpServer::Impl::acceptOne() {
    int fd = -1;
    do {
        fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Gone before it was taken, or another wake-up took it: wait again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return accept();
        return acceptLater();
    }
    tcp::socket socket(net::make_strand(io));
    beast::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
    } else if (connections >= limits.maxConnections) {
        socket.close(ec);
    } else {
        std::make_shared<Connection>(std::move(socket), *this)->start();
    }
    accept();
}

// Out of descriptors and the like: try again shortly rather than spin.
void HttpServer::Impl::acceptLater() {
    acceptRetry.expires_after(std::chrono::milliseconds(10));
    acceptRetry.async_wait([this](beast::error_code waitError) {
        if (!waitError && acceptor.is_open()) accept();
    });
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, Refusal refusal)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(refusal))) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::listen(const std::string& host, int port, std::string& error) {
    auto& s = *impl_;
    if (s.running) return true;
    beast::error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (ec) {
        error = "not an IP address: " + host;
        return false;
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    s.protocol = endpoint.protocol();
    // Close-on-exec like the connections (see accept()).
    const int fd = ::socket(s.protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, s.protocol.protocol());
    if (fd < 0) {
        ec.assign(errno, boost::system::system_category());
    } else {
        s.acceptor.assign(s.protocol, fd, ec);
        if (ec) ::close(fd);
    }
    if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    // A connection that vanishes between the wake-up and accept4 must not
    // block the accept loop.
    if (!ec) s.acceptor.non_blocking(true, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        beast::error_code ignored;
        s.acceptor.close(ignored);
        return false;
    }
    s.port = s.acceptor.local_endpoint().port();
    s.running = true;
    s.accept();
    int count = s.limits.threads > 0 ? s.limits.threads : 1;
    for (int i = 0; i < count; ++i)
        s.threads.emplace_back([&s] { s.io.run(); });
    return true;
}

int HttpServer::port() const {
    return impl_->port;
}

bool HttpServer::running() const {
    return impl_->running;
}

void HttpServer::stop() {
    auto& s = *impl_;
    if (!s.running.exchange(false)) return;
    // No new connections from here on; the accept loop ends on its strand.
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    net::post(s.acceptor.get_executor(), [&s, closed] {
        beast::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptRetry.cancel();
        closed->set_value();
    });
    done.wait_for(std::chrono::seconds(2));
    std::vector<std::function<void()>> closers;
    {
        std::lock_guard lock(s.openMutex);
        for (auto& [key, closer] : s.open)
            closers.push_back(closer);
    }
    for (auto& closer : closers)
        closer();
    // Closed connections end as their pending reads return; wait briefly.
    for (int i = 0; i < 2000 && s.connections > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.io.stop();
    for (auto& thread : s.threads)
        thread.join();
    s.threads.clear();
    beast::error_code ignored;
    s.acceptor.close(ignored); // in case the posted close never ran
}

} // namespace server
