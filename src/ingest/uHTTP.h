#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QBuffer;
class QFile;
class QIODevice;

// The product's web address, as sent in the User-Agent.
inline constexpr const char* ProductWebAddress = "https://velmora.app";

// Bounds of a fetch, one profile per kind of fetch. A fetch runs on a worker
// of the pool and holds it to its end, so a server that answers a few bytes
// a second must not hold it for ever: a minimum rate ends hopeless transfers
// early and a deadline ends the rest. The members' defaults are the profile
// of feeds and images. Tests shorten them.
struct cHTTPTimeouts {
    long ConnectSeconds = 30;
    // A transfer whose rate stays under MinimumBytesPerSecond for
    // RateWindowSeconds on end is abandoned (libcurl measures the rate over
    // its last few seconds). A server that never answers, or stops sending,
    // is the slowest case of all.
    long MinimumBytesPerSecond = 1024;
    long RateWindowSeconds = 30;
    // The whole fetch, connection and retry included; 0: none.
    long DeadlineSeconds = 120;
    // A body past this size fails the fetch; 0: no cap.
    qint64 MaxBodyBytes = 64 * 1024 * 1024;

    // Feeds and images: small bodies, which any healthy server sends well
    // within two minutes; a feed that takes longer waits for its next
    // refresh rather than keep a worker from the other feeds. Half a minute
    // under 1 KiB/s ends an attempt, so a host that never answers costs a
    // minute with its retry.
    static cHTTPTimeouts FeedOrImage();
    // Enclosure downloads: large bodies that may rightly take hours on a slow
    // link, so no deadline, and no size cap (such a body belongs in a file);
    // only a transfer that stops moving at a useful pace (a minute under
    // 1 KiB/s) is abandoned.
    static cHTTPTimeouts EnclosureDownload();

    bool operator==(const cHTTPTimeouts&) const = default;
};

enum class HTTPFetchKind { FeedOrImage, EnclosureDownload };

// The limits a fetch of the kind gets: its profile, unless a
// cScopedHTTPTimeouts replaces it.
cHTTPTimeouts CurrentHTTPTimeouts(HTTPFetchKind kind);

// Replaces the limits of one kind of fetch for the whole process while it
// lives, and puts the previous ones back when it ends. For tests, whose
// fetches happen deep inside jobs that choose no limits of their own.
class cScopedHTTPTimeouts {
public:
    cScopedHTTPTimeouts(HTTPFetchKind kind, const cHTTPTimeouts& timeouts);
    ~cScopedHTTPTimeouts();
    cScopedHTTPTimeouts(const cScopedHTTPTimeouts&) = delete;
    cScopedHTTPTimeouts& operator=(const cScopedHTTPTimeouts&) = delete;

private:
    const HTTPFetchKind FKind;
    const cHTTPTimeouts FPrevious;
};

// A feed's validators, exactly as its server sent them (ETag and
// Last-Modified); empty when it sent none.
struct cHTTPValidators {
    QByteArray ETag;
    QByteArray LastModified;

    bool operator==(const cHTTPValidators&) const = default;
};

// What the reply whose body a fetch kept said besides its body.
struct cHTTPReply {
    // Its status; 0 when no reply came.
    long Status = 0;
    cHTTPValidators Validators;
    QByteArray RetryAfter;
    // The address the reply came from, after any redirect; empty when no
    // reply came.
    QString DocumentUrl;
    // Its Content-Type header as sent; empty when it gave none.
    QByteArray ContentType;
    // Why the fetch failed, one line ("HTTP 404 Not Found", "no connection
    // (...)"); empty when it gave a 2xx reply or a 304 to validators.
    QString Error;
    // Ended by AbortTransfers (the program stopping) or by the caller's
    // task (see GetToStream), not by the server or the network: it says
    // nothing about the feed.
    bool Cancelled = false;
};

// Why a download stopped before its server ended the body.
enum class DownloadStop { None, PastDeclaredLength, PastCap, NoRoom };

// How a download into a file begins, and where it must stop.
struct cDownloadPlan {
    // Bytes of an earlier reply already in the file, and that reply's
    // validator (a strong ETag or a Last-Modified): the rest is asked for
    // with Range and If-Range. A server that answers with the whole body
    // instead (it ignores ranges, or the file has changed) has the file
    // started over. Without a validator the download starts over.
    qint64 ResumeFrom = 0;
    QByteArray Validator;
    // The most the file may hold when the server names no length; 0: no
    // cap. A length the server names is the cap instead.
    qint64 CapBytes = 0;
    // Asked before the first byte and then every few megabytes; false
    // stops the download (the disk is nearly full). May be empty.
    std::function<bool()> RoomLeft;
    // Told once, when the body of a 2xx reply begins, what its server
    // said: its validator (empty when it sent none usable) and whether it
    // accepts byte ranges. May be empty.
    std::function<void(const QByteArray& validator, bool acceptsRanges)> BodyBegins;
};

// How a download ended.
struct cDownloadReply {
    // A 2xx reply whose whole body is in the file.
    bool Complete = false;
    // The status of the last reply; 0 when none came.
    long Status = 0;
    QByteArray Validator;
    bool AcceptsRanges = false;
    // The file's length now.
    qint64 FileSize = 0;
    DownloadStop StoppedFor = DownloadStop::None;
    // Ended by AbortTransfers (the program stopping).
    bool Cancelled = false;
    // Why it did not complete, one line; empty when it did.
    QString Error;
};

// The charset parameter of a Content-Type header, unquoted; empty without
// one.
QByteArray CharsetOfContentType(const QByteArray& contentType);

// Told when a fetch on its thread has waited cHTTP::LongWaitMs for its
// server, with the server's origin (scheme, host and port of the address
// asked for), and when that fetch then ends. The pool's workers lend their
// place to the next job meanwhile: a distant or slow server then holds a
// thread, not one of the few places where jobs work, and a refresh of many
// feeds is no longer bound by the network's time over the processors.
class cLongFetchObserver {
public:
    virtual void FetchWaitsLong(const QString& origin) = 0;
    virtual void LongFetchEnds() = 0;

protected:
    ~cLongFetchObserver() = default;
};

// The system's only network client: HTTP GET, one object per fetch, no
// state kept between fetches. HTTPS is verified against the system's
// certificates; gzip and deflate replies are decoded.
class cHTTP {
public:
    // With the current limits of the kind.
    explicit cHTTP(HTTPFetchKind kind = HTTPFetchKind::FeedOrImage);
    explicit cHTTP(const cHTTPTimeouts& timeouts);

    // Fetches into the stream and never raises. On a failed first attempt
    // the stream is emptied and a plain HTTP/1.0 retry without redirects
    // copies whatever body it gets (an error page included), within what is
    // left of the deadline; the reply says how it ended. The validators
    // given are sent as If-None-Match and If-Modified-Since. A 304 leaves
    // the stream empty and is not retried, and is a failure when no
    // validators were given; nor are 429 and 503 retried, whose server
    // asked to be left alone, even when their body breaks off.
    // The task, when given, runs once on this thread: as soon as the first
    // request is out, or the exchange has waited without sending it (a slow
    // connection), else once that attempt has ended; always before a retry.
    // What the caller must do anyway before it reads the reply is then done
    // in the server's time. When it returns false, the fetch ends there,
    // cancelled, and sends nothing more.
    cHTTPReply GetToStream(const QString& url, QBuffer& stream,
                           const cHTTPValidators& validators = {},
                           std::function<bool()> whileWaiting = {});
    // True when the first client gets a non-empty body.
    bool ProbeUrl(const QString& url);
    // The body from the first client; any failure raises. What the reply
    // said besides goes to reply when one is given.
    QByteArray GetBody(const QString& url, cHTTPReply* reply = nullptr);
    // Streams the body from the first client into the file (open for
    // writing) as it arrives, never holding it whole: large downloads go to
    // their file this way, and they are not decoded (a length the server
    // names is the length of the file). No retry, and an error reply's body
    // is not written, so that an error page never passes for the file. The
    // file holds whatever part arrived when it does not complete. Never
    // raises.
    cDownloadReply DownloadToFile(const QString& url, QFile& file, const cDownloadPlan& plan);

    // Ends every transfer in progress at once, as failed, and skips their
    // retries; transfers started afterwards are not affected, unless a
    // cTransferScope made before the call holds their thread. For a quick
    // shutdown of the workers.
    static void AbortTransfers();
    // How many times AbortTransfers was called: a transfer that failed
    // while this changed may have been ended by it.
    static uint64_t AbortCount();
    // The AbortCount a transfer begun now on this thread counts from: the
    // one its cTransferScope saw, or else the current one.
    static uint64_t AbortCountAtStart();

    // How long a fetch waits before the thread's observer is told. A
    // loopback or nearby server has answered by then, so its fetches lend
    // nothing and cost nothing more.
    static constexpr int LongWaitMs = 5;
    // The observer of the calling thread's fetches from now on; null: none.
    static void ObserveLongFetches(cLongFetchObserver* observer);

    // While it lives, transfers on its thread count as begun when it was
    // made: an abort after that ends them, also those that begin later. A
    // worker holds one around each job, so that a shutdown also ends the
    // fetches that a job had not begun yet (it was waiting for the
    // database, say).
    class cTransferScope {
    public:
        cTransferScope();
        ~cTransferScope();
        cTransferScope(const cTransferScope&) = delete;
        cTransferScope& operator=(const cTransferScope&) = delete;

    private:
        const std::optional<uint64_t> FOuter;
    };

private:
    struct cResult {
        bool Completed = false;
        long Status = 0;
        bool TooLarge = false;
        // A download's: why it stopped, and what its server said of ranges.
        DownloadStop StoppedFor = DownloadStop::None;
        bool AcceptsRanges = false;
        QByteArray RangeValidator;
        bool Aborted = false;
        // The task said to stop.
        bool Stopped = false;
        QString Error;
        cHTTPValidators Validators;
        QByteArray RetryAfter;
        QString DocumentUrl;
        QByteArray ContentType;
    };
    enum class Client { First, Retry };

    // timeoutMs bounds the attempt as a whole; 0: no bound. The first
    // client sends the validators given. The body goes to the file when a
    // download plan is given, else into body. A task given is run and
    // cleared while the request waits.
    cResult Fetch(const QString& url, Client client, long timeoutMs, QByteArray& body,
                  const cHTTPValidators& validators = {},
                  std::function<bool()>* whileWaiting = nullptr, QFile* file = nullptr,
                  const cDownloadPlan* plan = nullptr) const;
    static bool IsSuccess(const cResult& result);

    cHTTPTimeouts FTimeouts;
};
