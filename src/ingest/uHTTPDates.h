// The dates HTTP headers carry, as far as a refresh reads them: the wait a
// server's Retry-After asks for, given in seconds or as an HTTP date.

#pragma once

#include <QByteArray>
#include <QDateTime>

// The longest wait a server's Retry-After may impose on a channel.
inline constexpr qint64 MaxRetryAfterSeconds = 24 * 3600;

// Until when a Retry-After value asks to be left alone: a number of seconds
// or an HTTP date in any of its three forms, read from now (local
// wall-clock time) and kept between now and MaxRetryAfterSeconds later. A
// value that is neither asks for no wait.
QDateTime RetryAfterTime(const QByteArray& retryAfter, const QDateTime& now);
