/*
 * Serves the corpus's feeds folder from one or more loopback HTTP servers, each listening on a
 * free port on its own thread. Feeds are given to hosts in turn, by their position in the
 * name-ordered list. The constructor returns only once every server is running. The destructor
 * stops and joins each one.
 */
#include "CorpusServer.h"

#include <QDir>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

cCorpusServer::cCorpusServer(const QString& corpusFolder, int replyDelayMs, int hostCount)
    : FHosts(std::max(1, hostCount)) {
    const QString feeds = corpusFolder + QStringLiteral("/feeds");
    FFeedNames = QDir(feeds).entryList(QDir::Files, QDir::Name);
    for (cHost& host : FHosts) {
        host.Server = std::make_unique<httplib::Server>();
        httplib::Server& server = *host.Server;
        server.set_mount_point("/feeds", feeds.toStdString());
        // One request per connection, as when every feed lives on a host of
        // its own (and as the shared loopback server serves them).
        server.set_keep_alive_max_count(1);
        if (replyDelayMs > 0) {
            // Each delayed reply holds a pool thread while it sleeps, so the pool size caps how
            // many replies wait at once: with 4 hosts each gets 64 / 4 = 16 threads.
            server.new_task_queue = [threads = std::max(8, 64 / hostCount)] {
                return new httplib::ThreadPool(threads);
            };
            server.set_pre_routing_handler(
                [replyDelayMs](const httplib::Request&, httplib::Response&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs));
                    // Unhandled lets the request go on to the feeds mount point after the delay.
                    return httplib::Server::HandlerResponse::Unhandled;
                });
        }
        host.Port = server.bind_to_any_port("127.0.0.1");
        host.Thread = std::thread([&server] { server.listen_after_bind(); });
        // Waits so that no request to this port is refused before the server is listening.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

cCorpusServer::~cCorpusServer() {
    for (cHost& host : FHosts) {
        host.Server->stop();
        host.Thread.join();
    }
}

QString cCorpusServer::FeedUrl(const QString& name) const {
    // A name not in the list has indexOf -1, clamped to 0, so it goes to the first host. With 3
    // hosts, the name at index 4 goes to host 4 % 3 = 1.
    const auto index = static_cast<size_t>(std::max<qsizetype>(0, FFeedNames.indexOf(name)));
    return QStringLiteral("http://127.0.0.1:%1/feeds/%2")
        .arg(FHosts[index % FHosts.size()].Port)
        .arg(name);
}
