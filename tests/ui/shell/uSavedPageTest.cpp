#include "UiTestSupport.h"
#include "ingest/uMHTML.h"
#include "storage/uConfig.h"

#include <QFile>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// A page that tells what its scripts did: the dialogs they opened and the
// addresses they (or a refresh, a frame) went to. A saved page runs none.
class cWatchedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    QUrl Expected;    // the one address it may load
    QStringList Runs; // what it ran or tried to load besides

protected:
    void javaScriptAlert(const QUrl&, const QString& message) override {
        Runs << QStringLiteral("alert(%1)").arg(message);
    }
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        Runs << QStringLiteral("confirm(%1)").arg(message);
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*) override {
        Runs << QStringLiteral("prompt(%1)").arg(message);
        return false;
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (url == Expected)
            return true;
        Runs << QStringLiteral("went to %1").arg(url.toString());
        return false;
    }
};

// What in the document the browser built could run or lead out of the
// page: elements that run, load or hold foreign markup, handlers, and
// addresses other than web pages, mail or the page itself.
const char* const DocumentDangers = R"js((() => {
    const dangers = [];
    const banned = ['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'svg',
                    'math', 'base', 'form', 'portal', 'fencedframe'];
    const addresses = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'cite',
                       'poster', 'background', 'srcdoc'];
    const here = document.URL.split('#')[0];
    for (const element of document.querySelectorAll('*')) {
        const name = element.localName;
        if (banned.includes(name) || element.namespaceURI !== 'http://www.w3.org/1999/xhtml')
            dangers.push('<' + name + '>');
        if (name === 'meta' && /refresh/i.test(element.httpEquiv))
            dangers.push('refresh ' + element.content);
        for (const attribute of element.attributes) {
            const attributeName = attribute.name.toLowerCase();
            if (attributeName.startsWith('on'))
                dangers.push(name + ' ' + attributeName);
            if (!addresses.includes(attributeName))
                continue;
            let url = null;
            try {
                url = new URL(attribute.value, document.baseURI);
            } catch (error) {
                continue; // no address, nothing to follow
            }
            if (!['http:', 'https:', 'mailto:'].includes(url.protocol) &&
                url.href.split('#')[0] !== here)
                dangers.push(name + ' ' + attributeName + '=' + attribute.value);
        }
    }
    return dangers;
})())js";

} // namespace

// A saved page is read later from the cache folder by the embedded browser:
// it must open as the page it was, without what was stripped from it.
class SavedPageTest : public QObject {
    Q_OBJECT

private slots:
    void theBrowserShowsTheSavedPageWithoutItsResourcesAndItsNewerCopy();
    void markupReadOtherwiseByTheBrowserRunsNothing_data();
    void markupReadOtherwiseByTheBrowserRunsNothing();

private:
    // One browser for all the pages of a table: a new one costs seconds.
    std::unique_ptr<QWebEngineView> FView;
    cWatchedPage* FPage = nullptr;

    // What the page's document holds once the browser has read it.
    static QString DocumentMarkup(QWebEnginePage& page);
    static void Save(const QByteArray& page, const QString& path);
    // The one browser for the table's pages, made on first use.
    cWatchedPage& Browser();
    // Loads the address in the one browser and waits until it is shown.
    void Open(const QUrl& address);
    // What DocumentDangers finds in the page shown.
    QStringList Dangers();
};

QString SavedPageTest::DocumentMarkup(QWebEnginePage& page) {
    QString markup;
    bool done = false;
    page.toHtml([&](const QString& html) {
        markup = html;
        done = true;
    });
    // Empty when the page never answers, which fails the checks on it.
    return QTest::qWaitFor([&] { return done; }, 10000) ? markup : QString();
}

void SavedPageTest::Save(const QByteArray& page, const QString& path) {
    // What SavePageAsMHT writes after its fetch.
    const QString address = QStringLiteral("http://news.example/2024/article.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(MHTMLDocument(StrippedPage(page, address), address));
}

void SavedPageTest::theBrowserShowsTheSavedPageWithoutItsResourcesAndItsNewerCopy() {
    const QString path = GetConfig().CacheFolder + QStringLiteral("901.mht");
    Save(R"html(<html><head><title>Caf&eacute; opening hours</title>
<link rel="stylesheet" href="site.css"><style>h1 { color: red }</style>
<script>document.title = "changed by a script";</script></head>
<body><h1>Opening hours</h1><p>Open daily from nine, <a href="menu.html">menu</a>.</p>
<img src="http://news.example/photo.jpg" alt="photo"></body></html>)html",
         path);

    QWebEngineView view;
    view.resize(640, 360);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
    QCOMPARE(loaded.first().first().toBool(), true);
    QTRY_COMPARE(view.title(), QStringLiteral("Caf\u00e9 opening hours"));
    const QString markup = DocumentMarkup(*view.page());
    QVERIFY2(markup.contains(QStringLiteral("Open daily from nine")), qPrintable(markup));
    for (const char* gone : {"<img", "<script", "<style", "<link", "site.css"})
        QVERIFY2(!markup.contains(QLatin1String(gone)), gone);
    SaveScreenshot(view, QStringLiteral("saved-page"));

    Save("<html><head><title>Closed today</title></head><body>Closed</body></html>", path);
    view.load(QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
    QTRY_COMPARE(view.title(), QStringLiteral("Closed today"));
    QVERIFY(!DocumentMarkup(*view.page()).contains(QStringLiteral("Opening hours")));
}

// Markup that libxml2 reads otherwise than a browser's HTML5 parser does, or
// that hides a script where a check of the text would miss it: saved and
// opened with scripts on, none of it may run or leave a way to run.
void SavedPageTest::markupReadOtherwiseByTheBrowserRunsNothing_data() {
    QTest::addColumn<QByteArray>("page");
    const struct {
        const char* name;
        const char* page;
    } pages[] = {
        {"comment closed by <!-->", "<p>x<!--><img src=x onerror=alert(1)> --></p>"},
        {"comment closed by <!--->", "<p>x<!---><img src=x onerror=alert(2)> --></p>"},
        {"comment closed by --!>", "<p>x<!-- --!><img src=x onerror=alert(3)> --></p>"},
        {"doctype closed inside its identifier",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"><img src=x "
         "onerror=alert(4)>\"><p>x</p>"},
        {"doctype with a system identifier",
         "<!DOCTYPE html SYSTEM \"><img src=x onerror=alert(5)>\"><p>x</p>"},
        {"CDATA section", "<p><![CDATA[><img src=x onerror=alert(6)>]]></p>"},
        {"processing instruction", "<p><?x y=\"?><img src=x onerror=alert(7)>\"?></p>"},
        {"noscript", "<noscript><p title=\"</noscript><img src=x onerror=alert(8)>\"></noscript>"},
        {"template", "<template><p title=\"</template><img src=x onerror=alert(9)>\"></template>"},
        {"style in svg", "<svg><style><img src=x onerror=alert(10)></style></svg>"},
        {"style in mglyph in math",
         "<math><mtext><table><mglyph><style><img src=x onerror=alert(11)>"},
        {"style in a paragraph in svg", "<svg><p><style><img src=x onerror=alert(12)>"},
        {"style after </p> in svg",
         "<svg></p><style><a id=\"</style><img src=1 onerror=alert(13)>\">"},
        {"form in math",
         "<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(14)>"},
        {"svg link", "<svg><a xlink:href=\"javascript:alert(15)\"><text>x</text></a></svg>"},
        {"character reference in the scheme", "<a href=\"jav&#x61;script:alert(16)\">x</a>"},
        {"decimal reference for its first letter", "<a href=\"&#106;avascript:alert(17)\">x</a>"},
        {"reference that reads as itself", "<a href=\"&amp;#106;avascript:alert(18)\">x</a>"},
        {"tab reference in the scheme", "<a href=\"java&#x09;script:alert(19)\">x</a>"},
        {"named tab in the scheme", "<a href=\"java&Tab;script:alert(20)\">x</a>"},
        {"blanks around the scheme", "<a href=\" &#10; javascript:alert(21) \">x</a>"},
        {"unquoted address", "<a href=javascript:alert(22)>x</a>"},
        {"unquoted handler", "<p title=x onmouseover=alert(23)>x</p>"},
        {"data address", "<a href=\"data:text/html,<script>alert(24)</script>\">x</a>"},
        {"vbscript address", "<a href=\"vbscript:msgbox(25)\">x</a>"},
        {"script address in a quote source",
         "<blockquote cite=\"javascript:alert(26)\">x</blockquote>"},
        {"details toggled open",
         "<details open ontoggle=alert(27)><summary>s</summary>x</details>"},
        {"body loaded", "<body onload=alert(28)><p>x</p></body>"},
        {"object", "<object data=\"javascript:alert(29)\"></object>"},
        {"embed", "<embed src=\"javascript:alert(30)\">"},
        {"frame source document", "<iframe srcdoc=\"<script>alert(31)</script>\"></iframe>"},
        {"refresh to a script",
         "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(32)\"><p>x</p>"},
        {"script base", "<base href=\"javascript:/\"><a href=\"/alert(33)\">x</a>"},
        {"form action", "<form><button formaction=javascript:alert(34)>go</button></form>"},
        {"textarea", "<textarea><p title=\"</textarea><img src=x onerror=alert(35)>\"></textarea>"},
        {"title in the body", "<p>x</p><title><p title=\"</title><img src=x onerror=alert(36)>\">"},
        {"title in the head",
         "<html><head><title>&lt;/title&gt;&lt;img src=x onerror=alert(37)&gt;</title></head>"
         "<body>x</body></html>"},
        {"style", "<style><p title=\"</style><img src=x onerror=alert(38)>\"></style>"},
        {"xmp", "<xmp><p title=\"</xmp><img src=x onerror=alert(39)>\"></xmp>"},
        {"listing", "<listing><p title=\"</listing><img src=x onerror=alert(40)>\"></listing>"},
        {"plaintext", "<plaintext><p title=\"</plaintext><img src=x onerror=alert(41)>\">"},
        {"noembed", "<noembed><p title=\"</noembed><img src=x onerror=alert(42)>\"></noembed>"},
        {"noframes", "<noframes><p title=\"</noframes><img src=x onerror=alert(43)>\"></noframes>"},
        {"iframe content", "<iframe><p title=\"</iframe><img src=x onerror=alert(44)>\"></iframe>"},
        {"script in a select", "<select><template><style><img src=x onerror=alert(45)>"},
        {"escaped text", "<p>&lt;img src=x onerror=alert(46)&gt;</p>"},
    };
    for (const auto& row : pages)
        QTest::newRow(row.name) << QByteArray(row.page);
}

cWatchedPage& SavedPageTest::Browser() {
    if (!FView) {
        FView = std::make_unique<QWebEngineView>();
        FPage = new cWatchedPage(FView.get());
        FView->setPage(FPage);
        FView->resize(640, 360);
        FView->show();
    }
    return *FPage;
}

void SavedPageTest::Open(const QUrl& address) {
    FPage->Expected = address;
    QSignalSpy loaded(FPage, &QWebEnginePage::loadFinished);
    FPage->load(address);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
    QVERIFY(loaded.first().first().toBool());
}

QStringList SavedPageTest::Dangers() {
    QVariant dangers;
    bool done = false;
    FPage->runJavaScript(QString::fromUtf8(DocumentDangers), QWebEngineScript::ApplicationWorld,
                         [&](const QVariant& result) {
                             dangers = result;
                             done = true;
                         });
    // A page that never answers fails the check on what it holds.
    if (!QTest::qWaitFor([&] { return done; }, 10000) || !dangers.canConvert<QStringList>())
        return {QStringLiteral("no answer from the page")};
    return dangers.toStringList();
}

void SavedPageTest::markupReadOtherwiseByTheBrowserRunsNothing() {
    QFETCH(QByteArray, page);
    const QString address = QStringLiteral("http://news.example/2024/article.html");
    const QString saved = GetConfig().CacheFolder + QStringLiteral("902.mht");
    const QString markup = GetConfig().CacheFolder + QStringLiteral("902.html");
    const QByteArray html = StrippedPage(page, address);
    for (const auto& [path, contents] :
         {std::pair(saved, MHTMLDocument(html, address)), std::pair(markup, html)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(contents), contents.size());
    }
    Browser().Runs.clear();

    // As the program opens it.
    Open(QUrl::fromLocalFile(saved));
    if (QTest::currentTestFailed())
        return;
    const QStringList dangers = Dangers();
    QVERIFY2(dangers.isEmpty(), qPrintable(dangers.join(QStringLiteral(", ")) + u'\n' + html));
    // The browser runs no script of an MHTML document at all; its markup
    // alone, where scripts do run, shows what a handler left in would do.
    Open(QUrl::fromLocalFile(markup));
    if (QTest::currentTestFailed())
        return;
    // Handlers of loads, errors and toggles run right after the load.
    QTest::qWait(300);
    QVERIFY2(FPage->Runs.isEmpty(),
             qPrintable(FPage->Runs.join(QStringLiteral(", ")) + u'\n' + html));
}

VELMORA_UI_TEST(SavedPageTest)
#include "uSavedPageTest.moc"
