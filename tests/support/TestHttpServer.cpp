/*
 * Runs a cpp-httplib server, plain or TLS, on a loopback port in its own thread. It answers every
 * GET from a path-keyed map of endpoints, which tests install with Serve and remove by destroying
 * the returned cRoute. The handler logs each request and copies the matching endpoint and its
 * serial under FLock. It then builds the reply outside the lock: a 404, a 304, an endless pattern,
 * a byte range, a generated pattern body, a cut-off reply, a trickle or a plain body. Streaming
 * replies poll PauseWhileServed, which FChanged wakes when a route ends or the server stops, so
 * neither the destructor nor route handles wait out a slow reply. cSilentServer is a bare
 * listening socket that never answers.
 */
#include "TestHttpServer.h"

#include <QFile>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QByteArray GzipCompressed(const QByteArray& data) {
    z_stream stream{};
    // Window bits 15 + 16 ask zlib for a gzip header and trailer instead of a zlib one.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // Sized by deflateBound, so one deflate call with Z_FINISH fits the whole stream and total_out
    // gives its length.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

cTestHttpServer::cTestHttpServer() : FServer(std::make_unique<httplib::Server>()) {
    Start();
}

cTestHttpServer::cTestHttpServer(const QString& certificatePath, const QString& keyPath)
    : FScheme(QStringLiteral("https")),
      FServer(std::make_unique<httplib::SSLServer>(QFile::encodeName(certificatePath).constData(),
                                                   QFile::encodeName(keyPath).constData())) {
    Start();
}

void cTestHttpServer::Start() {
    FServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        cTestEndpoint endpoint;
        uint64_t serial = 0;
        bool found = false;
        {
            // Only the copy is taken under the lock. The reply, which may trickle for seconds, is
            // written without it, so Serve, route ends and Requests are not held up.
            std::lock_guard<std::mutex> hold(FLock);
            FRequests.push_back(
                {request.path, request.version, request.get_header_value("User-Agent"),
                 request.get_header_value("If-None-Match"),
                 request.get_header_value("If-Modified-Since"), request.get_header_value("Range"),
                 request.get_header_value("If-Range")});
            const auto it = FEndpoints.find(request.path);
            if (it != FEndpoints.end()) {
                endpoint = it->second.Endpoint;
                serial = it->second.Serial;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            response.set_content("<html><body>Not found</body></html>", "text/html");
            return;
        }
        response.status = endpoint.Status;
        for (const auto& [name, value] : endpoint.Headers) {
            response.set_header(name, value);
            if (!endpoint.Conditional)
                continue;
            // Maps each validator header to the request header that would match it; a single exact
            // match is enough for 304.
            const char* asked = name == "ETag"            ? "If-None-Match"
                                : name == "Last-Modified" ? "If-Modified-Since"
                                                          : nullptr;
            if (asked && request.has_header(asked) && request.get_header_value(asked) == value)
                response.status = 304;
        }
        if (response.status == 304)
            return;
        // Ranges are the endpoint's to answer: the library would otherwise
        // cut any body it sends to the range asked for, whatever its status.
        const_cast<httplib::Request&>(request).ranges.clear();
        // Endless replies are handled first, so Ranges, PatternBytes, Gzip and Body do not apply
        // to them.
        if (endpoint.Endless) {
            response.set_chunked_content_provider(
                endpoint.ContentType,
                [this, path = request.path, serial](size_t offset, httplib::DataSink& sink) {
                    char piece[16 * 1024];
                    for (size_t index = 0; index < sizeof(piece); ++index)
                        piece[index] = PatternByte(static_cast<qint64>(offset + index));
                    return sink.write(piece, sizeof(piece)) &&
                           PauseWhileServed(path, serial, std::chrono::milliseconds(0));
                });
            return;
        }
        if (endpoint.Ranges) {
            response.set_header("Accept-Ranges", "bytes");
            const std::string asked = request.get_header_value("Range");
            std::string etag;
            for (const auto& [name, value] : endpoint.Headers)
                if (name == "ETag")
                    etag = value;
            const bool sameFile =
                !request.has_header("If-Range") || request.get_header_value("If-Range") == etag;
            // Only the "bytes=N-" form is read: "bytes=500-" gives 500, and an absent or
            // unparsable Range gives 0, which falls back to the whole body.
            const qsizetype from =
                asked.rfind("bytes=", 0) == 0 ? std::atoll(asked.c_str() + 6) : 0;
            // For a 1000-byte body and from 500, the reply is 206 with Content-Range "bytes
            // 500-999/1000" and the last 500 bytes. A from of 0, or one at or past the size, keeps
            // the endpoint's status and whole body.
            if (sameFile && from > 0 && from < endpoint.Body.size()) {
                response.status = 206;
                response.set_header("Content-Range", "bytes " + std::to_string(from) + '-' +
                                                         std::to_string(endpoint.Body.size() - 1) +
                                                         '/' +
                                                         std::to_string(endpoint.Body.size()));
                endpoint.Body = endpoint.Body.mid(from);
            }
        }
        if (endpoint.PatternBytes > 0) {
            // The full length is announced up front, and the library calls again with the next
            // offset until it is written, so at most 64 KiB is held at once.
            response.set_content_provider(
                static_cast<size_t>(endpoint.PatternBytes), endpoint.ContentType,
                [](size_t offset, size_t length, httplib::DataSink& sink) {
                    char piece[64 * 1024];
                    const size_t bytes = std::min(sizeof(piece), length);
                    for (size_t index = 0; index < bytes; ++index)
                        piece[index] = PatternByte(static_cast<qint64>(offset + index));
                    return sink.write(piece, bytes);
                });
            return;
        }
        QByteArray body = endpoint.Body;
        // Gzip is applied after the range slice and before the cut-off and trickle, so those count
        // compressed bytes.
        if (endpoint.Gzip) {
            body = GzipCompressed(body);
            response.set_header("Content-Encoding", "gzip");
        }
        if (endpoint.SendOnlyBytes >= 0) {
            // Announces the whole size but writes only the first bytes, capped at the body size,
            // then returns false so the library drops the connection mid-body.
            response.set_content_provider(
                static_cast<size_t>(body.size()), endpoint.ContentType,
                [body, bytes = std::min<qsizetype>(endpoint.SendOnlyBytes, body.size())](
                    size_t, size_t, httplib::DataSink& sink) {
                    sink.write(body.constData(), static_cast<size_t>(bytes));
                    return false;
                });
            return;
        }
        if (endpoint.TrickleInterval.count() <= 0) {
            response.set_content(body.toStdString(), endpoint.ContentType);
            return;
        }
        response.set_content_provider(
            static_cast<size_t>(body.size()), endpoint.ContentType,
            [this, path = request.path, serial, body, bytes = std::max(1, endpoint.TrickleBytes),
             interval = endpoint.TrickleInterval](size_t offset, size_t length,
                                                  httplib::DataSink& sink) {
                // A 10-byte body with TrickleBytes 4 goes out as 4, 4 and 2. After the last piece,
                // piece equals length, so there is no final pause.
                const size_t piece = std::min(static_cast<size_t>(bytes), length);
                if (!sink.write(body.constData() + offset, piece))
                    return false;
                // A false from the pause means the route ended or the server is stopping, and it
                // aborts the reply.
                return piece == length || PauseWhileServed(path, serial, interval);
            });
    });
    // A client that gives up on a trickle closes its end; writing to it must
    // fail the write, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // One request per connection: a client keeping its connection open
    // would otherwise hold the server's stop for its keep-alive time.
    FServer->set_keep_alive_max_count(1);
    // Binding to any port lets the system pick a free one, which Url then reports.
    FPort = FServer->bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // Waits until listening, so a test can send a request right after construction.
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

cTestHttpServer::~cTestHttpServer() {
    {
        std::lock_guard<std::mutex> hold(FLock);
        // Set under the lock so a waiting trickle's predicate sees it. The notify then ends every
        // pause before stop and join.
        FStopping = true;
    }
    FChanged.notify_all();
    FServer->stop();
    FThread.join();
}

cTestHttpServer::cRoute::~cRoute() {
    // A moved-from handle has no server and erases nothing.
    if (!FServer)
        return;
    {
        std::lock_guard<std::mutex> hold(FServer->FLock);
        FServer->FEndpoints.erase(FPath);
    }
    // Wakes any trickle on this path so it ends at once instead of after its interval.
    FServer->FChanged.notify_all();
}

cTestHttpServer::cRoute cTestHttpServer::Serve(const std::string& path, cTestEndpoint endpoint) {
    std::lock_guard<std::mutex> hold(FLock);
    // Replaces any endpoint on the path. The fresh serial makes trickles still sending the old
    // declaration stop at their next pause.
    FEndpoints[path] = {std::move(endpoint), ++FServedCount};
    return cRoute(*this, path);
}

bool cTestHttpServer::PauseWhileServed(const std::string& path, uint64_t serial,
                                       std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> hold(FLock);
    // wait_for with a predicate returns true once the predicate holds, so the result is true only
    // when the whole interval passed with the same declaration still served.
    const bool ended = FChanged.wait_for(hold, interval, [&] {
        const auto it = FEndpoints.find(path);
        return FStopping || it == FEndpoints.end() || it->second.Serial != serial;
    });
    return !ended;
}

std::vector<cTestHttpServer::cRoute>
cTestHttpServer::RedirectChain(const std::string& path, int count, const std::string& target) {
    std::vector<cRoute> routes;
    // Makes count + 1 routes. For path "/a", count 2 and target "/t": /a goes to /a/1, /a/1 to
    // /a/2, and /a/2 to /t. A count of 0 redirects the path straight to the target.
    for (int step = 0; step <= count; ++step) {
        const std::string from = step == 0 ? path : path + "/" + std::to_string(step);
        const std::string to = step == count ? target : path + "/" + std::to_string(step + 1);
        cTestEndpoint redirect;
        redirect.Status = 302;
        redirect.ContentType = "text/html";
        redirect.Body = "moved";
        // The Location is absolute, with this server's scheme and port.
        redirect.Headers = {{"Location", Url(to).toStdString()}};
        routes.push_back(Serve(from, redirect));
    }
    return routes;
}

QString cTestHttpServer::Url(const std::string& path) const {
    // The path is appended as given, so it needs its leading slash.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FScheme)
        .arg(FPort)
        .arg(QString::fromStdString(path));
}

std::vector<cTestRequest> cTestHttpServer::Requests() const {
    std::lock_guard<std::mutex> hold(FLock);
    // Returns a copy, so callers read it without holding the lock.
    return FRequests;
}

cSilentServer::cSilentServer() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so port 0 lets the kernel pick a free port, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Connections are never accepted. The kernel completes them into the backlog of 16, and
    // clients wait for a reply that never comes.
    listen(FSocket, 16);
    socklen_t length = sizeof(address);
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
}

cSilentServer::~cSilentServer() {
    close(FSocket);
}

QString cSilentServer::Url() const {
    return QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(FPort);
}
