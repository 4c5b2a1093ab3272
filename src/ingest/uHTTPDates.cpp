// Reading the dates of HTTP headers: an HTTP date in the form of RFC 1123,
// the obsolete one with its two-digit year, or C's asctime, and the
// Retry-After that gives either such a date or a number of seconds.

#include "ingest/uHTTPDates.h"

#include "ingest/uRFC822.h"
#include "storage/uDTFormat.h"
#include "storage/uErrors.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

// An HTTP date in C's asctime form ("Sun Nov  6 08:49:37 1994", always
// universal time) as local wall-clock time; the present when it is none.
QDateTime AsctimeDate(const QByteArray& text) {
    QDateTime date = QDateTime::fromString(QString::fromLatin1(text.simplified()),
                                           QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    if (!date.isValid())
        return LocalNow();
    date.setTimeZone(QTimeZone::utc());
    return LocalWallClock(date.toSecsSinceEpoch());
}

// An HTTP date in any of its three forms as local wall-clock time; the
// present when it is none.
QDateTime HttpDate(const QByteArray& text, const QDateTime& now) {
    QDateTime date;
    try {
        date = cRFC822::RFC822ToDateTime(text);
    } catch (const EVelmoraError&) {
        return AsctimeDate(text);
    }
    // The obsolete form's two-digit year: one more than 50 years ahead
    // belongs to the past century.
    static const QRegularExpression twoDigitYear(QStringLiteral("\\d-[A-Za-z]{3}-\\d\\d\\b"));
    if (date > now.addYears(50) && twoDigitYear.match(QString::fromLatin1(text)).hasMatch())
        date = date.addYears(-100);
    return date;
}

bool AllDigits(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QDateTime RetryAfterTime(const QByteArray& retryAfter, const QDateTime& now) {
    const QByteArray text = retryAfter.trimmed();
    bool isNumber = false;
    qint64 seconds = text.toLongLong(&isNumber);
    if (!isNumber)
        // More seconds than a number holds is longer than any wait kept.
        seconds = AllDigits(text) ? MaxRetryAfterSeconds : now.secsTo(HttpDate(text, now));
    return now.addSecs(std::clamp<qint64>(seconds, 0, MaxRetryAfterSeconds));
}
