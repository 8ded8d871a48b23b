#pragma once
// The local backend's web API: an HTTPS server on a loopback port that
// answers "/ajax.php?page=...&act=..." calls with the handler registered for
// the page and act. It serves on its own threads; Start and Stop are called
// from the owner's thread.
//
//   backend::WebServer server;
//   server.RegisterRoute("account", "region", handler, {.needsSession = false});
//   server.Start();                       // port 0: a free one
//   engine::http::SetPinnedKey(server.PinnedKeyHex());
//   ... server.BaseUrl() + "page=account&act=region" ...

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "backend/web/request_log.h"
#include "backend/web/session_registry.h"
#include "backend/web/tls_identity.h"
#include "backend/web/web_route.h"

namespace backend {

struct WebServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: pick a free port
    // Both set: load the identity from these PEM files; both empty: make a
    // fresh key and self-signed certificate.
    std::string certPemPath;
    std::string keyPemPath;
    // Or both as PEM texts: several servers of one process sharing a key.
    std::string certPem;
    std::string keyPem;
    // One thread per open connection, started when one arrives that no idle
    // thread can take: this bounds the connections served at once. Past it a
    // new connection waits until one closes.
    size_t threads = 512;
    int32_t keepAliveSeconds = 5;
    // A connection closes after this many answers (the client opens another),
    // so a busy client cannot keep its thread while others wait.
    size_t keepAliveMaxRequests = 1000;
};

class WebServer {
public:
    WebServer();
    ~WebServer();  // stops
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // False (with the reason in `error`) when the identity cannot be made or
    // loaded or the port cannot be bound. Starting a running server fails.
    bool Start(uint16_t port = 0);
    bool Start(const WebServerOptions& options, std::string* error = nullptr);
    // Closes the port and every open connection, and waits for the serving
    // threads. Safe to call when stopped.
    void Stop();
    bool Running() const;

    uint16_t Port() const;
    // "https://<host>:<port>/ajax.php?", the base that endpoint queries follow.
    std::string BaseUrl() const;
    // "https://<host>:<port>/<folder>/", where ServeFiles answers.
    std::string FilesUrl(std::string_view folder) const;
    // "https://<host>:<port>", for the routes of their own paths.
    std::string Origin() const;
    // The server key in the form the client pins (uppercase hex of the
    // PKCS#1 RSAPublicKey DER); empty while stopped.
    std::string PinnedKeyHex() const;
    // The key and certificate in use, so that the realtime servers of the
    // same backend can present the same key; null while stopped.
    const TlsIdentity* Identity() const;

    // Registers (or replaces) the handler of one page and act; allowed while
    // running.
    void RegisterRoute(std::string page, std::string act, RouteHandler handler,
                       RouteOptions options = {});

    // Serves files under "/<folder>/<name>" (one path part), answered by the
    // handler; set before Start.
    void ServeFiles(std::string folder, FileHandler handler);
    // Registers the handler of multipart posts to `path`; only before Start.
    // False when the server runs already.
    bool RegisterFileRoute(std::string path, FileRouteHandler handler);

    // Wraps every route handler whose options ask for it (the state store's
    // transaction); set before Start. Null runs the handlers as they are.
    void SetActionScope(ActionScope scope);

    // Test controls: the interceptor sees every call first and may answer
    // in the route's place (RawAnswer). Null removes it.
    void SetInterceptor(Interceptor interceptor);

    SessionRegistry& Sessions();
    RequestLog& Requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
