#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace engine {

class PrivateDisplay;

// The browser engine of the process (WebKitGTK): the display it draws on,
// its sandbox, GTK and one web context shared by every view. Started on the
// first view, kept to the end of the process. Main thread only.
class WebRuntime {
public:
    // Something driven by the runtime's pump after the engine's events ran.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void afterEvents() = 0;
    };

    static WebRuntime& instance();

    bool available() const { return available_; }
    const std::string& error() const { return error_; }
    bool sandboxed() const { return sandboxed_; }
    // "" when the display was there already.
    std::string privateDisplayName() const;
    pid_t privateDisplayPid() const;
    WebKitWebContext* context() const { return context_; }

    void addClient(Client* client);
    void removeClient(Client* client);

    // Runs the engine's pending events without blocking, then the clients.
    void pump();

private:
    WebRuntime();
    bool start();
    bool prepareSandbox();

    bool available_ = false;
    bool sandboxed_ = false;
    bool pumping_ = false;
    std::string error_;
    std::unique_ptr<PrivateDisplay> display_;
    WebKitWebContext* context_ = nullptr;
    std::vector<Client*> clients_;
};

} // namespace engine
