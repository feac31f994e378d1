/*
 * Decides what a link's text may do, without doing it. The "cmd:" keywords are tested first, then
 * anchors, web addresses and finally pages; each path is resolved to its canonical form inside the
 * program folder before it is accepted. A refusal carries a sentence for the user instead of a
 * target, so the caller can act on the result without checking paths again.
 */
#include "tools/setup/setuplinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qrv::setup {

namespace {

constexpr char kCmd[] = "cmd:";

// The rest of a "cmd:" link after its keyword, with percent escapes ("%20"
// for a blank) decoded.
QString Argument(const QString& href, int keywordLength)
{
    return QUrl::fromPercentEncoding(href.mid(keywordLength).toUtf8());
}

Link Refuse(const QString& reason)
{
    return {LinkAction::Refused, {}, reason};
}

bool IsPage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

}  // namespace

QString ResolveInside(const QString& folder, const QString& relative)
{
    if (folder.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('~')))
        return {};
    // The canonical form has symbolic links and ".." resolved and is empty for a path that does
    // not exist. Both sides need it, or the comparison below would compare spellings instead of
    // places.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QString path = QFileInfo(root + QLatin1Char('/') + relative).canonicalFilePath();
    if (path.isEmpty())
        return {};
    // The slash after the root keeps neighbours out: /opt/app-old/x begins with /opt/app but not
    // with /opt/app/. A root of "/" already ends in one.
    if (path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
        return path;
    return {};
}

bool IsOpenableDocument(const QString& canonicalPath)
{
    static const QStringList kSuffixes = {"pdf", "htm", "html", "txt", "png", "jpg", "jpeg", "svg", "csv", "rtf"};
    const QFileInfo info(canonicalPath);
    if (!info.isFile() || !kSuffixes.contains(info.suffix().toLower()))
        return false;
    QFile file(canonicalPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    return !head.startsWith("\x7f" "ELF") && !head.startsWith("#!");
}

Link ClassifyLink(const QString& href, const QString& programFolder, const QString& currentPage)
{
    const QString lower = href.toLower();
    if (lower == QLatin1String("cmd:about"))
        return {LinkAction::About, {}, {}};
    // The keyword and its argument are written without a separator: "cmd:exeUser%20manual.pdf"
    // gives "User manual.pdf" after 7 characters. These keywords are matched in lower case only,
    // so "CMD:EXE..." ends in the refusal for unknown commands.
    if (href.startsWith(QLatin1String("cmd:exe"))) {
        const QString name = Argument(href, 7);
        const QString path = ResolveInside(programFolder, name);
        if (path.isEmpty())
            return Refuse(QStringLiteral("\"%1\" is no file of the installation folder.").arg(name));
        if (!IsOpenableDocument(path))
            return Refuse(QStringLiteral("\"%1\" is no document that this page may open.").arg(name));
        return {LinkAction::OpenDocument, path, {}};
    }
    if (href.startsWith(QLatin1String("cmd:explore"))) {
        const QString name = Argument(href, 11);
        const QString path = ResolveInside(programFolder, name.isEmpty() ? QStringLiteral(".") : name);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return Refuse(QStringLiteral("\"%1\" is no folder of the installation folder.").arg(name));
        return {LinkAction::OpenFolder, path, {}};
    }
    if (href.startsWith(QLatin1String("cmd:install")))
        return {LinkAction::Install, {}, {}};
    // The search starts at index 1, so the folder name counts only with something before it. It
    // comes before the address tests, so a web address containing it also leads to the adapter's
    // explanation.
    if (href.startsWith(QLatin1String("cmd:download")) || href.indexOf(QLatin1String("software/usbdrivers/*"), 1) >= 1)
        return {LinkAction::SerialAdapter, {}, {}};
    if (lower == QLatin1String("cmd:exit"))
        return {LinkAction::Exit, {}, {}};
    if (lower.startsWith(QLatin1String(kCmd)))
        return Refuse(QStringLiteral("The page asked for \"%1\", which Setup does not do.").arg(href));

    if (href.startsWith(QLatin1Char('#')))
        return {LinkAction::ScrollToAnchor, href.mid(1), {}};
    const QUrl url(href);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        if (!url.isValid() || (scheme != QLatin1String("mailto") && url.host().isEmpty()))
            return Refuse(QStringLiteral("\"%1\" is no valid address.").arg(href));
        return {LinkAction::WebLink, url.toString(QUrl::FullyEncoded), {}};
    }
    // A page of the installation folder, relative to the page shown or as a
    // file URL.
    QString relative;
    if (scheme.isEmpty()) {
        // Only the path is taken, so "help.htm#top" names help.htm.
        relative = QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
        if (!currentPage.isEmpty()) {
            const QString root = QFileInfo(programFolder).canonicalFilePath();
            const QString pageDir = QFileInfo(currentPage).absolutePath();
            // For a page in the subfolder "help", the link "../install.htm" becomes "install.htm"
            // relative to the root, the form ResolveInside expects.
            if (!root.isEmpty() && pageDir.startsWith(root))
                relative = QDir(root).relativeFilePath(pageDir + QLatin1Char('/') + relative);
        }
    } else if (scheme == QLatin1String("file")) {
        const QString root = QFileInfo(programFolder).canonicalFilePath();
        // A file outside the root gets a path with "..", which ResolveInside then turns down.
        relative = root.isEmpty() ? QString() : QDir(root).relativeFilePath(url.toLocalFile());
    } else {
        return Refuse(QStringLiteral("Links of the kind \"%1:\" are not followed.").arg(scheme));
    }
    const QString path = ResolveInside(programFolder, relative);
    // An empty path resolves to the folder itself, which the isFile test rejects.
    if (path.isEmpty() || !IsPage(path) || !QFileInfo(path).isFile())
        return Refuse(QStringLiteral("\"%1\" is no page of the installation folder.").arg(href));
    return {LinkAction::ShowPage, path, {}};
}

}  // namespace qrv::setup
