#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// Serves a generated corpus's feeds/ folder on 127.0.0.1 and free ports,
// one per host it stands for, the feeds spread over them in turn. A reply
// delay makes the loopback servers stand for distant ones: each request
// waits that long before its reply, many at a time.
class cCorpusServer {
public:
    explicit cCorpusServer(const QString& corpusFolder, int replyDelayMs = 0, int hostCount = 1);
    ~cCorpusServer();

    // The feed file names, in name order.
    const QStringList& FeedNames() const { return FFeedNames; }
    QString FeedUrl(const QString& name) const;

private:
    struct cHost {
        std::unique_ptr<httplib::Server> Server;
        std::thread Thread;
        int Port = 0;
    };

    std::vector<cHost> FHosts;
    QStringList FFeedNames;
};
