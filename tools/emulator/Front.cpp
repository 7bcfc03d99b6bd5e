/*
 * Relays TCP connections between clients and a local server, one thread per connection, so that a
 * single connection can be cut from outside. The calls go Bind, Start, Stop: Bind opens the
 * listener, Start runs the accept loop on its own thread, and that loop opens a server connection
 * for each client and hands the pair to a relay thread. Drop finds a pair by the local port of its
 * server side and only shuts sockets down; the relay thread is the one that closes them. A pipe
 * shared by all the threads ends their waits at Stop.
 */
#include "emulator/Front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace emulator {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Gives the port the kernel chose, both for a listener bound to port 0 and for an outgoing socket
// after connect; 0 on failure.
int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port) : 0;
}

// Without this, small writes could be held back to be merged, adding delay to relayed requests and
// replies.
void NoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

struct Front::Link {
    int client = -1;
    int server = -1;
    int relayPort = 0;
    int wake = -1;
    std::thread thread;
    std::atomic<bool> done{false};
    std::mutex mutex;     // the sockets are closed under it, so a drop never hits a reused descriptor
    bool closed = false;
    std::atomic<bool> reset{false};  // the client's end is aborted (RST), never closed in order
};

Front::Front() {
    if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

Front::~Front() {
    // The threads must be joined before the pipe is closed, since they poll its read end.
    Stop();
    for (const int fd : wake_)
        if (fd >= 0) close(fd);
}

int Front::Bind(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return 0;
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    // A full backlog: bursts of parallel connects are queued, not reset.
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener_, SOMAXCONN) != 0) {
        close(listener_);
        listener_ = -1;
        return 0;
    }
    return LocalPort(listener_);
}

// Clients that connect between Bind and Start wait in the listen backlog, so none is refused in
// that time.
void Front::Start(int serverPort) {
    acceptor_ = std::thread([this, serverPort] { Accept(serverPort); });
}

void Front::Accept(int serverPort) {
    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(serverPort);
        if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // With no server to relay to, the client is closed without a reply and the loop goes
            // on accepting.
            close(client);
            if (server >= 0) close(server);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        auto link = std::make_shared<Link>();
        link->client = client;
        link->server = server;
        // The server sees this port as the remote port of the request, which is how Drop finds the
        // link.
        link->relayPort = LocalPort(server);
        link->wake = wake_[0];
        // Held until the link is in the list. The relay may pass on a request at once, and a Drop
        // called for that request then waits here instead of finding no link.
        std::lock_guard lock(mutex_);
        // Finished relays are joined as new ones start.
        links_.remove_if([](const std::shared_ptr<Link>& l) {
            if (!l->done) return false;
            l->thread.join();
            return true;
        });
        // The thread holds its own reference, so the Link outlives its removal from the list while
        // the relay still runs.
        link->thread = std::thread([link] { Relay(*link); });
        links_.push_back(std::move(link));
    }
}

// Copies bytes both ways until both directions have ended, a side fails, or the front stops.
void Front::Relay(Link& link) {
    char buffer[64 * 1024];
    bool open[2] = {true, true};  // client to server, server to client
    while (open[0] || open[1]) {
        pollfd waits[3] = {{link.client, static_cast<short>(open[0] ? POLLIN : 0), 0},
                           {link.server, static_cast<short>(open[1] ? POLLIN : 0), 0},
                           {link.wake, POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The byte written by Stop is never read, so the pipe stays readable and wakes the
        // acceptor and each relay alike.
        if (waits[2].revents != 0) break;
        bool failed = false;
        for (int side = 0; side < 2; ++side) {
            if (!open[side] || waits[side].revents == 0) continue;
            const int from = side == 0 ? link.client : link.server;
            const int to = side == 0 ? link.server : link.client;
            const ssize_t got = recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                // After a reset request the end of the stream must not be passed on: shutting down
                // the client's side would send it an orderly close ahead of the reset.
                if (link.reset) {
                    failed = true;
                    break;
                }
                open[side] = false;
                // Passes the end of one direction on and leaves the other open, so a client that
                // has finished sending can still receive its reply.
                shutdown(to, SHUT_WR);
                if (got < 0) failed = true;
                continue;
            }
            for (ssize_t sent = 0; sent < got;) {
                // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // write to a closed peer into an error instead of a SIGPIPE that would end the
                // process.
                const ssize_t n = send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
                if (n <= 0) {
                    failed = true;
                    break;
                }
                sent += n;
            }
        }
        if (failed) break;
    }
    std::lock_guard lock(link.mutex);
    if (!link.reset) shutdown(link.client, SHUT_RDWR);
    shutdown(link.server, SHUT_RDWR);
    close(link.client);
    close(link.server);
    link.closed = true;
    link.done = true;
}

bool Front::Drop(int relayPort, bool reset) {
    std::lock_guard lock(mutex_);
    for (const auto& link : links_)
        if (link->relayPort == relayPort) {
            // Taken inside `mutex_`; the relay takes only the link's own mutex, so the two cannot
            // deadlock.
            std::lock_guard closing(link->mutex);
            if (link->closed) return false;
            if (reset) {
                // Closed with no lingering, the client's end gets a reset in place of an ordered close.
                const linger abort{1, 0};
                setsockopt(link->client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                // Set before the shutdown below wakes the relay, which reads the flag to decide
                // how to end.
                link->reset = true;
                shutdown(link->server, SHUT_RDWR);
                return true;
            }
            // The relay sees both ends close and finishes; the client gets no reply.
            shutdown(link->client, SHUT_RDWR);
            shutdown(link->server, SHUT_RDWR);
            return true;
        }
    return false;
}

void Front::Stop() {
    if (wake_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = write(wake_[1], &byte, 1);
    }
    // The acceptor is joined first, so no link can be added after the list is taken. The relays
    // are then joined without holding `mutex_`.
    if (acceptor_.joinable()) acceptor_.join();
    std::list<std::shared_ptr<Link>> links;
    {
        std::lock_guard lock(mutex_);
        links.swap(links_);
    }
    for (const auto& link : links)
        if (link->thread.joinable()) link->thread.join();
    if (listener_ >= 0) {
        close(listener_);
        // Together with the joinable checks this makes a second Stop harmless, as when the
        // destructor follows an explicit call.
        listener_ = -1;
    }
}

}  // namespace emulator
