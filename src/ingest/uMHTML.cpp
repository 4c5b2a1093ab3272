#include "ingest/uMHTML.h"

#include "ingest/uHTMLDocument.h"
#include "ingest/uHTTP.h"
#include "storage/uErrors.h"

#include <libxml/tree.h>

#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace {

// The elements written as they are: what an article is made of. Nothing
// here loads, runs or holds raw text; a title is kept in the head alone.
constexpr const char* KeptElements[] = {
    "html",   "head",    "title",      "body",    "p",       "div",     "span",    "br",
    "wbr",    "hr",      "blockquote", "pre",     "code",    "section", "article", "header",
    "footer", "main",    "nav",        "aside",   "address", "a",       "figure",  "figcaption",
    "table",  "caption", "colgroup",   "col",     "thead",   "tbody",   "tfoot",   "tr",
    "th",     "td",      "ul",         "ol",      "li",      "dl",      "dt",      "dd",
    "h1",     "h2",      "h3",         "h4",      "h5",      "h6",      "em",      "strong",
    "b",      "i",       "u",          "s",       "small",   "sub",     "sup",     "mark",
    "abbr",   "cite",    "q",          "time",    "del",     "ins",     "kbd",     "samp",
    "var",    "dfn",     "details",    "summary",
};
// Kept elements without content or end tag. libxml2 reads a void element it
// does not know as holding what follows it, which is written after it.
constexpr const char* VoidElements[] = {"br", "wbr", "hr", "col"};
// Elements left out with all they hold: what runs or loads, what shows in
// place of that (fallback content), form controls, and what an HTML5 parser
// reads otherwise than libxml2 does (raw text, SVG and MathML).
// Every other element is left out alone: its content stays, as the
// wrappers and formatting a site invents do hold article text.
constexpr const char* DroppedElements[] = {
    "script",   "style",    "noscript", "template",  "svg",      "math",     "iframe",
    "frameset", "noframes", "noembed",  "object",    "applet",   "audio",    "video",
    "picture",  "canvas",   "button",   "select",    "datalist", "textarea", "option",
    "optgroup", "output",   "xmp",      "plaintext", "dialog",   "portal",   "fencedframe",
};

// The attributes kept on the elements that stay: presentation and structure.
// Nothing that loads (src, background...) or runs (on...).
constexpr const char* KeptAttributes[] = {
    "class",   "style",  "id",    "name",     "title", "lang",   "dir",         "hidden",
    "width",   "height", "alt",   "href",     "cite",  "align",  "valign",      "colspan",
    "rowspan", "span",   "scope", "headers",  "abbr",  "border", "cellpadding", "cellspacing",
    "summary", "nowrap", "start", "reversed", "type",  "value",  "datetime",    "open",
};
// Kept attributes that hold an address.
constexpr const char* AddressAttributes[] = {"href", "cite"};
// The schemes a link may lead to; any other (javascript:, data:, file:...)
// would run or read something from the saved page.
constexpr const char* KeptSchemes[] = {"http", "https", "mailto"};
// What in a style declaration could fetch something or run: url() and
// image-set() load, expression(), behavior and -moz-binding ran scripts in
// older engines, and a backslash escape can spell any of them.
constexpr const char* LoadingStyles[] = {"url(",     "image-set",    "expression", "@import",
                                         "behavior", "-moz-binding", "\\"};

template <size_t N> bool NameIsOneOf(const xmlChar* name, const char* const (&names)[N]) {
    for (const char* expected : names)
        if (IsHTMLName(name, expected))
            return true;
    return false;
}

// A link in a saved page may lead to a web page or a mail address, or stay
// relative (to the page's address, or within it: "#notes"). Read as a
// browser reads it: without ASCII tabs and line breaks anywhere, and without
// control characters and spaces around it ("java\tscript:" runs there).
bool IsKeptAddress(const QString& value) {
    QString compact;
    for (const QChar character : value)
        if (character != u'\t' && character != u'\n' && character != u'\r')
            compact += character;
    while (!compact.isEmpty() && compact.front().unicode() <= 0x20)
        compact.remove(0, 1);
    while (!compact.isEmpty() && compact.back().unicode() <= 0x20)
        compact.chop(1);
    const qsizetype schemeEnd = compact.indexOf(u':');
    if (schemeEnd < 0)
        return true;
    const QStringView beforeColon = QStringView(compact).left(schemeEnd);
    // A colon after a path, query or fragment has begun names no scheme.
    for (const QChar character : beforeColon)
        if (character == u'/' || character == u'?' || character == u'#' || character == u'\\')
            return true;
    for (const char* scheme : KeptSchemes)
        if (beforeColon.compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsQuietStyle(const QString& style) {
    for (const char* loading : LoadingStyles)
        if (style.contains(QLatin1String(loading), Qt::CaseInsensitive))
            return false;
    return true;
}

bool IsKeptAttribute(xmlAttrPtr attribute, const QString& value) {
    if (attribute->ns || !NameIsOneOf(attribute->name, KeptAttributes))
        return false;
    if (NameIsOneOf(attribute->name, AddressAttributes))
        return IsKeptAddress(value);
    return !IsHTMLName(attribute->name, "style") || IsQuietStyle(value);
}

// What of a node the saved page holds.
enum class eKept { All, Content, Nothing };

eKept KeptOf(xmlNodePtr node) {
    if (node->type == XML_TEXT_NODE)
        return eKept::All;
    // Comments, processing instructions, CDATA sections and the document
    // type: an HTML5 parser may end them elsewhere than libxml2 did and read
    // what libxml2 took for their text as markup.
    if (node->type != XML_ELEMENT_NODE)
        return eKept::Nothing;
    const bool inHead = node->parent && node->parent->type == XML_ELEMENT_NODE &&
                        IsHTMLName(node->parent->name, "head");
    // A title elsewhere would be one more block of raw text.
    if (IsHTMLName(node->name, "title"))
        return inHead ? eKept::All : eKept::Nothing;
    if (NameIsOneOf(node->name, KeptElements))
        return eKept::All;
    return NameIsOneOf(node->name, DroppedElements) ? eKept::Nothing : eKept::Content;
}

// Text escaped so that it is read back as text wherever it stands: in an
// element, in a title or in a quoted attribute value.
void AppendEscaped(QByteArray& out, const xmlChar* text) {
    if (!text)
        return;
    for (const xmlChar* character = text; *character; ++character) {
        switch (*character) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += char(*character);
        }
    }
}

void AppendStartTag(QByteArray& out, xmlNodePtr element) {
    const QByteArray name = QByteArray(reinterpret_cast<const char*>(element->name)).toLower();
    out += '<' + name;
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
        if (IsKeptAttribute(attribute,
                            QString::fromUtf8(value ? reinterpret_cast<const char*>(value) : ""))) {
            out +=
                ' ' + QByteArray(reinterpret_cast<const char*>(attribute->name)).toLower() + "=\"";
            AppendEscaped(out, value);
            out += '"';
        }
        xmlFree(value);
    }
    out += '>';
    // An HTML5 parser drops a line break right after <pre>: this one, so
    // that the text keeps its own.
    if (name == "pre")
        out += '\n';
}

void AppendEndTag(QByteArray& out, xmlNodePtr element) {
    if (!NameIsOneOf(element->name, VoidElements))
        out += "</" + QByteArray(reinterpret_cast<const char*>(element->name)).toLower() + '>';
}

// The document as markup of its own, written from the tree alone: the kept
// elements with their kept attributes, and escaped text. A walk without
// recursion: pages nest deeper than a thread's stack likes.
QByteArray KeptMarkup(xmlDocPtr document) {
    const xmlNodePtr top = reinterpret_cast<xmlNodePtr>(document);
    QByteArray out = "<!DOCTYPE html>\n";
    for (xmlNodePtr node = document->children; node;) {
        const eKept kept = KeptOf(node);
        if (node->type == XML_TEXT_NODE)
            AppendEscaped(out, node->content);
        else if (kept == eKept::All)
            AppendStartTag(out, node);
        if (kept != eKept::Nothing && node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        if (kept == eKept::All && node->type == XML_ELEMENT_NODE)
            AppendEndTag(out, node);
        // On to the next node, closing the elements the walk leaves.
        while (!node->next) {
            node = node->parent;
            if (!node || node == top)
                return out;
            if (KeptOf(node) == eKept::All)
                AppendEndTag(out, node);
        }
        node = node->next;
    }
    return out;
}

// Whether a reply of this Content-Type can be a page: text, or markup
// served as XML; a reply that names no type is read as a browser reads it.
bool IsPageType(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type.isEmpty() || type.startsWith("text/") || type == "application/xhtml+xml" ||
           type == "application/xml";
}

} // namespace

QByteArray StrippedPage(const QByteArray& page, const QString& address, const QByteArray& charset) {
    const cHTMLDocument document = ReadHTMLDocument(page, address.toUtf8(), charset);
    if (!document)
        throw EVelmoraError(QStringLiteral("Can't read the page at %1").arg(address));
    return KeptMarkup(document.get());
}

QByteArray QuotedPrintable(const QByteArray& data) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    // With the soft break's "=", a line holds 76 characters at most.
    constexpr int LineLength = 75;
    const qsizetype size = data.size();
    const auto lineEndsAt = [&](qsizetype index) {
        return index >= size || data[index] == '\n' ||
               (data[index] == '\r' && index + 1 < size && data[index + 1] == '\n');
    };
    QByteArray out;
    out.reserve(size + size / 8);
    int column = 0;
    for (qsizetype index = 0; index < size; ++index) {
        const auto character = static_cast<unsigned char>(data[index]);
        if (lineEndsAt(index)) {
            if (character == '\r')
                ++index;
            out += "\r\n";
            column = 0;
            continue;
        }
        // Blanks at the end of a line would be lost on the way.
        const bool blank = character == ' ' || character == '\t';
        const bool literal = (character > 32 && character < 127 && character != '=') ||
                             (blank && !lineEndsAt(index + 1));
        const int width = literal ? 1 : 3;
        if (column + width > LineLength) {
            out += "=\r\n";
            column = 0;
        }
        if (literal) {
            out += char(character);
        } else {
            out += '=';
            out += Hex[character >> 4];
            out += Hex[character & 15];
        }
        column += width;
    }
    return out;
}

QByteArray MHTMLDocument(const QByteArray& html, const QString& address) {
    // Quoted-printable never writes "=_", so no line of the part can be
    // taken for the boundary.
    const QByteArray boundary = "----=_NextPart_Velmora_Page";
    const QByteArray location = QUrl(address).toEncoded();
    return "From: <Saved by Velmora>\r\n"
           "Snapshot-Content-Location: " +
           location +
           "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" +
           boundary +
           "\"\r\n"
           "\r\n--" +
           boundary +
           "\r\n"
           "Content-Type: text/html; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: " +
           location + "\r\n\r\n" + QuotedPrintable(html) + "\r\n--" + boundary + "--\r\n";
}

void SavePageAsMHT(const QString& url, const QString& path) {
    cHTTPReply reply;
    const QByteArray page = cHTTP().GetBody(url, &reply);
    // Where a redirect led: the page's relative links start from there.
    const QString address = reply.DocumentUrl.isEmpty() ? url : reply.DocumentUrl;
    // A link to a sound, a picture or a document is no page: read as one,
    // its bytes would be saved as garbage and listed as a saved page.
    if (!IsPageType(reply.ContentType))
        throw EVelmoraError(QStringLiteral("Can't save %1: it is %2, not a web page")
                                .arg(address, QString::fromLatin1(reply.ContentType)));
    const QByteArray document = MHTMLDocument(
        StrippedPage(page, address, CharsetOfContentType(reply.ContentType)), address);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit())
        throw EVelmoraError(QStringLiteral("Can't write %1: %2").arg(path, file.errorString()));
}
