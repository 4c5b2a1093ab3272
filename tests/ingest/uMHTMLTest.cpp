/*
 * Checks the MHTML page saver and its helpers: QuotedPrintable's line shape and round trip,
 * StrippedPage's rewriting of HTML into a reduced and re-escaped document, and SavePageAsMHT,
 * which fetches a page from a local test server and writes it to a file. Parsed and Decoded form a
 * separate reader kept inside the test. Parsed splits the saved document at the boundary named in
 * its headers, and Decoded undoes quoted-printable on the part's body. The tests then compare
 * headers, kept markup and removed markup against that reading, and the failure cases expect the
 * program's error type with no file left behind.
 */
#include "ingest/uMHTML.h"

#include "TestHttpServer.h"
#include "storage/uErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Quoted-printable read back (soft breaks joined, escapes decoded, hard
// breaks as LF), written here from the RFC rather than from the encoder.
QByteArray Decoded(const QByteArray& text) {
    // Works line by line: a CR before LF is dropped, a trailing = marks a soft break that joins
    // the next line without a newline, and =XX becomes one byte. For example, "ab=\r\ncd=3D" gives
    // "abcd=".
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QByteArray line = lines[number];
        if (line.endsWith('\r'))
            line.chop(1);
        const bool soft = line.endsWith('=');
        if (soft)
            line.chop(1);
        for (qsizetype index = 0; index < line.size(); ++index) {
            // An = with fewer than two characters after it on the line is copied literally.
            if (line[index] == '=' && index + 2 < line.size()) {
                out += char(line.mid(index + 1, 2).toInt(nullptr, 16));
                index += 2;
            } else {
                out += line[index];
            }
        }
        // A newline follows every hard break except after the last split piece, so "a\n" splits
        // into "a" and "" and reads back as "a\n".
        if (!soft && number + 1 < lines.size())
            out += '\n';
    }
    return out;
}

struct cSavedPage {
    QByteArray Headers;     // of the whole document
    QByteArray PartHeaders; // of its one part
    QByteArray Html;        // the part's body, decoded
    // Counts the parts opened. Parsed sets it to -1 when the closing boundary never appears.
    int Parts = 0;
};

// The document split at its boundary, as a reader of MHTML splits it.
cSavedPage Parsed(const QByteArray& document) {
    // Takes the boundary from the boundary="..." parameter of the top headers, 10 characters past
    // its start, and prefixes it with two dashes. It then walks the body line by line. Each
    // boundary line finishes the part gathered since the one before: the part's headers run to its
    // first blank line, and its body, minus the CRLF before the boundary, is decoded.
    cSavedPage page;
    const qsizetype headersEnd = document.indexOf("\r\n\r\n");
    page.Headers = document.left(headersEnd);
    const qsizetype start = page.Headers.indexOf("boundary=\"") + 10;
    const QByteArray boundary =
        "--" + page.Headers.mid(start, page.Headers.indexOf('"', start) - start);
    const QList<QByteArray> pieces = document.mid(headersEnd + 4).split('\n');
    QByteArray part;
    bool closed = false;
    for (const QByteArray& piece : pieces) {
        const QByteArray line = piece.endsWith('\r') ? piece.chopped(1) : piece;
        if (line == boundary || line == boundary + "--") {
            // Only the last finished part's headers and HTML are kept, which is why the one-part
            // tests also check Parts.
            if (page.Parts > 0) {
                const qsizetype bodyStart = part.indexOf("\r\n\r\n");
                page.PartHeaders = part.left(bodyStart);
                page.Html = Decoded(part.mid(bodyStart + 4).chopped(2));
            }
            // The closing boundary ends in --, which sets closed and stops counting; any other
            // boundary opens a new part.
            closed = line != boundary;
            if (!closed)
                ++page.Parts;
            part.clear();
            continue;
        }
        part += piece + '\n';
    }
    // A document that never closed gets -1, so it cannot pass the one-part checks.
    if (!closed)
        page.Parts = -1;
    return page;
}

// Like the HTTP tests' Body, but served as text/html.
cTestEndpoint Html(const QByteArray& body, int status = 200) {
    cTestEndpoint endpoint;
    endpoint.Status = status;
    endpoint.Body = body;
    endpoint.ContentType = "text/html";
    return endpoint;
}

// A missing or unreadable file reads as empty.
QByteArray FileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(QuotedPrintable, KeepsLinesShortAndReadsBackToTheSameText) {
    // The cases cover a literal =, a space and a tab before line breaks, multi-byte text, a line
    // long enough to need soft breaks, high bytes near the line limit, CRLF input and empty text.
    const QByteArray cases[] = {
        "plain text",
        "a=b and = at the end=",
        "trailing blank \nand tab\t\nkept inside",
        "Gr\xc3\xbc\xc3\x9f"
        "e",
        QByteArray(200, 'x'),
        QByteArray(60, 'y') + QByteArray(40, '\xe9'),
        "windows\r\nlines\r\n",
        "",
    };
    for (const QByteArray& text : cases) {
        const QByteArray encoded = QuotedPrintable(text);
        for (const QByteArray& line : encoded.split('\n')) {
            EXPECT_LE(line.size(), 77) << line.constData(); // 76 and the CR
            // No encoded line may end in a space or tab before its CR.
            EXPECT_FALSE(line.endsWith(" \r") || line.endsWith("\t\r")) << line.constData();
            for (const char character : line)
                EXPECT_TRUE(character == '\r' || (character >= 32 && character < 127))
                    << text.constData();
        }
        // CRLF in the input reads back as LF, since Decoded writes hard breaks as LF.
        QByteArray expected = text;
        expected.replace("\r\n", "\n");
        EXPECT_EQ(Decoded(encoded), expected);
    }
    // The input itself holds =_, so the encoder must escape that = for the pair not to survive.
    EXPECT_FALSE(QuotedPrintable("a=_b").contains("=_")) << "never mistaken for the boundary";
}

TEST(SavePageAsMHT, WritesTheStrippedPageAsOneHtmlPartOverAnyEarlierFile) {
    cTestHttpServer server;
    auto page = server.Serve("/news/article.html", Html(R"html(<!DOCTYPE html>
<html><head><title>Gr&uuml;&szlig;e from the article</title>
<meta charset="windows-1252"><meta http-equiv="refresh" content="0; url=http://elsewhere/">
<link rel="stylesheet" href="site.css"><link rel="icon" href="favicon.png">
<style>body { background: url(bg.png) }</style>
<script src="tracker.js"></script><script>document.title = "changed";</script>
</head>
<body onload="start()" background="paper.gif">
<h1 onclick="alert(1)" class="headline">Headline</h1>
<p>First paragraph with <a href="other.html">a link</a> and
<a href=" java&#9;script:alert(2)">a script link</a>.</p>
<img src="photo.jpg" alt="photo"><picture><source srcset="a.webp"></picture>
<audio src="sound.mp3"></audio><video poster="p.jpg"><track src="t.vtt"></video>
<bgsound src="tune.mid"><embed src="movie.swf"><object data="x.swf"><param name="a" value="b"></object>
<iframe src="ad.html"></iframe><frameset><frame src="f.html"></frameset>
<input type="image" src="button.png" onfocus="x()">
<noscript>Scripts are off</noscript>
<p>Last paragraph.</p>
</body></html>)html"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("7.mht"));
    const QString url = server.Url("/news/article.html");

    SavePageAsMHT(url, path);
    const cSavedPage saved = Parsed(FileContents(path));

    // The page declared windows-1252 and a refresh. The saved part must declare utf-8 instead and
    // drop both.
    EXPECT_EQ(saved.Parts, 1);
    EXPECT_TRUE(saved.Headers.contains("MIME-Version: 1.0\r\n"));
    EXPECT_TRUE(saved.Headers.contains("Content-Type: multipart/related; type=\"text/html\";"));
    EXPECT_TRUE(saved.PartHeaders.contains("Content-Type: text/html; charset=\"utf-8\"\r\n"));
    EXPECT_TRUE(saved.PartHeaders.contains("Content-Transfer-Encoding: quoted-printable\r\n"));
    EXPECT_TRUE(saved.PartHeaders.endsWith(QByteArray("Content-Location: ").append(url.toUtf8())));
    // Text, headings, the title and ordinary links stay, and the title's character references come
    // back as UTF-8. Scripts, styles, event attributes, embedded media, frames and external
    // resources all go.
    const QByteArray& html = saved.Html;
    for (const char* kept :
         {"<title>Gr\xc3\xbc\xc3\x9f"
          "e from the article</title>",
          "<h1 class=\"headline\">Headline</h1>", "<a href=\"other.html\">a link</a>",
          "<a>a script link</a>", "<p>Last paragraph.</p>"})
        EXPECT_TRUE(html.contains(kept)) << kept << "\n" << html.constData();
    for (const char* removed :
         {"<script",    "tracker",        "document.title", "<style",       "bg.png",  "<link",
          "stylesheet", "favicon",        "refresh",        "windows-1252", "onload",  "onclick",
          "onfocus",    "alert",          "paper.gif",      "<img",         "photo",   "<picture",
          "a.webp",     "<audio",         "sound.mp3",      "<video",       "p.jpg",   "t.vtt",
          "bgsound",    "tune.mid",       "<embed",         "movie.swf",    "<object", "x.swf",
          "<param",     "<iframe",        "ad.html",        "frame",        "f.html",  "button.png",
          "<noscript",  "Scripts are off"})
        EXPECT_FALSE(html.contains(removed)) << removed << "\n" << html.constData();

    // A new body at the same route, saved to the same path, shows the file is replaced rather than
    // added to.
    auto changed = server.Serve("/news/article.html",
                                Html("<html><head><title>Second</title></head><body>B</body>"));
    SavePageAsMHT(url, path);
    const cSavedPage again = Parsed(FileContents(path));
    EXPECT_EQ(again.Parts, 1);
    EXPECT_TRUE(again.Html.contains("<title>Second</title>"));
    EXPECT_FALSE(FileContents(path).contains("Headline")) << "nothing of the earlier file stays";
}

// As a browser reads it: in the charset its server named, from the address
// a redirect led to.
TEST(SavePageAsMHT, APageIsReadAsItsServerDescribesIt) {
    cTestHttpServer server;
    // A 301 from /post leads to the real page, so the saved Content-Location must be the address
    // after the redirect, not the one asked for.
    cTestEndpoint moved;
    moved.Status = 301;
    moved.Headers = {{"Location", "/blog/2024/post/"}};
    auto tracked = server.Serve("/post", moved);
    cTestEndpoint post = Html("<html><head><title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title></head>"
                              "<body><a href=\"next/\">next</a></body></html>");
    // The charset comes only from the quoted Content-Type parameter, and the title's bytes must
    // come out re-encoded as UTF-8.
    post.ContentType = "text/html; charset=\"windows-1251\"";
    auto page = server.Serve("/blog/2024/post/", post);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("9.mht"));

    SavePageAsMHT(server.Url("/post"), path);
    const cSavedPage saved = Parsed(FileContents(path));

    EXPECT_TRUE(saved.Html.contains("<title>\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82"
                                    "\xd0\xb8</title>"))
        << saved.Html.constData();
    EXPECT_TRUE(saved.PartHeaders.endsWith(
        QByteArray("Content-Location: ").append(server.Url("/blog/2024/post/").toUtf8())))
        << saved.PartHeaders.constData();
}

// Pages labelled Latin-1 put curly quotes in 0x80-0x9F, which browsers read
// as windows-1252; a byte-order mark outweighs a label that contradicts it.
TEST(StrippedPage, ReadsLabelsAndByteOrderMarksAsABrowserDoes) {
    const struct {
        const char* charset;
        const char* page;
        const char* text;
    } cases[] = {
        {"ISO-8859-1",
         "<p>It\x92s \x93"
         "caf\xe9\x94</p>",
         "It\xe2\x80\x99s \xe2\x80\x9c"
         "caf\xc3\xa9\xe2\x80\x9d"},
        {"us-ascii", "<p>a \x96 b</p>", "a \xe2\x80\x93 b"},
        {"iso-8859-1", "\xef\xbb\xbf<p>caf\xc3\xa9</p>", "<p>caf\xc3\xa9</p>"},
        {"windows-1251", "<p>\xcd\xee</p>", "\xd0\x9d\xd0\xbe"},
    };
    for (const auto& row : cases) {
        // StrippedPage takes the raw bytes, the page's address and a charset label, and returns
        // UTF-8 markup. In the third row the byte-order mark must win over the iso-8859-1 label.
        const QByteArray html =
            StrippedPage(row.page, QStringLiteral("http://127.0.0.1/p"), row.charset);
        EXPECT_TRUE(html.contains(row.text)) << row.charset << ": " << html.constData();
        EXPECT_FALSE(html.contains("\xc3\xaf\xc2\xbb\xc2\xbf")) << row.charset;
    }
}

// Written anew from the tree, under a document type of its own: an article
// looks as it did, and every text and value reads back as text.
TEST(StrippedPage, KeepsAnArticlesStructureAsEscapedMarkupOfItsOwn) {
    const QByteArray html = StrippedPage(R"html(<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN">
<html lang="en"><head><title>&lt;/title&gt;&lt;b&gt; &amp; more</title></head>
<body><article class="post"><h2 id="top" style="color: navy">Rates</h2>
<center><font face="serif">Kept text</font></center>
<ul><li>one<li><a href="#top" title='say "hi"'>two</a></ul>
<table border="1"><tr><th colspan="2" align="left">Head</th></tr><tr><td>a &lt; b</td><td>c</td></tr></table>
<blockquote cite="http://source.example/">quoted</blockquote>
<pre>
  indented</pre>
<p><a href="mailto:desk@news.example">desk</a><br><em>end</em></p></article></body></html>)html",
                                         QStringLiteral("http://news.example/a.html"));
    // The HTML 4.01 doctype gives way to a plain <!DOCTYPE html>, and it must be the only <!
    // construct in the output.
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>\n<html lang=\"en\"><head>")) << html.constData();
    EXPECT_EQ(html.count("<!"), 1) << html.constData();
    // Implied end tags are written out, so the bare <li> items close. Single-quoted values come
    // back double-quoted with their inner quotes escaped, and references stay escaped so the
    // title's text cannot turn into markup.
    for (const char* kept : {
             "<title>&lt;/title&gt;&lt;b&gt; &amp; more</title>",
             "<article class=\"post\"><h2 id=\"top\" style=\"color: navy\">Rates</h2>",
             "\nKept text\n",
             "<ul><li>one</li><li><a href=\"#top\" title=\"say &quot;hi&quot;\">two</a></li></ul>",
             "<table border=\"1\"><tr><th colspan=\"2\" align=\"left\">Head</th></tr>"
             "<tr><td>a &lt; b</td><td>c</td></tr></table>",
             "<blockquote cite=\"http://source.example/\">quoted</blockquote>",
             // The browser drops the line break after <pre>, not the text's own.
             "<pre>\n\n  indented</pre>",
             "<a href=\"mailto:desk@news.example\">desk</a><br><em>end</em></p></article>",
         })
        EXPECT_TRUE(html.contains(kept)) << kept << "\n" << html.constData();
    // center and font are removed, along with font's attribute, while their text stays between the
    // source's own line breaks.
    for (const char* removed : {"<center", "<font", "serif", "4.01"})
        EXPECT_FALSE(html.contains(removed)) << removed << "\n" << html.constData();
}

// A link leads to a web page, a mail address or a place relative to the
// page, however its scheme is spelled; a style that could load or run
// anything goes.
TEST(StrippedPage, KeepsOnlyLinksAndStylesThatStayInThePage) {
    const struct {
        const char* attribute;
        bool kept;
    } cases[] = {
        {R"-(href="https://news.example/next")-", true},
        {R"-(href="HTTP://news.example/next")-", true},
        {R"-(href="menu.html")-", true},
        {R"-(href="/2024/?at=12:30")-", true},
        {R"-(href="#notes")-", true},
        {R"-(href="javascript:alert(1)")-", false},
        {"href=\" \x01JavaScript:alert(1)\"", false},
        {R"-(href="jav&#x0A;ascript:alert(1)")-", false},
        {R"-(href="data:text/html,x")-", false},
        {R"-(href="file:///etc/passwd")-", false},
        {R"-(style="color: red; margin: 0 auto")-", true},
        {R"-(style="background: URL(paper.png)")-", false},
        {R"-(style="background: -webkit-image-set('a.png' 1x)")-", false},
        {R"-(style="width: expression(alert(1))")-", false},
        {R"-(style="behavior: x.htc")-", false},
        {R"-(style="-moz-binding: x")-", false},
        {R"-(style="background: u\72l(paper.png)")-", false},
    };
    // Each row puts one attribute on a link and checks only whether that attribute's name
    // survives, while the link text must stay either way.
    for (const auto& row : cases) {
        const QByteArray html = StrippedPage(QByteArray("<p><a ") + row.attribute + ">text</a></p>",
                                             QStringLiteral("http://news.example/a.html"));
        // The attribute's name is everything before its first =, such as "href" or "style".
        const QByteArray name = QByteArray(row.attribute).split('=').first();
        EXPECT_EQ(html.contains(QByteArray(" " + name + "=\"")), row.kept) << row.attribute << "\n"
                                                                           << html.constData();
        EXPECT_TRUE(html.contains(">text</a>")) << row.attribute;
    }
}

TEST(SavePageAsMHT, APageThatCannotBeFetchedOrIsNoPageRaisesAndWritesNothing) {
    cTestHttpServer server;
    auto gone = server.Serve("/gone.html", Html("<html><body>Gone</body></html>", 404));
    auto empty = server.Serve("/empty.html", Html(QByteArray()));
    // A short binary body served as audio/mpeg is no page. Along with the 404 and the empty 200,
    // it must raise before any file is made.
    cTestEndpoint sound = Html(QByteArray("ID3\x04\0\0\0\0\0\0\xff\xfb\x90", 13));
    sound.ContentType = "audio/mpeg";
    auto episode = server.Serve("/episode.mp3", sound);
    QTemporaryDir folder;
    for (const char* route : {"/gone.html", "/empty.html", "/episode.mp3"}) {
        // The same path is reused for every route, and it must not exist after any of the failed
        // saves.
        const QString path = folder.filePath(QStringLiteral("8.mht"));
        EXPECT_THROW(SavePageAsMHT(server.Url(route), path), EVelmoraError) << route;
        EXPECT_FALSE(QFileInfo::exists(path)) << route;
    }
}
