// Makes the PDF manual of one language from the pages of its help folder:
// the contents page, then every page it links to in the order of the links,
// then the index page, each page on a new sheet, pictures included.
//
//   manualpdf <help folder of a language> <output.pdf>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

QString ReadPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The body of a page without the navigation bars, which mean nothing on paper.
QString Body(const QString& page)
{
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::DotMatchesEverythingOption |
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nav(QStringLiteral("<nav\\b.*?</nav>"),
                                        QRegularExpression::DotMatchesEverythingOption |
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = body.match(page);
    QString text = match.hasMatch() ? match.captured(1) : page;
    text.remove(nav);
    return text;
}

// The pages the contents page links to, in order, each once.
QStringList LinkedPages(const QString& contents)
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+\\.html)(#[^\"]*)?\""));
    QStringList pages;
    for (auto it = href.globalMatch(contents); it.hasNext();) {
        const QString page = it.next().captured(1);
        if (!pages.contains(page) && page != QLatin1String("index.html"))
            pages.append(page);
    }
    return pages;
}

// Pictures wider than the text are drawn at the text's width.
QString FitPictures(QString html, const QDir& folder, int maxWidth)
{
    static const QRegularExpression img(QStringLiteral("<img\\b([^>]*?)src=\"([^\"]+)\"([^>]*)>"));
    QString out;
    qsizetype last = 0;
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString file = folder.filePath(m.captured(2));
        const QSize size = QImageReader(file).size();
        QString tag = QStringLiteral("<img src=\"%1\"").arg(QUrl::fromLocalFile(file).toString());
        if (size.isValid() && size.width() > maxWidth)
            tag += QStringLiteral(" width=\"%1\"").arg(maxWidth);
        out += tag + QStringLiteral(">");
    }
    out += html.mid(last);
    return out;
}

const char kStyle[] = R"(
body { font-family: "Liberation Sans", sans-serif; font-size: 10pt; }
h1 { font-size: 18pt; color: #1d4f7a; }
h2 { font-size: 14pt; color: #1d4f7a; }
h3 { font-size: 11pt; }
td, th { padding: 3px; }
th { background-color: #e6edf3; }
p.picture { margin-top: 6px; margin-bottom: 6px; }
p.note, p.tip { background-color: #f3f6e8; }
code, kbd { font-family: "Liberation Mono", monospace; }
)";

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: manualpdf <help folder of a language> <output.pdf>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString contents = ReadPage(folder.filePath(QStringLiteral("index.html")));
    if (contents.isEmpty()) {
        std::fprintf(stderr, "manualpdf: %s has no index.html\n", argv[1]);
        return 1;
    }
    static const QRegularExpression titleRe(QStringLiteral("<title>(.*?)</title>"));
    const QString title = titleRe.match(contents).captured(1);
    QStringList pages = LinkedPages(contents);
    // The index page closes the manual.
    pages.removeAll(QStringLiteral("keywords.html"));
    if (QFileInfo::exists(folder.filePath(QStringLiteral("keywords.html"))))
        pages.append(QStringLiteral("keywords.html"));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("manualpdf"));
    writer.setResolution(96);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                     QPageLayout::Millimeter));
    const int textWidth = writer.pageLayout().paintRectPixels(96).width();

    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>").arg(title);
    html += Body(contents);
    for (const QString& page : pages) {
        const QString text = ReadPage(folder.filePath(page));
        if (text.isEmpty()) {
            std::fprintf(stderr, "manualpdf: %s is missing or empty\n", qPrintable(folder.filePath(page)));
            return 1;
        }
        QString body = Body(text);
        // Each page begins a new sheet.
        body.replace(QRegularExpression(QStringLiteral("<h1\\b")), QStringLiteral("<h1 style=\"page-break-before: always\""));
        // Ruled tables, as the stylesheet draws them on screen.
        body.replace(QStringLiteral("<table>"), QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"));
        html += body;
    }
    html += QStringLiteral("</body></html>");

    QTextDocument document;
    document.setDefaultStyleSheet(QString::fromLatin1(kStyle));
    document.setBaseUrl(QUrl::fromLocalFile(folder.absolutePath() + QLatin1Char('/')));
    document.setHtml(FitPictures(html, folder, textWidth));
    document.print(&writer);
    return 0;
}
