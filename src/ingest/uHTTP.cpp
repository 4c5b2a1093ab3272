#include "ingest/uHTTP.h"

#include "storage/uErrors.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <curl/curl.h>
#include <curl/header.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const QByteArray UserAgent =
    QByteArray("Mozilla/3.0 (compatible; Velmora - ") + ProductWebAddress + ")";

void InitialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using cClock = std::chrono::steady_clock;

// Bumped by AbortTransfers; a transfer started under an older value ends.
std::atomic<uint64_t> AbortGeneration{0};
// The value the transfers of this thread count from, while a
// cTransferScope holds it.
thread_local std::optional<uint64_t> ScopeGeneration;
thread_local cLongFetchObserver* LongFetchObserver = nullptr;

// A download's side of the sink: the file its body goes to and where it
// must stop. Set up when the body begins, from the reply's headers.
struct cDownloadSink {
    QFile* file = nullptr;
    const cDownloadPlan* plan = nullptr;
    CURL* curl = nullptr;
    bool begun = false;
    // The reply is an error: its body is no part of the file.
    bool discarded = false;
    // The most this body may hold; 0: no bound.
    qint64 limit = 0;
    bool limitDeclared = false;
    qint64 nextRoomCheck = 0;
    DownloadStop stop = DownloadStop::None;
    QByteArray validator;
    bool acceptsRanges = false;
};

struct cSink {
    QByteArray* body;
    qint64 limit;
    uint64_t generation;
    // When set, the body goes to its file instead.
    cDownloadSink* download = nullptr;
    qint64 received = 0;
    bool tooLarge = false;
    bool aborted = false;
};

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<cSink*>(user);
    sink->aborted = AbortGeneration.load() != sink->generation;
    return sink->aborted ? 1 : 0;
}

// A header of the last reply (after redirects), as received; empty when
// absent.
QByteArray ReplyHeader(CURL* curl, const char* name) {
    curl_header* header = nullptr;
    if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return QByteArray();
    return QByteArray(header->value);
}

// What an If-Range may name: a strong ETag (a weak one may not be sent
// there), else the Last-Modified date.
QByteArray RangeValidator(CURL* curl) {
    const QByteArray etag = ReplyHeader(curl, "ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return ReplyHeader(curl, "Last-Modified").trimmed();
}

// Whether a 206 reply goes on exactly where the file ends.
bool ContinuesAt(CURL* curl, qint64 offset) {
    const QByteArray range = ReplyHeader(curl, "Content-Range").trimmed().toLower();
    return range.startsWith(QByteArray("bytes " + QByteArray::number(offset) + '-'));
}

// The room left on the disk is asked for again after this many bytes.
constexpr qint64 RoomCheckBytes = 4 * 1024 * 1024;

// Sets the download up from the reply's headers, as its body begins: a
// 206 continuing the file is appended, any other 2xx body starts the file
// over. False when the download must stop before the first byte.
bool BeginDownload(cDownloadSink& download) {
    download.begun = true;
    long status = 0;
    curl_easy_getinfo(download.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        download.discarded = true;
        return true;
    }
    const cDownloadPlan& plan = *download.plan;
    qint64 kept = 0;
    if (status == 206) {
        if (plan.ResumeFrom == 0 || !ContinuesAt(download.curl, plan.ResumeFrom))
            return false;
        kept = plan.ResumeFrom;
    }
    if (!download.file->resize(kept) || !download.file->seek(kept))
        return false;
    curl_off_t declared = -1;
    curl_easy_getinfo(download.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    download.limitDeclared = declared >= 0;
    download.limit = download.limitDeclared ? static_cast<qint64>(declared)
                     : plan.CapBytes > 0    ? std::max<qint64>(1, plan.CapBytes - kept)
                                            : 0;
    download.validator = RangeValidator(download.curl);
    download.acceptsRanges =
        ReplyHeader(download.curl, "Accept-Ranges").toLower().contains("bytes");
    if (plan.BodyBegins)
        plan.BodyBegins(download.validator, download.acceptsRanges);
    return true;
}

// Writes a piece of a download's body to its file; 0 stops the transfer.
size_t WriteDownload(cSink& sink, const char* data, size_t bytes) {
    cDownloadSink& download = *sink.download;
    if (!download.begun && !BeginDownload(download))
        return 0;
    if (download.discarded)
        return bytes;
    const qint64 size = static_cast<qint64>(bytes);
    if (download.limit > 0 && sink.received + size > download.limit) {
        download.stop =
            download.limitDeclared ? DownloadStop::PastDeclaredLength : DownloadStop::PastCap;
        return 0;
    }
    if (sink.received >= download.nextRoomCheck) {
        if (download.plan->RoomLeft && !download.plan->RoomLeft()) {
            download.stop = DownloadStop::NoRoom;
            return 0;
        }
        download.nextRoomCheck = sink.received + RoomCheckBytes;
    }
    sink.received += size;
    // A short write (a full disk) ends the transfer as failed.
    return download.file->write(data, size) == size ? bytes : 0;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<cSink*>(user);
    const size_t bytes = size * count;
    if (sink->download)
        return WriteDownload(*sink, data, bytes);
    if (sink->limit > 0 && sink->received + static_cast<qint64>(bytes) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += static_cast<qint64>(bytes);
    sink->body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// One handle per thread, reset after each transfer: setting one up for
// every feed costs as much as a loopback fetch, and it keeps its name and
// TLS session caches from one fetch to the next. Each fetch still has a
// connection of its own, closed after it, as with a new handle.
CURL* ThreadHandle() {
    thread_local const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(),
                                                                     curl_easy_cleanup);
    return handle.get();
}

// The thread's multi handle, which runs its transfers one at a time in
// place of curl_easy_perform, so that their wait can be watched.
CURLM* ThreadMulti() {
    thread_local const std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(),
                                                                           curl_multi_cleanup);
    return multi.get();
}

QString OriginOf(const QString& url) {
    const QUrl address(url);
    const int defaultPort = address.scheme() == QLatin1String("https") ? 443 : 80;
    return QStringLiteral("%1://%2:%3")
        .arg(address.scheme(), address.host())
        .arg(address.port(defaultPort));
}

// Tells the thread's observer, if any, once the transfer has waited long,
// and again when it ends.
class cLongWait {
public:
    explicit cLongWait(const QString& url) : FUrl(url), FStart(cClock::now()) {}
    ~cLongWait() {
        if (FObserver)
            FObserver->LongFetchEnds();
    }
    cLongWait(const cLongWait&) = delete;
    cLongWait& operator=(const cLongWait&) = delete;

    // How long the transfer may wait before the next look: until the
    // observer is due to be told, else a second.
    int NextLookMs() {
        if (FTold || !LongFetchObserver)
            return 1000;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(cClock::now() - FStart).count();
        if (waited < cHTTP::LongWaitMs)
            return static_cast<int>(cHTTP::LongWaitMs - waited);
        FTold = true;
        FObserver = LongFetchObserver;
        FObserver->FetchWaitsLong(OriginOf(FUrl));
        return 1000;
    }

private:
    const QString& FUrl;
    const cClock::time_point FStart;
    bool FTold = false;
    cLongFetchObserver* FObserver = nullptr;
};

// Detaches the thread's handle and clears its options when it ends, also
// when a task raises: the options point into the frame of the fetch that
// set them, and none may outlive it.
class cHandleCleared {
public:
    cHandleCleared(CURLM* multi, CURL* curl) : FMulti(multi), FCurl(curl) {}
    ~cHandleCleared() {
        curl_multi_remove_handle(FMulti, FCurl);
        curl_easy_reset(FCurl);
    }
    cHandleCleared(const cHandleCleared&) = delete;
    cHandleCleared& operator=(const cHandleCleared&) = delete;

private:
    CURLM* const FMulti;
    CURL* const FCurl;
};

bool RequestSent(CURL* curl) {
    long bytes = 0;
    return curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &bytes) == CURLE_OK && bytes > 0;
}

// Runs the transfer of the handle, attached to the thread's multi handle
// (the caller detaches it once it has read the reply). The task, if any,
// is run and cleared once the request is out, or once the transfer has
// waited without sending it; when it says to stop, so does the transfer,
// and stopped is set.
CURLcode Perform(CURLM* multi, CURL* curl, const QString& url, char* errorText,
                 std::function<bool()>* whileWaiting, bool& stopped) {
    CURLMcode status = curl_multi_add_handle(multi, curl);
    cLongWait wait(url);
    int running = 1;
    int events = 1;
    while (status == CURLM_OK) {
        status = curl_multi_perform(multi, &running);
        if (status != CURLM_OK || running == 0)
            break;
        if (whileWaiting && *whileWaiting && (events == 0 || RequestSent(curl)) &&
            !std::exchange(*whileWaiting, nullptr)()) {
            stopped = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        status = curl_multi_poll(multi, nullptr, 0, wait.NextLookMs(), &events);
    }
    if (status != CURLM_OK) {
        qstrncpy(errorText, curl_multi_strerror(status), CURL_ERROR_SIZE);
        return CURLE_FAILED_INIT;
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            return message->data.result;
    qstrncpy(errorText, "the transfer ended without a result", CURL_ERROR_SIZE);
    return CURLE_FAILED_INIT;
}

// The request headers of a conditional fetch; null when there are none.
curl_slist* ConditionalHeaders(const cHTTPValidators& validators) {
    curl_slist* headers = nullptr;
    if (!validators.ETag.isEmpty())
        headers =
            curl_slist_append(headers, QByteArray("If-None-Match: " + validators.ETag).constData());
    if (!validators.LastModified.isEmpty())
        headers = curl_slist_append(
            headers, QByteArray("If-Modified-Since: " + validators.LastModified).constData());
    return headers;
}

const struct {
    long status;
    const char* text;
} StatusTexts[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {410, "Gone"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

QString StatusError(long status) {
    for (const auto& known : StatusTexts)
        if (known.status == status)
            return QStringLiteral("HTTP %1 %2").arg(status).arg(QLatin1String(known.text));
    return QStringLiteral("HTTP %1").arg(status);
}

// What went wrong with an exchange that did not complete, in a word or
// two, then libcurl's own text.
QString TransferError(CURLcode code, const char* errorText) {
    const QString detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    const char* kind = nullptr;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        kind = "no connection";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        kind = "host not found";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        kind = "timed out";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        kind = "redirected too often";
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        // Only a shutdown aborts transfers; libcurl's own text names its
        // callback, which says nothing to a user.
        return QStringLiteral("cancelled: the program was stopping");
    default:
        return detail;
    }
    return QStringLiteral("%1 (%2)").arg(QLatin1String(kind), detail);
}

bool AsksToWait(long status) {
    return status == 429 || status == 503;
}

// A fetch's deadline, if it has one.
class cDeadline {
public:
    explicit cDeadline(long seconds)
        : FNone(seconds <= 0), FEnd(cClock::now() + std::chrono::seconds(seconds)) {}

    // What is left for libcurl's bound of an attempt: 0 (no bound) when
    // there is no deadline, at least 1 ms otherwise.
    long RemainingMs() const {
        if (FNone)
            return 0;
        return std::max(1L, static_cast<long>(LeftMs()));
    }
    // Under a second left counts as spent: libcurl's clock may end an
    // attempt a moment before this one does, and a second is no time for
    // a retry of a server that has just failed.
    bool Spent() const { return !FNone && LeftMs() < 1000; }

private:
    int64_t LeftMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(FEnd - cClock::now()).count();
    }

    const bool FNone;
    const cClock::time_point FEnd;
};

struct cCurrentTimeouts {
    std::mutex Lock;
    cHTTPTimeouts FeedOrImage = cHTTPTimeouts::FeedOrImage();
    cHTTPTimeouts EnclosureDownload = cHTTPTimeouts::EnclosureDownload();

    cHTTPTimeouts& Of(HTTPFetchKind kind) {
        return kind == HTTPFetchKind::EnclosureDownload ? EnclosureDownload : FeedOrImage;
    }
};

cCurrentTimeouts& CurrentTimeouts() {
    static cCurrentTimeouts current;
    return current;
}

cHTTPTimeouts ReplaceTimeouts(HTTPFetchKind kind, const cHTTPTimeouts& timeouts) {
    cCurrentTimeouts& current = CurrentTimeouts();
    std::lock_guard<std::mutex> hold(current.Lock);
    cHTTPTimeouts previous = current.Of(kind);
    current.Of(kind) = timeouts;
    return previous;
}

} // namespace

cHTTPTimeouts cHTTPTimeouts::FeedOrImage() {
    return {};
}

cHTTPTimeouts cHTTPTimeouts::EnclosureDownload() {
    cHTTPTimeouts timeouts;
    timeouts.RateWindowSeconds = 60;
    timeouts.DeadlineSeconds = 0;
    timeouts.MaxBodyBytes = 0;
    return timeouts;
}

cHTTPTimeouts CurrentHTTPTimeouts(HTTPFetchKind kind) {
    cCurrentTimeouts& current = CurrentTimeouts();
    std::lock_guard<std::mutex> hold(current.Lock);
    return current.Of(kind);
}

cScopedHTTPTimeouts::cScopedHTTPTimeouts(HTTPFetchKind kind, const cHTTPTimeouts& timeouts)
    : FKind(kind), FPrevious(ReplaceTimeouts(kind, timeouts)) {}

cScopedHTTPTimeouts::~cScopedHTTPTimeouts() {
    ReplaceTimeouts(FKind, FPrevious);
}

QByteArray CharsetOfContentType(const QByteArray& contentType) {
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            return trimmed.mid(8).trimmed().replace('"', QByteArray()).replace('\'', QByteArray());
    }
    return QByteArray();
}

cHTTP::cHTTP(HTTPFetchKind kind) : cHTTP(CurrentHTTPTimeouts(kind)) {}

cHTTP::cHTTP(const cHTTPTimeouts& timeouts) : FTimeouts(timeouts) {
    InitialiseLibrary();
}

cHTTP::cResult cHTTP::Fetch(const QString& url, Client client, long timeoutMs, QByteArray& body,
                            const cHTTPValidators& validators, std::function<bool()>* whileWaiting,
                            QFile* file, const cDownloadPlan* plan) const {
    cResult result;
    CURL* curl = ThreadHandle();
    CURLM* multi = ThreadMulti();
    if (!curl || !multi) {
        result.Error = QStringLiteral("HTTP client unavailable");
        return result;
    }
    const QByteArray address = url.toUtf8();
    cDownloadSink download;
    download.file = file;
    download.plan = plan;
    download.curl = curl;
    cSink sink{&body, FTimeouts.MaxBodyBytes, AbortCountAtStart(), plan ? &download : nullptr};
    // Aborted before it began: no request goes out.
    if (AbortGeneration.load() != sink.generation) {
        result.Aborted = true;
        result.Error = TransferError(CURLE_ABORTED_BY_CALLBACK, "");
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A download's file is the body as sent, so that a length the server
    // names, and a range it sends, count in the file's bytes.
    if (!plan)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, FTimeouts.ConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    // Both clients alike: the retry is no excuse to wait longer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, FTimeouts.MinimumBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, FTimeouts.RateWindowSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        client == Client::First ? ConditionalHeaders(validators) : nullptr, curl_slist_free_all);
    const QByteArray range = plan ? QByteArray::number(plan->ResumeFrom) + '-' : QByteArray();
    if (plan && plan->ResumeFrom > 0) {
        curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
        const QByteArray ifRange = "If-Range: " + plan->Validator;
        if (curl_slist* list = curl_slist_append(headers.get(), ifRange.constData())) {
            static_cast<void>(headers.release());
            headers.reset(list);
        }
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (client == Client::First) {
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 15L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    const cHandleCleared cleared(multi, curl);
    const CURLcode code = Perform(multi, curl, url, errorText, whileWaiting, result.Stopped);
    result.TooLarge = sink.tooLarge;
    result.StoppedFor = download.stop;
    result.AcceptsRanges = download.acceptsRanges;
    result.RangeValidator = download.validator;
    result.Aborted = sink.aborted;
    result.Completed = code == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
    if (result.Completed) {
        const char* effectiveUrl = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
        result.DocumentUrl = QString::fromUtf8(effectiveUrl);
        const char* contentType = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
        result.ContentType = contentType;
        result.Validators = {ReplyHeader(curl, "ETag"), ReplyHeader(curl, "Last-Modified")};
    }
    // A server asking to be left alone has said so in its headers, even
    // when the body that follows breaks off.
    if (AsksToWait(result.Status))
        result.RetryAfter = ReplyHeader(curl, "Retry-After");
    if (!result.Completed && !AsksToWait(result.Status))
        result.Error = result.TooLarge
                           ? QStringLiteral("too large (over %1 bytes)").arg(FTimeouts.MaxBodyBytes)
                           : TransferError(code, errorText);
    else if (!IsSuccess(result))
        result.Error = StatusError(result.Status);
    return result;
}

bool cHTTP::IsSuccess(const cResult& result) {
    return result.Completed && result.Status >= 200 && result.Status <= 299;
}

cHTTPReply cHTTP::GetToStream(const QString& url, QBuffer& stream,
                              const cHTTPValidators& validators,
                              std::function<bool()> whileWaiting) {
    const cDeadline deadline(FTimeouts.DeadlineSeconds);
    QByteArray body;
    const cResult first =
        Fetch(url, Client::First, deadline.RemainingMs(), body, validators, &whileWaiting);
    if (first.Stopped || (whileWaiting && !whileWaiting())) {
        stream.buffer().clear();
        stream.seek(0);
        return {.Status = 0,
                .Validators = {},
                .RetryAfter = {},
                .DocumentUrl = {},
                .ContentType = {},
                .Error = QStringLiteral("cancelled by its caller"),
                .Cancelled = true};
    }
    cHTTPReply reply{.Status = first.Completed || AsksToWait(first.Status) ? first.Status : 0,
                     .Validators = first.Validators,
                     .RetryAfter = first.RetryAfter,
                     .DocumentUrl = first.DocumentUrl,
                     .ContentType = first.ContentType,
                     .Error = first.Error,
                     // A server that asked to wait has said so in its headers,
                     // whatever the stop did to its body.
                     .Cancelled = first.Aborted && !AsksToWait(first.Status)};
    if (IsSuccess(first)) {
        stream.write(body);
        return reply;
    }
    stream.buffer().clear();
    stream.seek(0);
    if (AsksToWait(first.Status))
        return reply;
    if (first.Completed && first.Status == 304) {
        // "Not modified" answers a conditional request only: to any other
        // it says nothing about the feed.
        reply.Error = validators == cHTTPValidators{}
                          ? QStringLiteral("HTTP 304 Not Modified to a request without validators")
                          : QString();
        return reply;
    }
    if (first.TooLarge || first.Aborted || deadline.Spent())
        return reply;
    QByteArray retryBody;
    const cResult retry = Fetch(url, Client::Retry, deadline.RemainingMs(), retryBody);
    // A stop that cut the retry off (or came before it) leaves the first
    // attempt's failure unconfirmed.
    reply.Cancelled = retry.Aborted;
    if (retry.Completed) {
        stream.seek(0);
        stream.write(retryBody);
        // The reply the stream now holds; the first attempt's failure stays
        // the reason unless the retry succeeded.
        reply = {.Status = retry.Status,
                 .Validators = retry.Validators,
                 .RetryAfter = retry.RetryAfter,
                 .DocumentUrl = retry.DocumentUrl,
                 .ContentType = retry.ContentType,
                 .Error = IsSuccess(retry) ? QString() : first.Error};
    }
    return reply;
}

bool cHTTP::ProbeUrl(const QString& url) {
    QByteArray body;
    return IsSuccess(Fetch(url, Client::First, cDeadline(FTimeouts.DeadlineSeconds).RemainingMs(),
                           body)) &&
           !body.isEmpty();
}

namespace {

QString StopError(DownloadStop stop, qint64 size) {
    switch (stop) {
    case DownloadStop::PastDeclaredLength:
        return QStringLiteral("stopped: the server sent more than the length it named");
    case DownloadStop::PastCap:
        return QStringLiteral("stopped at %1 bytes: the server named no length and the download "
                              "reached the size cap")
            .arg(size);
    case DownloadStop::NoRoom:
        return QStringLiteral("stopped: too little free space left on the data folder's disk");
    case DownloadStop::None:
        break;
    }
    return QString();
}

} // namespace

cDownloadReply cHTTP::DownloadToFile(const QString& url, QFile& file, const cDownloadPlan& plan) {
    cDownloadPlan resumed = plan;
    if (resumed.Validator.isEmpty() || resumed.ResumeFrom < 0)
        resumed.ResumeFrom = 0;
    QByteArray unused;
    const cResult result =
        Fetch(url, Client::First, cDeadline(FTimeouts.DeadlineSeconds).RemainingMs(), unused, {},
              nullptr, &file, &resumed);
    cDownloadReply reply;
    reply.Complete = IsSuccess(result) && file.error() == QFileDevice::NoError;
    reply.Status = result.Status;
    reply.Validator = result.RangeValidator;
    reply.AcceptsRanges = result.AcceptsRanges;
    reply.FileSize = file.size();
    reply.StoppedFor = result.StoppedFor;
    reply.Cancelled = result.Aborted;
    if (!reply.Complete)
        reply.Error = result.StoppedFor != DownloadStop::None
                          ? StopError(result.StoppedFor, reply.FileSize)
                      : !result.Error.isEmpty()              ? result.Error
                      : file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("incomplete");
    return reply;
}

void cHTTP::AbortTransfers() {
    ++AbortGeneration;
}

uint64_t cHTTP::AbortCount() {
    return AbortGeneration.load();
}

uint64_t cHTTP::AbortCountAtStart() {
    return ScopeGeneration.value_or(AbortGeneration.load());
}

void cHTTP::ObserveLongFetches(cLongFetchObserver* observer) {
    LongFetchObserver = observer;
}

cHTTP::cTransferScope::cTransferScope() : FOuter(ScopeGeneration) {
    ScopeGeneration = AbortGeneration.load();
}

cHTTP::cTransferScope::~cTransferScope() {
    ScopeGeneration = FOuter;
}

QByteArray cHTTP::GetBody(const QString& url, cHTTPReply* reply) {
    QByteArray body;
    const cResult result =
        Fetch(url, Client::First, cDeadline(FTimeouts.DeadlineSeconds).RemainingMs(), body);
    if (!IsSuccess(result))
        throw EVelmoraError(QStringLiteral("Can't fetch %1: %2").arg(url, result.Error));
    if (reply)
        *reply = {.Status = result.Status,
                  .Validators = result.Validators,
                  .RetryAfter = result.RetryAfter,
                  .DocumentUrl = result.DocumentUrl,
                  .ContentType = result.ContentType,
                  .Error = QString()};
    return body;
}
