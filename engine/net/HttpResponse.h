#pragma once

#include <string>

namespace engine {

// What came back. `status` is 0 when no reply arrived; `error` is empty
// unless the transfer itself failed (connection, TLS, time-out, abort).
struct HttpResponse {
    enum class Failure {
        None,
        Connect,  // no connection (refused, unreachable, connect time-out)
        Tls,      // handshake or certificate verification failed
        Timeout,  // stalled or over the total time-out
        Aborted,  // the body sink refused more data
        TooLarge, // the reply exceeded the client's body limit
        Other,
    };

    long status = 0;
    Failure failure = Failure::None;
    std::string body; // bytes; empty when the request used a body sink
    std::string error;
    std::string tag;

    // A complete reply arrived, whatever its status.
    bool received() const { return failure == Failure::None && status != 0; }
    // A complete reply with a 2xx status.
    bool succeeded() const { return received() && status >= 200 && status < 300; }
};

} // namespace engine
