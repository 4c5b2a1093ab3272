#pragma once

#include <QByteArray>
#include <QString>

// Pages saved for reading offline: one MHTML document (multipart/related,
// RFC 2557) holding the page's markup alone, opened later from the cache
// folder by the embedded browser.

// The page's markup as it reads in an article and nothing else, written
// anew from the tree libxml2's HTML parser builds (no network, the charset
// the server named when it named one; markup it cannot read raises):
// text, and the elements of an article's structure - headings, paragraphs,
// lists, tables, quotes, links, figures, emphasis and the sections around
// them - with their class, style, id, title, lang, sizes and table
// attributes. Left out with all they hold: scripts, style sheets, images,
// sounds, video, frames, embedded objects, SVG and MathML, templates, form
// controls and what shows in place of any of them; left out alone, their
// content kept: the other elements. Also left out: event handlers (on...),
// links to anything but http, https, mailto or a relative address, styles
// that could load something, comments, processing instructions and the
// page's own document type and meta declarations. The markup starts with
// <!DOCTYPE html> and is UTF-8, with every text and attribute value escaped,
// so that a browser reads the same tree libxml2 did.
QByteArray StrippedPage(const QByteArray& page, const QString& address,
                        const QByteArray& charset = {});

// Text as quoted-printable (RFC 2045): its lines stay lines (CRLF), longer
// ones are split with soft breaks so that no line passes 76 characters.
QByteArray QuotedPrintable(const QByteArray& data);

// An MHTML document of one text/html part: the UTF-8 markup,
// quoted-printable, with the address as its Content-Location.
QByteArray MHTMLDocument(const QByteArray& html, const QString& address);

// Fetches the page and writes its stripped markup as an MHTML document to
// the path, replacing any file there; the file is replaced whole or not
// at all. A failed fetch (an error status included), unreadable markup or
// a file that cannot be written raises.
void SavePageAsMHT(const QString& url, const QString& path);
