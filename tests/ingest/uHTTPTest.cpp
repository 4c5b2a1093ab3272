/*
 * Exercises cHTTP against a local cTestHttpServer, and against a silent server that never answers,
 * to pin down how fetches behave: the user agent and protocol version, the single retry after a
 * failed first attempt, redirect limits, decompression, body-size and rate limits, deadlines,
 * aborts, and cancellation through a caller's task. Most tests serve an endpoint built by Body or
 * Trickle and fetch it through Fetched into a QBuffer that may already hold old data. They then
 * check both what the stream holds and which requests the server recorded. The tests expect a
 * failed fetch to leave the stream empty and a successful one to append after the old bytes.
 */
#include "ingest/uHTTP.h"

#include "TestHttpServer.h"
#include "storage/uErrors.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Builds an endpoint that answers with the given body and status, 200 unless stated, so error
// cases pass 404 and the like.
cTestEndpoint Body(const QByteArray& body, int status = 200) {
    cTestEndpoint endpoint;
    endpoint.Status = status;
    endpoint.Body = body;
    return endpoint;
}

// Runs one GetToStream into a fresh in-memory stream and returns all it holds afterwards, before
// bytes included. Writing before leaves the position after them, so a success lands after the
// prefix: "kept:" then "<rss/>" reads back "kept:<rss/>". A default-constructed cHTTPTimeouts is
// passed when no limits are given.
QByteArray Fetched(const QString& url, const QByteArray& before = QByteArray(),
                   const cHTTPTimeouts& timeouts = {}) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write(before);
    cHTTP(timeouts).GetToStream(url, stream);
    return stream.data();
}

// A body of the length, sent a piece per interval.
cTestEndpoint Trickle(int length, int bytesPerPiece, int intervalMs) {
    // Pieces of bytesPerPiece bytes follow each other every intervalMs, so 1200 bytes at 1 byte
    // per 50 ms take about 60 s, the minute the slow tests measure against.
    cTestEndpoint endpoint = Body(QByteArray(length, 'x'));
    endpoint.TrickleBytes = bytesPerPiece;
    endpoint.TrickleInterval = std::chrono::milliseconds(intervalMs);
    return endpoint;
}

// Overrides only the rate window, minimum rate and deadline of a profile and keeps the rest of it
// as it was.
cHTTPTimeouts Limits(cHTTPTimeouts profile, long minimumBytesPerSecond, long rateWindowSeconds,
                     long deadlineSeconds) {
    profile.MinimumBytesPerSecond = minimumBytesPerSecond;
    profile.RateWindowSeconds = rateWindowSeconds;
    profile.DeadlineSeconds = deadlineSeconds;
    return profile;
}

// Measures the call on the steady clock, so a change of the system clock during the test cannot
// skew the bounds.
template <class TCall> double SecondsTaken(TCall call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Each test gets a fresh server, so its recorded requests start empty.
class HTTP : public testing::Test {
protected:
    cTestHttpServer Server;
};

TEST_F(HTTP, AFeedIsFetchedWithTheProductsUserAgent) {
    auto route = Server.Serve("/feed.xml", Body("<rss/>"));
    EXPECT_EQ(Fetched(Server.Url("/feed.xml")), QByteArray("<rss/>"));
    ASSERT_EQ(Server.Requests().size(), 1u);
    // The whole agent string is compared, with ProductWebAddress spliced in, and the first attempt
    // speaks HTTP/1.1.
    EXPECT_EQ(Server.Requests()[0].UserAgent,
              std::string("Mozilla/3.0 (compatible; Velmora - ") + ProductWebAddress + ")");
    EXPECT_EQ(Server.Requests()[0].Version, "HTTP/1.1");
}

TEST_F(HTTP, AnErrorStatusGivesTheRetrysErrorPage) {
    auto route = Server.Serve("/gone", Body("<html>gone</html>", 404));
    // The first attempt fails on the error status, and a second request goes out over HTTP/1.0.
    // Its body, the server's error page, replaces the old data in the stream.
    EXPECT_EQ(Fetched(Server.Url("/gone"), "old data"), QByteArray("<html>gone</html>"));
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Version, "HTTP/1.0");
    // For the same address ProbeUrl reports false and GetBody throws the program's error type. Of
    // the three calls, only GetToStream hands back the error page.
    EXPECT_FALSE(cHTTP().ProbeUrl(Server.Url("/gone")));
    EXPECT_THROW(cHTTP().GetBody(Server.Url("/gone")), EVelmoraError);
}

TEST_F(HTTP, RedirectsAreFollowedUpToFifteen) {
    auto target = Server.Serve("/final", Body("final body"));
    auto shortChain = Server.RedirectChain("/short", 1, "/final");
    // A one-hop chain is followed to the final body by both GetToStream and GetBody.
    EXPECT_EQ(Fetched(Server.Url("/short")), QByteArray("final body"));
    EXPECT_EQ(cHTTP().GetBody(Server.Url("/short")), QByteArray("final body"));

    auto longChain = Server.RedirectChain("/long", 15, "/final");
    // Sixteen redirects fail the first client; the retry does not follow
    // redirects and keeps the redirect reply's own body.
    EXPECT_EQ(Fetched(Server.Url("/long")), QByteArray("moved"));
    // GetBody does not return the redirect body; it throws.
    EXPECT_THROW(cHTTP().GetBody(Server.Url("/long")), EVelmoraError);
}

TEST_F(HTTP, AnEmptyReplyOrAnUnreachableHostGivesAnEmptyStream) {
    auto empty = Server.Serve("/empty", Body(QByteArray()));
    EXPECT_EQ(Fetched(Server.Url("/empty")), QByteArray());
    // An empty 200 reply fails the probe, yet GetBody returns it as an empty result and does not
    // treat it as an error.
    EXPECT_FALSE(cHTTP().ProbeUrl(Server.Url("/empty")));
    EXPECT_EQ(cHTTP().GetBody(Server.Url("/empty")), QByteArray());

    // The connect timeout is shortened so the unreachable port and the ftp scheme fail quickly.
    // Both still wipe the old prefix.
    cHTTPTimeouts quick;
    quick.ConnectSeconds = 2;
    EXPECT_EQ(Fetched(QStringLiteral("http://127.0.0.1:1/feed.xml"), "old", quick), QByteArray());
    EXPECT_EQ(Fetched(QStringLiteral("ftp://127.0.0.1/feed.xml"), "old", quick), QByteArray());
}

TEST_F(HTTP, CompressedRepliesAreDecoded) {
    cTestEndpoint compressed =
        Body(QByteArray("<rss>").append(QByteArray(5000, 'x')).append("</rss>"));
    compressed.Gzip = true;
    compressed.ContentType = "application/octet-stream";
    auto route = Server.Serve("/gzip", compressed);
    EXPECT_EQ(Fetched(Server.Url("/gzip")), compressed.Body);
}

TEST_F(HTTP, ASuccessfulFetchWritesAtTheStreamsPosition) {
    auto route = Server.Serve("/feed.xml", Body("<rss/>"));
    EXPECT_EQ(Fetched(Server.Url("/feed.xml"), "kept:"), QByteArray("kept:<rss/>"));
}

TEST_F(HTTP, ABodyPastTheLimitFailsTheFetch) {
    auto route = Server.Serve("/big", Body(QByteArray(4096, 'x')));
    cHTTPTimeouts small;
    small.MaxBodyBytes = 1024;
    // A 4096-byte body goes over the 1024-byte cap, so the fetch fails with an empty stream.
    EXPECT_EQ(Fetched(Server.Url("/big"), "old", small), QByteArray());
    EXPECT_EQ(Server.Requests().size(), 1u) << "the same body is not fetched again";
}

TEST(HTTPStall, AServerThatNeverAnswersIsAbandoned) {
    cSilentServer silent;
    cHTTPTimeouts quick;
    quick.RateWindowSeconds = 1;
    // Only the rate window is shortened, to one second, and both the fetch and the probe give up
    // on a server that sends nothing.
    EXPECT_EQ(Fetched(silent.Url(), "old", quick), QByteArray());
    EXPECT_FALSE(cHTTP(quick).ProbeUrl(silent.Url()));
}

TEST(HTTPStall, AServerThatNeverAnswersCostsOneDeadlineRetryIncluded) {
    cSilentServer silent;
    // Only the deadline can end these attempts.
    const cHTTPTimeouts limits = Limits(cHTTPTimeouts::FeedOrImage(), 1, 60, 2);
    // Each of the three calls must return in under 20 s, well below the 60 s rate window. That
    // shows the two-second deadline ended them.
    EXPECT_LT(SecondsTaken([&] { EXPECT_EQ(Fetched(silent.Url(), "old", limits), QByteArray()); }),
              20.0)
        << "the first attempt and its retry end within one deadline";
    EXPECT_LT(SecondsTaken([&] { EXPECT_FALSE(cHTTP(limits).ProbeUrl(silent.Url())); }), 20.0);
    EXPECT_LT(
        SecondsTaken([&] { EXPECT_THROW(cHTTP(limits).GetBody(silent.Url()), EVelmoraError); }),
        20.0);
}

// Every trickle here would take a minute to send its body; the bounds end
// them within seconds, so an end within 20 s is proof enough of a bound.
TEST_F(HTTP, SlowTransfersEndAtTheirMinimumRateOrTheirDeadline) {
    // One row per slow transfer: the trickle's shape, its limits, whether the whole body should
    // arrive, and how many requests the server should see.
    struct cCase {
        const char* Name;
        int Length, BytesPerPiece, IntervalMs;
        cHTTPTimeouts Limits;
        bool Completes;
        size_t Requests;
    };
    const cCase cases[] = {
        // 20 B/s, well over the minimum rate: only the deadline ends it, and
        // it leaves no time for the retry.
        {"a feed trickling over the minimum rate", 1200, 1, 50,
         Limits(cHTTPTimeouts::FeedOrImage(), 1, 60, 2), false, 1},
        // 20 B/s under a minimum of 1000 B/s, with no deadline: each attempt
        // ends after its window.
        {"an enclosure trickling under the minimum rate", 1200, 1, 50,
         Limits(cHTTPTimeouts::EnclosureDownload(), 1000, 1, 0), false, 2},
        // 800 B/s for three seconds, over a minimum of 100 B/s: the window
        // passes and the body still arrives whole.
        {"an enclosure sent slowly but over the minimum rate", 2400, 40, 50,
         Limits(cHTTPTimeouts::EnclosureDownload(), 100, 2, 0), true, 1},
    };
    for (const cCase& slow : cases) {
        SCOPED_TRACE(slow.Name);
        // A fresh server per case keeps the request count to this case alone.
        cTestHttpServer server;
        const cTestEndpoint trickle = Trickle(slow.Length, slow.BytesPerPiece, slow.IntervalMs);
        auto route = server.Serve("/slow", trickle);
        QByteArray fetched;
        const double seconds =
            SecondsTaken([&] { fetched = Fetched(server.Url("/slow"), "old", slow.Limits); });
        // A completed fetch appends to "old" and an ended one leaves the stream empty. The
        // expected request count shows whether the retry ran.
        EXPECT_EQ(fetched, slow.Completes ? QByteArray("old").append(trickle.Body) : QByteArray());
        EXPECT_EQ(server.Requests().size(), slow.Requests);
        if (!slow.Completes) {
            // Only ended transfers are timed, since the completing case is meant to run its whole
            // course.
            EXPECT_LT(seconds, 20.0) << "the fetch ended well before the trickle would have";
        }
    }
}

TEST_F(HTTP, AnAbortEndsATransferThatHasNoDeadline) {
    auto route = Server.Serve("/episode.mp3", Trickle(1200, 1, 50));
    // Over the minimum rate: nothing but the abort ends it.
    const cHTTPTimeouts limits = Limits(cHTTPTimeouts::EnclosureDownload(), 1, 60, 0);
    // The fetch runs on its own thread so that this thread can call the static AbortTransfers
    // while the transfer is in flight.
    auto fetch = std::async(std::launch::async, [&] {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        const cHTTPReply reply = cHTTP(limits).GetToStream(Server.Url("/episode.mp3"), stream);
        return std::make_pair(stream.data(), reply.Error);
    });
    // Waits until the server has recorded the request, so the abort hits a transfer that is under
    // way and not one yet to start.
    while (Server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cHTTP::AbortTransfers();
    // The 20 s wait bounds the test, since the trickle alone would take a minute. The reply's
    // Error carries the cancellation text, and the stream comes back emptied.
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [body, error] = fetch.get();
    EXPECT_EQ(body, QByteArray());
    EXPECT_EQ(error, QStringLiteral("cancelled: the program was stopping"));
    EXPECT_EQ(Server.Requests().size(), 1u) << "an aborted fetch is not retried";
}

// The transfer stands still while the task runs: a request not yet out
// when it began would never reach the server, and the task waits for it.
TEST_F(HTTP, TheCallersTaskRunsOnceWhileTheRequestIsOutAndBeforeAnyRetry) {
    // Four pieces of 10 bytes, 50 ms apart, take about 200 ms, which leaves the task time to see
    // the request before the body ends.
    auto slow = Server.Serve("/slow", Trickle(40, 10, 50));
    auto gone = Server.Serve("/gone", Body("<html>gone</html>", 404));
    // Each row gives the requests the task must see before it returns, the total requests
    // afterwards, and the stream's expected contents.
    const struct {
        QString url;
        size_t requestsSeenByTask;
        size_t requestsMade;
        QByteArray body;
    } cases[] = {
        {Server.Url("/slow"), 1, 1, QByteArray(40, 'x')},
        {Server.Url("/gone"), 1, 2, "<html>gone</html>"},
        // No request goes out: the task runs once the attempt has ended.
        {QStringLiteral("http://127.0.0.1:1/feed"), 0, 0, QByteArray()},
    };
    for (const auto& row : cases) {
        const size_t before = Server.Requests().size();
        int runs = 0;
        size_t seen = 0;
        // Spins for up to 5 s until the server has recorded the expected number of new requests,
        // then returns true to let the fetch go on. A task run before the request went out would
        // time out with seen too low.
        const auto task = [&] {
            ++runs;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            do
                seen = Server.Requests().size() - before;
            while (seen < row.requestsSeenByTask && std::chrono::steady_clock::now() < until);
            return true;
        };
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        const cHTTPReply reply = cHTTP().GetToStream(row.url, stream, {}, task);
        // The 404 row shows the task ran during the first attempt only: it saw one request, while
        // two were made.
        EXPECT_EQ(runs, 1) << row.url.toStdString();
        EXPECT_EQ(seen, row.requestsSeenByTask) << row.url.toStdString();
        EXPECT_EQ(Server.Requests().size() - before, row.requestsMade) << row.url.toStdString();
        EXPECT_EQ(stream.data(), row.body) << row.url.toStdString();
        EXPECT_FALSE(reply.Cancelled) << row.url.toStdString();
    }
}

TEST_F(HTTP, ATaskThatSaysStopEndsTheFetchCancelledAndUnretried) {
    auto slow = Server.Serve("/slow", Trickle(1200, 1, 50));
    auto gone = Server.Serve("/gone", Body("<html>gone</html>", 404));
    // A task that returns false at once must stop both a minute-long trickle and an error reply
    // before any retry.
    for (const char* path : {"/slow", "/gone"}) {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        stream.write("old");
        cHTTPReply reply;
        EXPECT_LT(SecondsTaken([&] {
                      reply =
                          cHTTP().GetToStream(Server.Url(path), stream, {}, [] { return false; });
                  }),
                  20.0)
            << path << ": the trickle would take a minute";
        EXPECT_TRUE(reply.Cancelled) << path;
        // A cancelled fetch reports status 0 and wipes the old prefix.
        EXPECT_EQ(reply.Status, 0) << path;
        EXPECT_EQ(stream.data(), QByteArray()) << path;
        // A stopped request may reach the server's records late, a retry
        // never: it would be answered before the fetch returned.
        const auto requests = Server.Requests();
        EXPECT_LE(std::count_if(requests.begin(), requests.end(),
                                [&](const cTestRequest& request) { return request.Path == path; }),
                  1)
            << path;
    }
}

TEST_F(HTTP, ScopedLimitsReachFetchesMadeWithoutLimitsOfTheirOwn) {
    auto route = Server.Serve("/slow", Trickle(1200, 1, 50));
    {
        // The scoped object replaces the FeedOrImage profile for its lifetime only, while the
        // EnclosureDownload profile stays at its default.
        cScopedHTTPTimeouts shortened(HTTPFetchKind::FeedOrImage,
                                      Limits(cHTTPTimeouts::FeedOrImage(), 1, 60, 1));
        EXPECT_EQ(CurrentHTTPTimeouts(HTTPFetchKind::EnclosureDownload),
                  cHTTPTimeouts::EnclosureDownload());
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        // A plain cHTTP() fetch is ended by the one-second deadline, which shows it read the
        // scoped FeedOrImage profile.
        EXPECT_LT(SecondsTaken([&] { cHTTP().GetToStream(Server.Url("/slow"), stream); }), 20.0);
        EXPECT_EQ(stream.size(), 0);
    }
    // Once the scope has closed, the FeedOrImage profile reads back as its default again.
    EXPECT_EQ(CurrentHTTPTimeouts(HTTPFetchKind::FeedOrImage), cHTTPTimeouts::FeedOrImage());
}

TEST(HTTPSecure, AnHttpsServerIsSpokenToAndItsCertificateVerified) {
    QTemporaryDir folder;
    const QString certificate = folder.filePath(QStringLiteral("server.pem"));
    const QString key = folder.filePath(QStringLiteral("server.key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);

    cTestHttpServer server(certificate, key);
    auto route = server.Serve("/feed.xml", Body("<rss/>"));
    ASSERT_TRUE(server.Url("/feed.xml").startsWith(QStringLiteral("https://")));
    // The certificate is signed by nobody the system trusts: the TLS
    // exchange happens and the certificate is refused.
    try {
        cHTTP().GetBody(server.Url("/feed.xml"));
        FAIL() << "an untrusted certificate was accepted";
    } catch (const EVelmoraError& error) {
        // The message must name the certificate, which shows the failure came from verification
        // and not from the connection.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
            << error.Message().toStdString();
    }
    // GetToStream likewise ends with an empty stream when the certificate is refused.
    EXPECT_EQ(Fetched(server.Url("/feed.xml"), "old"), QByteArray());
}
