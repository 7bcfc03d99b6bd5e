/*
 * Runs an HTTP or HTTPS server on loopback that answers service routes from in-process state and
 * can be told to misbehave. Clients connect to the front, which sits before the cpp-httplib
 * server; a worker thread then reads the body, records the request, takes a fault for its path
 * and, unless the fault replaces or drops the reply, dispatches to a route handler. Accounts,
 * payments, online state, faults and the request log are shared between those workers and the
 * owner of the Emulator. Services must be added before Start, and Stop wakes delayed handlers
 * before it joins the server thread.
 */
#include "emulator/Emulator.h"

#include "emulator/Front.h"
#include "emulator/Gzip.h"
#include "emulator/Identities.h"
#include "emulator/MailBoxes.h"
#include "emulator/OnlineServices.h"
#include "emulator/PaymentService.h"
#include "emulator/Service.h"
#include "emulator/WireJson.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace emulator {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kLoopback = "127.0.0.1";

// Set before routing, so the error handler can tell requests that never reached a route.
thread_local bool t_recorded = false;

// tolower is undefined for negative values, so the lambda takes each char as unsigned char; bytes
// above 127 in a header would otherwise be a problem.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// Parameters after the semicolon and letter case are ignored: "Application/JSON; charset=utf-8" is
// reduced to "application/json" and accepted, as is a suffix type such as
// "application/problem+json". A missing header gives an empty string and is refused.
bool IsJsonContentType(const std::string& value) {
    const std::string media = Lower(Trim(std::string_view(value).substr(0, value.find(';'))));
    return media == "application/json" || media == "text/json" ||
           (media.starts_with("application/") && media.ends_with("+json"));
}

std::string BearerToken(const httplib::Request& req) {
    const std::string value = Trim(req.get_header_value("Authorization"));
    // The seven characters are "bearer" and its space, in any letter case. A header of "Bearer "
    // with no token is trimmed to six characters first and so yields an empty token.
    if (value.size() < 7 || Lower(value.substr(0, 7)) != "bearer ") return {};
    return Trim(std::string_view(value).substr(7));
}

RecordedRequest Record(const httplib::Request& req, const std::string& body) {
    RecordedRequest r{req.method, req.path, {}, body};
    r.headers.reserve(req.headers.size());
    for (const auto& [name, value] : req.headers) {
        // cpp-httplib adds the socket's addresses as pseudo headers; they never crossed the wire.
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
        r.headers.emplace_back(name, value);
    }
    return r;
}

// Writes the body through a sized content provider: cpp-httplib then never compresses it on its own,
// whatever its type and the client's Accept-Encoding.
void SetBody(httplib::Response& res, std::string body, const std::string& contentType) {
    if (body.empty()) return;
    // The response is sent after the handler has returned, so the provider's lambda shares
    // ownership of the bytes and keeps them alive until cpp-httplib lets go of it.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), contentType.c_str(),
                             [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                             });
}

}  // namespace

struct Emulator::Impl {
    // Must stay the first member: the members below are initialised in declaration order, and
    // online, store and payments read their settings from it.
    EmulatorOptions options;
    AccountStore store;
    std::shared_ptr<PaymentStore> payments;
    OnlineState online{options.clock};
    FaultTable faults;
    RequestLog requests;
    std::unordered_map<std::string, Route> routes;
    std::unique_ptr<httplib::Server> server;
    Front front;  // the listening socket clients reach; the server sits behind it
    int serverListener = -1;
    std::thread thread;
    int port = 0;
    bool started = false;
    // Set by the server thread when listening is over, so that Start does not wait forever for a
    // server that never came to run.
    std::atomic<bool> listenEnded{false};

    // Guards stopping, and with waitCv lets Stop cut short the handlers that sleep in Wait.
    std::mutex waitMutex;
    std::condition_variable waitCv;
    bool stopping = false;

    explicit Impl(EmulatorOptions o)
        : options(std::move(o)),
          store(StoreOptions{options.stateFile, options.clock, options.sessionLifetime, options.codeLifetime,
                             options.testMode, options.testCode, options.passwordIterations}),
          payments(std::make_shared<PaymentStore>(options.clock)) {}

    void Add(const Service& service) {
        // Routes are keyed by path alone, so a path has one route with a list of methods, and a
        // service added later replaces an earlier route of the same path.
        for (const Route& route : service.routes) routes.insert_or_assign(route.path, route);
    }

    void Wait(std::chrono::milliseconds delay) {
        std::unique_lock lock(waitMutex);
        // The predicate keeps a spurious wakeup from shortening the delay, and makes the call
        // return at once when Stop has already begun.
        waitCv.wait_for(lock, delay, [this] { return stopping; });
    }

    // Checks run in a fixed order and the first failure decides the reply: unknown path 404, wrong
    // method 405, bad session 401, missing body 400, wrong content type 415, bad JSON 400.
    // Exceptions other than BadInput pass through to the server's exception handler, which answers
    // 500.
    Reply Serve(const httplib::Request& req, const std::string& requestBody) {
        auto it = routes.find(req.path);
        if (it == routes.end()) return Reply::Error(404, 2, "no such operation");
        const Route& route = it->second;
        if (std::find(route.methods.begin(), route.methods.end(), req.method) == route.methods.end())
            return Reply::Error(405, 1, "method not allowed");

        // Authentication runs before the body is read, as on a real server.
        std::optional<SessionInfo> session;
        if (route.bearer) {
            session = store.FindSession(BearerToken(req));
            if (!session) return Reply::Error(401, route.unauthenticatedError, "unauthenticated");
        }
        static const Json emptyObject = Json::object();
        Json body;
        if (!route.bodyless) {
            if (requestBody.empty()) return Reply::Error(400, 1, "a request body is required");
            if (!IsJsonContentType(req.get_header_value("Content-Type"))) {
                return Reply::Error(415, 1, "the request body must be application/json");
            }
            // With exceptions turned off, a parse failure comes back as a discarded value, which
            // the next line tests.
            body = Json::parse(requestBody, nullptr, false);
            if (body.is_discarded()) return Reply::Error(400, 1, "the request body is not valid JSON");
            if (!body.is_object()) return Reply::Error(400, 1, "the request body must be a JSON object");
        }

        try {
            // The session pointer refers to a local of this function, so a handler may use it only
            // during the call; it is null for routes that need no bearer token.
            return route.handle(Call{route.bodyless ? emptyObject : body, store, session ? &*session : nullptr});
        } catch (const BadInput& e) {
            return Reply::Error(400, 1, e.what());
        }
    }

    static void Decorate(httplib::Response& res, const Fault* fault) {
        if (fault == nullptr) return;
        if (fault->traceId) res.set_header("x-trace-id", *fault->traceId);
        // set_header adds to a multimap and does not replace, so several values go out as repeated
        // Retry-After headers.
        for (const auto& value : fault->retryAfter) res.set_header("Retry-After", value);
        for (const auto& [name, value] : fault->headers) res.set_header(name, value);
    }

    static void Write(httplib::Response& res, int status, std::string body, const std::string& contentType,
                      const Fault* fault) {
        res.status = status;
        Decorate(res, fault);
        if (fault != nullptr && fault->gzipReply) {
            // Compression comes before SetBody because the content provider announces the size of
            // the string it is given.
            body = GzipCompress(body);
            res.set_header("Content-Encoding", "gzip");
        }
        SetBody(res, std::move(body), contentType);
    }

    // Reads the body through cpp-httplib's decoding, up to the limit.
    void Read(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        const bool read = reader([&](const char* data, size_t length) {
            // The body never grows past the limit, so the subtraction cannot wrap. With a limit of
            // 10 and 8 bytes held, a chunk of 2 fits and a chunk of 3 stops the reading.
            if (length > options.maxRequestBody - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (read) return Handle(req, res, body);
        t_recorded = true;
        if (options.recordRequests) requests.Add(Record(req, std::string()));
        // The rest of the body is not read: the connection cannot serve another request.
        res.set_header("Connection", "close");
        // Our own limit or the library's 413 gives 413; any other error status the library has set
        // is kept, and a failure without one becomes 400.
        const int status = tooLarge || res.status == 413 ? 413 : res.status >= 400 ? res.status : 400;
        const char* message = status == 413 ? "the request body is too large" : "the request could not be read";
        Write(res, status, Reply::Error(status, 1, message).body.dump(), kJsonType, nullptr);
    }

    void Handle(const httplib::Request& req, httplib::Response& res, const std::string& requestBody) {
        t_recorded = true;
        // Recorded before any fault is applied, so requests that are delayed or dropped also show
        // up in the log.
        if (options.recordRequests) requests.Add(Record(req, requestBody));
        // Taken once per request and before the route lookup, so a fault can also hit a path that
        // has no route. The steps below apply in order: delay, drop unserved, canned reply, then
        // the real service with a possible drop or hold afterwards. A fault with none of these
        // still decorates the real reply in Write.
        const std::optional<Fault> fault = faults.Take(req.path);
        if (fault) {
            if (fault->delay.count() > 0) Wait(fault->delay);
            if (fault->dropConnection) {
                front.Drop(req.remote_port);
                res.status = 500;
                return;
            }
            if (fault->status != 0) {
                Write(res, fault->status, fault->body, fault->contentType, &*fault);
                return;
            }
        }
        // From here the operation has taken effect in the stores, even when the fault then
        // withholds the reply; this is how a client's retry after a lost answer can be tried.
        Reply reply = Serve(req, requestBody);
        if (fault && (fault->serveThenDrop || fault->serveThenReset)) {
            front.Drop(req.remote_port, fault->serveThenReset);
            res.status = 500;
            return;
        }
        // Served, and the client waits for a reply that comes only when the emulator stops.
        if (fault && fault->serveThenHold) Wait(std::chrono::hours(24));
        // A discarded body stands for a reply without content; dumping it would send the text
        // "<discarded>".
        std::string body = reply.body.is_discarded() ? std::string() : reply.body.dump();
        Write(res, reply.status, std::move(body), kJsonType, fault ? &*fault : nullptr);
    }

    // Requests that cpp-httplib refused before routing (a body that is not the gzip it claims to be,
    // an unknown Content-Encoding) still go into the record and get an error body.
    httplib::Server::HandlerResponse OnError(const httplib::Request& req, httplib::Response& res) {
        // cpp-httplib calls this for error statuses that Handle and Read wrote as well. Those are
        // already logged and have their body, so they are left as they are.
        if (t_recorded) return httplib::Server::HandlerResponse::Unhandled;
        t_recorded = true;
        if (options.recordRequests) requests.Add(Record(req, req.body));
        res.set_content(Reply::Error(res.status, 1, "the request could not be read").body.dump(), kJsonType);
        return httplib::Server::HandlerResponse::Handled;
    }
};

Emulator::Emulator(EmulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->Add(UserAuthService());
    impl_->Add(UserProfileService());
    impl_->Add(MailService(std::make_shared<MailBoxes>()));
    impl_->Add(IdcheckService(std::make_shared<Identities>()));
    impl_->Add(PaymentService(impl_->payments));
    impl_->Add(OnlineServices(impl_->online));
}

Emulator::~Emulator() { Stop(); }

void Emulator::AddService(const Service& service) {
    // Worker threads read the route table without a lock, which holds only while it does not
    // change after Start.
    if (impl_->started) throw std::logic_error("services are added before Start");
    impl_->Add(service);
}

// Returns the port clients use, which differs from the options when port 0 asked for a free one. A
// failure to load the certificate or to bind throws with started still false. After a successful
// Start the flag stays set, even past Stop, so an Emulator runs once.
int Emulator::Start() {
    Impl& m = *impl_;
    if (m.started) throw std::logic_error("the emulator is already started");
    const bool tls = !m.options.certFile.empty() || !m.options.keyFile.empty();
    if (tls) {
        if (m.options.certFile.empty() || m.options.keyFile.empty()) {
            throw std::invalid_argument("HTTPS needs both a certificate and a key");
        }
        m.server = std::make_unique<httplib::SSLServer>(m.options.certFile.c_str(), m.options.keyFile.c_str());
    } else {
        m.server = std::make_unique<httplib::Server>();
    }
    if (!m.server->is_valid()) throw std::runtime_error("the emulator's certificate or key cannot be loaded");

    // A dropped TLS connection is written to once more by OpenSSL; that must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    const size_t threads = static_cast<size_t>(std::max(1, m.options.threads));
    // The server takes ownership of the pool. A connection occupies a worker while it is open, and
    // so does a delayed or held request, so the thread count limits how many clients are served at
    // once.
    m.server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    m.server->set_tcp_nodelay(true);
    m.server->set_keep_alive_max_count(1000000);
    m.server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        // Worker threads are reused, so the flag left by the previous request on this thread has
        // to be cleared.
        t_recorded = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m.server->set_error_handler(httplib::Server::HandlerWithResponse(
        [&m](const httplib::Request& req, httplib::Response& res) { return m.OnError(req, res); }));
    m.server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(Reply::Error(500, 100, "internal error").body.dump(), kJsonType);
    });
    // The handlers capture the Impl by reference; this holds because the destructor calls Stop,
    // which joins the server thread before the Impl goes away.
    const httplib::Server::Handler handler = [&m](const httplib::Request& req, httplib::Response& res) {
        m.Handle(req, res, req.body);
    };
    const httplib::Server::HandlerWithContentReader reading =
        [&m](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            m.Read(req, res, reader);
        };
    // One dispatcher for every path: routes are looked up by exact path, and faults apply to any path.
    m.server->Post(".*", reading);
    m.server->Get(".*", handler);
    m.server->Put(".*", reading);
    m.server->Patch(".*", reading);
    m.server->Delete(".*", reading);
    // Lets the library apply the same limit; the count in Read covers the decoded bytes, so a
    // small gzip body that expands past the limit is stopped too.
    m.server->set_payload_max_length(m.options.maxRequestBody);
    // The server's own listener, reached only through the front: its backlog is widened once bound.
    m.server->set_socket_options([&m](socket_t sock) {
        // Setting this callback replaces the library's default options, so they are applied by
        // hand before the socket is kept for the later listen call.
        httplib::default_socket_options(sock);
        m.serverListener = sock;
    });

    m.port = m.front.Bind(m.options.port);
    // The server gets a free port of its own, and is not bound at all if the front failed to get
    // the public one.
    const int serverPort = m.port > 0 ? m.server->bind_to_any_port(kLoopback) : -1;
    if (m.port <= 0 || serverPort <= 0) {
        m.server.reset();
        throw std::runtime_error("the emulator cannot listen on 127.0.0.1:" + std::to_string(m.options.port));
    }
    ::listen(m.serverListener, SOMAXCONN);
    // Comes after the server is bound and listening, since the front needs its port; connections
    // arriving before the accept loop runs wait in the backlog.
    m.front.Start(serverPort);
    m.started = true;
    m.thread = std::thread([&m] {
        m.server->listen_after_bind();
        m.listenEnded = true;
    });
    // cpp-httplib's stop() does nothing until the accept loop runs, so Start returns only once it does.
    while (!m.server->is_running() && !m.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m.port;
}

void Emulator::Stop() {
    Impl& m = *impl_;
    // Makes a second call, or a call without a successful Start, do nothing, so the destructor can
    // call Stop in any case.
    if (!m.thread.joinable()) return;
    {
        // Changing the flag under the lock keeps a handler from missing the wakeup between testing
        // it and going to sleep. Without it, a held request could keep the join below waiting for
        // up to 24 hours.
        std::lock_guard lock(m.waitMutex);
        m.stopping = true;
    }
    m.waitCv.notify_all();
    m.front.Stop();
    m.server->stop();
    m.thread.join();
}

int Emulator::Port() const { return impl_->port; }
// Testing the certificate alone is enough after Start, which refuses one file without the other.
bool Emulator::IsSecure() const { return !impl_->options.certFile.empty(); }
std::string Emulator::BaseUrl() const {
    return std::string(IsSecure() ? "https://" : "http://") + kLoopback + ":" + std::to_string(impl_->port);
}

AccountStore& Emulator::Accounts() { return impl_->store; }
PaymentStore& Emulator::Payments() { return *impl_->payments; }
OnlineState& Emulator::Online() { return impl_->online; }
FaultTable& Emulator::Faults() { return impl_->faults; }
RequestLog& Emulator::Requests() { return impl_->requests; }

}  // namespace emulator
