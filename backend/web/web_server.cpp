// [SECTION] dispatch      one call: route lookup, session check, handler
// [SECTION] connections   the sockets a stop must close
// [SECTION] server        start, stop, accessors

#include "backend/web/web_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "backend/web/tls_identity.h"
#include "backend/web/web_params.h"
#include "engine/core/log.h"
#include "engine/http/url_mask.h"

namespace backend {
namespace {

const char* OutcomeName(RequestOutcome o) {
    switch (o) {
        case RequestOutcome::Answered:
            return "answered";
        case RequestOutcome::UnknownRoute:
            return "unknown route";
        case RequestOutcome::SessionRejected:
            return "session rejected";
        case RequestOutcome::HandlerFailed:
            return "handler failed";
        case RequestOutcome::Intercepted:
            return "intercepted";
    }
    return "?";
}

struct Route {
    RouteHandler handler;
    RouteOptions options;
};

using RouteKey = std::pair<std::string, std::string>;

}  // namespace

// Two locks divide the shared state: routesMutex covers the routes, interceptor and action scope,
// which may be replaced while workers read them, and stopMutex covers stopping. The httplib
// callbacks keep a reference to this object, so the server and its thread must be gone before it
// is destroyed.
struct WebServer::Impl {
    WebServerOptions options;
    std::optional<TlsIdentity> identity;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    uint16_t port = 0;
    // Set at the end of a successful Start and cleared first in Stop; Port, PinnedKeyHex and
    // Identity report nothing while it is false.
    std::atomic<bool> running{false};

    mutable std::shared_mutex routesMutex;
    std::map<RouteKey, Route> routes;
    std::map<std::string, FileRouteHandler> uploadRoutes;
    Interceptor interceptor;
    ActionScope actionScope;

    // Ends the delays of intercepted calls when the server stops.
    std::mutex stopMutex;
    std::condition_variable stopWake;
    bool stopping = false;

    // The listening socket's address, which every accepted socket shares.
    sockaddr_storage listenAddress{};
    bool hasListenAddress = false;

    SessionRegistry sessions;
    RequestLog log;

    // Start copies these into httplib, so a folder added later has no effect until the next Start.
    std::vector<std::pair<std::string, FileHandler>> fileRoutes;

    void Serve(const httplib::Request& req, httplib::Response& res);
    void ServeFile(const std::string& folder, const FileHandler& handler,
                   const httplib::Request& req, httplib::Response& res);
    Json Dispatch(WebRequest& request, RequestOutcome& outcome);
    // True when a test control answered (or dropped the call) in the route's place.
    bool Intercept(const WebRequest& request, httplib::Response& res, RequestLogEntry& entry);
    void CloseConnections();
};

// [SECTION] dispatch

Json WebServer::Impl::Dispatch(WebRequest& request, RequestOutcome& outcome) {
    // The route and scope are copied under the shared lock and run after its release. A slow
    // handler thus does not hold up registration, and replacing a route during a call does not
    // destroy the function being run.
    Route route;
    ActionScope scope;
    {
        std::shared_lock lock(routesMutex);
        scope = actionScope;
        auto it = routes.find(RouteKey(request.page, request.act));
        if (it == routes.end()) {
            outcome = RequestOutcome::UnknownRoute;
            return Envelope(false, request.page, web_code::kSystemError);
        }
        route = it->second;
    }
    if (route.options.needsSession) {
        // A missing kxid reads as empty text, which ParseUserId refuses before the registry is
        // asked. The request's userId is set once both checks pass, so a route without a session
        // sees 0.
        auto id = ParseUserId(request.Query("kxid"));
        if (!id || !sessions.Check(*id, request.Query("kxkey"))) {
            outcome = RequestOutcome::SessionRejected;
            return Envelope(false, request.page, web_code::kSystemError);
        }
        request.userId = *id;
    }
    try {
        outcome = RequestOutcome::Answered;
        // The lambda refers to locals of this call, so a scope must run it before returning and
        // must not keep it.
        if (scope && route.options.oneAction)
            return scope([&] { return route.handler(request); });
        return route.handler(request);
    } catch (const std::exception& e) {
        // The client gets the same envelope as for an unknown route or a refused session; the
        // outcome and the log tell them apart. The exception text may quote a URL, hence the
        // masking.
        outcome = RequestOutcome::HandlerFailed;
        engine::Log::Error("[WebServer] handler of {}/{} threw: {}", request.page, request.act,
                           engine::http::MaskUrl(e.what()));
        return Envelope(false, request.page, web_code::kSystemError);
    }
}

bool WebServer::Impl::Intercept(const WebRequest& request, httplib::Response& res,
                                RequestLogEntry& entry) {
    // Copied for the same reason as the route in Dispatch: SetInterceptor may replace it while
    // this call is still in its delay.
    Interceptor control;
    {
        std::shared_lock lock(routesMutex);
        control = interceptor;
    }
    if (!control)
        return false;
    std::optional<RawAnswer> raw = control(request);
    if (!raw)
        return false;
    if (raw->delayMs > 0) {
        // Waiting on the condition releases stopMutex, so several calls can be delayed at once and
        // Stop can still take it. With a delay of 3000 ms and a stop after 200 ms, the wait ends
        // at about 200; a plain sleep would hold up Stop, which waits for the workers.
        std::unique_lock lock(stopMutex);
        stopWake.wait_for(lock, std::chrono::milliseconds(raw->delayMs),
                          [this] { return stopping; });
    }
    // A delay with neither drop nor body falls through to the route, giving the real answer late.
    if (!raw->drop && !raw->body)
        return false;
    entry.outcome = RequestOutcome::Intercepted;
    if (raw->drop) {
        // The headers promise a body that never comes, and the connection
        // closes. Closing before the headers would let the client resend the
        // call on a fresh connection, so one drop would be seen twice.
        engine::Log::Debug("[WebServer] {} {} -> dropped", entry.method, entry.target);
        res.set_content_provider(100, "application/json; charset=utf-8",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    }
    // With exceptions off, text that is not JSON parses to a discarded value, which is not an
    // object. Such a body is still sent unchanged; the log entry just keeps its default result and
    // code.
    const Json parsed = Json::parse(*raw->body, nullptr, false);
    if (parsed.is_object()) {
        auto result = parsed.find("result");
        entry.result = result != parsed.end() && result->is_boolean() && result->get<bool>();
        auto code = parsed.find("code");
        // Both answer forms are read: an integer "code" wins, otherwise "error" is tried, so
        // {"error": 55} is logged as 55. The type checks come before get, which throws on a
        // mismatch.
        if (code == parsed.end() || !code->is_number_integer())
            code = parsed.find("error");
        if (code != parsed.end() && code->is_number_integer())
            entry.code = code->get<int32_t>();
    }
    engine::Log::Debug("[WebServer] {} {} -> intercepted ({} bytes, status {})", entry.method,
                       entry.target, raw->body->size(), raw->status);
    res.status = raw->status;
    res.set_content(*raw->body, "application/json; charset=utf-8");
    return true;
}

void WebServer::Impl::Serve(const httplib::Request& req, httplib::Response& res) {
    WebRequest request;
    request.method = req.method;
    const size_t q = req.target.find('?');
    if (q != std::string::npos)
        request.query = ParseParams(std::string_view(req.target).substr(q + 1));
    if (req.method == "POST")
        request.form = ParseParams(req.body);
    request.page = std::string(request.Query("page"));
    // One endpoint of the client spells its action "action=" instead of "act=".
    request.act =
        std::string(request.query.contains("act") ? request.Query("act") : request.Query("action"));

    RequestLogEntry entry;
    entry.method = req.method;
    entry.target = engine::http::MaskUrl(req.target);
    entry.page = request.page;
    entry.act = request.act;
    // The names alone go into the log; the posted values stay out of it.
    for (const auto& field : request.form)
        entry.formFields.push_back(field.first);
    entry.peerPort = req.remote_port;
    // The entry must be filled by now, because Intercept logs its method and target and adds the
    // outcome, result and code. Whichever branch follows, the entry is added once.
    if (Intercept(request, res, entry)) {
        log.Add(std::move(entry));
        return;
    }

    RequestOutcome outcome = RequestOutcome::Answered;
    const Json answer = Dispatch(request, outcome);
    entry.outcome = outcome;
    if (answer.is_object()) {
        auto result = answer.find("result");
        entry.result = result != answer.end() && result->is_boolean() && result->get<bool>();
        auto code = answer.find("code");
        if (code == answer.end() || !code->is_number_integer())
            code = answer.find("error");
        if (code != answer.end() && code->is_number_integer())
            entry.code = code->get<int32_t>();
    }
    engine::Log::Debug("[WebServer] {} {} -> {} (result={}, code={})", entry.method, entry.target,
                       OutcomeName(outcome), entry.result, entry.code);
    // Adding the entry before the handler returns means that a client holding the answer can
    // already find its call in the log. The move comes after the last use of the entry.
    log.Add(std::move(entry));

    // The replace handler turns invalid UTF-8 in a string into U+FFFD, where the default one would
    // throw; -1 keeps the text on one line.
    res.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

// File calls share the interceptor and the request log with the API but bypass Dispatch, so
// neither the session check nor the action scope applies to them.
void WebServer::Impl::ServeFile(const std::string& folder, const FileHandler& handler,
                                const httplib::Request& req, httplib::Response& res) {
    WebRequest request;
    request.method = req.method;
    request.page = folder;
    request.act = DecodeParam(req.matches.size() > 1 ? std::string(req.matches[1]) : std::string());
    RequestLogEntry entry;
    entry.method = req.method;
    entry.target = engine::http::MaskUrl(req.target);
    entry.page = request.page;
    entry.act = request.act;
    entry.peerPort = req.remote_port;
    if (Intercept(request, res, entry)) {
        log.Add(std::move(entry));
        return;
    }
    std::optional<std::string> body;
    try {
        // A handler that throws leaves body empty, so the client sees the same 404 as for a
        // missing file and the entry says UnknownRoute.
        body = handler(request.act);
    } catch (const std::exception& e) {
        engine::Log::Error("[WebServer] file handler of {} threw: {}", folder, e.what());
    }
    entry.outcome = body ? RequestOutcome::Answered : RequestOutcome::UnknownRoute;
    entry.result = body.has_value();
    engine::Log::Debug("[WebServer] {} {} -> {}", entry.method, entry.target,
                       body ? std::to_string(body->size()) + " bytes" : std::string("not found"));
    log.Add(std::move(entry));
    if (!body) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    res.set_content(std::move(*body), "application/octet-stream");
}

// [SECTION] connections
//
// A worker serves one connection from its TLS handshake to its close, and
// waits on it while it is kept alive. The pool grows a worker for every
// connection no idle worker can take, up to a bound, so open connections do
// not queue behind each other; past the bound, a connection waits until
// another closes, which the limit on requests per connection bounds.

namespace {

// httplib owns the pool, queues one job per accepted connection and calls shutdown when its accept
// loop ends. Workers stay until then, so the pool grows but does not shrink; mutex_ guards the
// queue, the thread list and both counters of state.
class ElasticPool : public httplib::TaskQueue {
public:
    // Zero becomes one, since a pool without workers would leave its jobs waiting forever.
    explicit ElasticPool(size_t maxThreads) : maxThreads_(maxThreads == 0 ? 1 : maxThreads) {}
    ~ElasticPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(fn));
            // A notified worker still counts as idle until it gets the lock back, so idle_ is
            // compared with the whole queue. With one idle worker and two queued jobs, 1 < 2
            // starts a thread; testing for zero idle workers would leave the second job behind a
            // kept-alive connection.
            if (idle_ < jobs_.size() && threads_.size() < maxThreads_)
                threads_.emplace_back([this] { Work(); });
        }
        wake_.notify_one();
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // The threads are joined outside the lock, which they need in order to finish. The
            // swap also leaves the list empty, so the destructor's second call has nothing to
            // join.
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (auto& t : threads)
            t.join();
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            // The condition is tested before sleeping, so a new thread that starts after the
            // notification still finds its job.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            // Jobs queued before a stop still run: each owns a socket to close.
            if (jobs_.empty())
                return;
            auto fn = std::move(jobs_.front());
            jobs_.pop_front();
            // A job lasts as long as its connection, so holding the lock through it would stop all
            // other workers and enqueue.
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// Compares family, port and address and leaves out padding and the unused rest of the storage,
// which a memcmp of the whole would include. Both sides are in network byte order, so no
// conversion is needed. Other families, such as Unix sockets, do not match.
bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

}  // namespace

// Every socket this server accepted, whatever its state (in its handshake,
// waiting for a first request, kept alive), is one of the process's
// descriptors whose local address is the listening one and that has a peer:
// shutting them down ends every worker's wait at once.
void WebServer::Impl::CloseConnections() {
    // Without the listening address there is no way to tell this server's sockets from others in
    // the process, so none are touched.
    if (!hasListenAddress)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (err != std::errc() || end != name.data() + name.size() || fd < 0)
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // Plain files and pipes fail getsockname and are skipped here, as are sockets bound to
        // another address.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            !SameAddress(local, listenAddress))
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;  // the listening socket itself
        // Shuts the connection down without closing the descriptor, which its worker still owns.
        // Closing it here would let the number be reused while the worker is reading from it.
        shutdown(fd, SHUT_RDWR);
    }
}

// [SECTION] server

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() {
    Stop();
}

bool WebServer::Start(uint16_t port) {
    WebServerOptions options;
    options.port = port;
    return Start(options);
}

bool WebServer::Start(const WebServerOptions& options, std::string* error) {
    // Returns directly and not through fail, which would destroy the server and identity in use.
    if (impl_->running) {
        if (error)
            *error = "already running";
        return false;
    }
    auto fail = [&](std::string why) {
        engine::Log::Error("[WebServer] cannot start: {}", why);
        if (error)
            *error = std::move(why);
        // Leaves nothing half built, so a later Start begins afresh. The server goes before the
        // identity whose key it was given.
        impl_->server.reset();
        impl_->identity.reset();
        return false;
    };
    Impl& s = *impl_;
    s.options = options;

    std::string why;
    // PEM texts take precedence over paths, and one non-empty field is enough to choose a branch:
    // a lone certificate goes to the loader and does not lead to a generated key.
    if (!options.certPem.empty() || !options.keyPem.empty()) {
        s.identity = TlsIdentity::FromPem(options.certPem, options.keyPem, &why);
    } else if (!options.certPemPath.empty() || !options.keyPemPath.empty()) {
        s.identity = TlsIdentity::LoadPem(options.certPemPath, options.keyPemPath, &why);
    } else {
        s.identity = TlsIdentity::Generate();
        if (!s.identity)
            why = "cannot generate a key";
    }
    if (!s.identity)
        return fail(why);

    s.server =
        std::make_unique<httplib::SSLServer>(static_cast<X509*>(s.identity->Certificate()),
                                             static_cast<EVP_PKEY*>(s.identity->PrivateKey()));
    if (!s.server->is_valid())
        return fail("TLS set-up failed");
    const size_t threads = options.threads == 0 ? 1 : options.threads;
    // httplib calls this when it starts listening and takes ownership of the raw pointer.
    s.server->new_task_queue = [threads] { return new ElasticPool(threads); };
    s.server->set_keep_alive_timeout(options.keepAliveSeconds);
    s.server->set_keep_alive_max_count(
        options.keepAliveMaxRequests == 0 ? 1 : options.keepAliveMaxRequests);
    // 1 << 20 is 1,048,576 bytes; httplib refuses larger bodies, and the uploads below fall under
    // the same limit.
    s.server->set_payload_max_length(1u << 20);
    s.server->set_tcp_nodelay(true);
    // SO_REUSEADDR alone: the library's default SO_REUSEPORT would let a second
    // server bind the same port and take part of its connections.
    int listener = -1;
    // Runs inside the bind calls below, while listener is still in scope, and keeps the descriptor
    // for the second listen and getsockname.
    s.server->set_socket_options([&listener](int fd) {
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listener = fd;
    });
    auto serve = [&s](const httplib::Request& req, httplib::Response& res) { s.Serve(req, res); };
    s.server->Get("/ajax.php", serve);
    s.server->Post("/ajax.php", serve);
    for (const auto& [folder, handler] : s.fileRoutes) {
        // The group takes one path part: for folder "img", "/img/a.png" matches with "a.png",
        // while "/img/x/a.png" does not. The handler is copied into the callback, so calls need no
        // lock on fileRoutes.
        s.server->Get("/" + folder + "/([^/]+)",
                      [&s, folder = folder, handler = handler](const httplib::Request& req,
                                                               httplib::Response& res) {
                          s.ServeFile(folder, handler, req, res);
                      });
    }
    for (const auto& [path, handler] : s.uploadRoutes) {
        s.server->Post(path, [&s, handler = handler](const httplib::Request& req,
                                                     httplib::Response& res) {
            std::vector<UploadedFile> files;
            // The form is a multimap, so a field posted twice gives two files.
            for (const auto& [field, file] : req.files)
                files.push_back({field, file.filename, file.content_type, file.content});
            Json answer;
            try {
                // A post that is not multipart does not reach the handler; its error envelope has
                // an empty page because these routes have none.
                answer = req.is_multipart_form_data() ? handler(files)
                                                      : Envelope(false, "", web_code::kSystemError);
            } catch (const std::exception& e) {
                engine::Log::Error("[WebServer] file route {} threw: {}", req.path, e.what());
                answer = Envelope(false, "", web_code::kSystemError);
            }
            engine::Log::Debug("[WebServer] POST {} -> {} files", req.path, files.size());
            res.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                            "application/json; charset=utf-8");
        });
    }
    s.server->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        engine::Log::Debug("[WebServer] {} {} -> {}", req.method, engine::http::MaskUrl(req.target),
                           res.status);
    });

    int bound = -1;
    // For port 0 the system's choice is returned, or a negative number on failure; a failed fixed
    // bind leaves bound at -1, so one test covers both.
    if (options.port == 0) {
        bound = s.server->bind_to_any_port(options.host);
    } else if (s.server->bind_to_port(options.host, options.port)) {
        bound = options.port;
    }
    if (bound <= 0)
        return fail("cannot bind " + options.host + ":" + std::to_string(options.port));
    // The library listens with a backlog of 5: a burst of client connections
    // would overflow it and stall in SYN retries. Listening again raises it.
    if (listener >= 0) {
        ::listen(listener, SOMAXCONN);
        // Asking the socket gives the real port even when port 0 was requested. CloseConnections
        // compares against this address.
        socklen_t length = sizeof s.listenAddress;
        s.hasListenAddress =
            getsockname(listener, reinterpret_cast<sockaddr*>(&s.listenAddress), &length) == 0;
    }
    s.port = static_cast<uint16_t>(bound);

    {
        // Clears what an earlier Stop left, before a worker can exist; otherwise delays would end
        // at once after a restart.
        std::lock_guard lock(s.stopMutex);
        s.stopping = false;
    }
    // Shared ownership, because the thread writes the flag when listening ends, usually long after
    // this function has returned.
    auto listenEnded = std::make_shared<std::atomic<bool>>(false);
    s.thread = std::thread([&s, listenEnded] {
        // The workers inherit this mask: a write to a connection that was
        // closed under it (a stop, a dropped call) must fail, not kill the
        // process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // Blocks until Stop. Before returning, httplib shuts the pool down, so joining this thread
        // also waits for the workers.
        s.server->listen_after_bind();
        *listenEnded = true;
    });
    // A stop that came before the accept loop started would be lost.
    while (!s.server->is_running() && !*listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (*listenEnded) {
        // The thread must be finished before fail destroys the server it was using.
        s.thread.join();
        return fail("the accept loop did not start");
    }
    // Comes before the log line, since BaseUrl would show port 0 while this is false.
    s.running = true;
    engine::Log::Info("[WebServer] listening on {}", BaseUrl());
    return true;
}

void WebServer::ServeFiles(std::string folder, FileHandler handler) {
    impl_->fileRoutes.emplace_back(std::move(folder), std::move(handler));
}

void WebServer::Stop() {
    Impl& s = *impl_;
    // The exchange lets one call do the work; a repeated Stop, or one without a successful Start,
    // returns here.
    if (!s.running.exchange(false))
        return;
    {
        std::lock_guard lock(s.stopMutex);
        // Set under the mutex so that a delayed call cannot test the flag, miss the notification
        // and then sleep on.
        s.stopping = true;
    }
    s.stopWake.notify_all();
    s.server->stop();
    // Follows the end of accepting and precedes the join: workers waiting on kept-alive
    // connections would otherwise hold the join until their timeout.
    s.CloseConnections();
    if (s.thread.joinable())
        s.thread.join();
    // Destroyed after the join, when no worker can still be using them. Routes, sessions and the
    // request log are kept for the next Start.
    s.server.reset();
    s.identity.reset();
    engine::Log::Info("[WebServer] stopped");
}

bool WebServer::Running() const {
    return impl_->running;
}

uint16_t WebServer::Port() const {
    return impl_->running ? impl_->port : 0;
}

std::string WebServer::BaseUrl() const {
    const std::string& host = impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(Port()) +
           "/ajax.php?";
}

std::string WebServer::FilesUrl(std::string_view folder) const {
    std::string url = BaseUrl();
    // Cuts "ajax.php?" but keeps the slash before it; Origin cuts the slash as well. Both depend
    // on the exact ending of BaseUrl.
    url.resize(url.size() - std::string_view("ajax.php?").size());
    return url + std::string(folder) + "/";
}

std::string WebServer::Origin() const {
    const std::string base = BaseUrl();
    return base.substr(0, base.size() - std::string_view("/ajax.php?").size());
}

bool WebServer::RegisterFileRoute(std::string path, FileRouteHandler handler) {
    // Start has already copied the table into httplib, so a later entry would go unanswered.
    if (impl_->running)
        return false;
    std::unique_lock lock(impl_->routesMutex);
    impl_->uploadRoutes[std::move(path)] = std::move(handler);
    return true;
}

std::string WebServer::PinnedKeyHex() const {
    return impl_->running && impl_->identity ? impl_->identity->PublicKeyHex() : std::string();
}

const TlsIdentity* WebServer::Identity() const {
    // Points into the optional that Stop resets, so a caller must not keep it past a stop.
    return impl_->running && impl_->identity ? &*impl_->identity : nullptr;
}

void WebServer::RegisterRoute(std::string page, std::string act, RouteHandler handler,
                              RouteOptions options) {
    std::unique_lock lock(impl_->routesMutex);
    // Replaces handler and options together: registering again without options restores the
    // defaults, session check included. Calls already running finish with their own copy.
    impl_->routes[RouteKey(std::move(page), std::move(act))] = Route{std::move(handler), options};
}

void WebServer::SetActionScope(ActionScope scope) {
    std::unique_lock lock(impl_->routesMutex);
    impl_->actionScope = std::move(scope);
}

void WebServer::SetInterceptor(Interceptor interceptor) {
    std::unique_lock lock(impl_->routesMutex);
    impl_->interceptor = std::move(interceptor);
}

SessionRegistry& WebServer::Sessions() {
    // The registry belongs to Impl and not to one run, so the reference and the open sessions
    // outlast Stop.
    return impl_->sessions;
}
RequestLog& WebServer::Requests() {
    return impl_->log;
}

}  // namespace backend
