/*
 * Turns the program folder into HTML ready to show, in steps the caller chains: a language id
 * picks a page path, the page is read as text, and the product's texts are put in. The functions
 * keep no state of their own, but finding the language sets up the registry and the settings roots
 * for the whole process. What cannot be found or loaded yields an empty string or default texts,
 * so the caller has to test the path.
 */
#include "tools/setup/installpage.h"

#include "identity/productidentity.h"
#include "lang/languagelibrary.h"
#include "lang/languagesettings.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1252.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qrv::setup {

namespace {

QString PageName(uint16_t languageId)
{
    return QStringLiteral("install%1.htm").arg(languageId, 0, 16);
}

}  // namespace

PageTexts LoadPageTexts(const QString& programFolder)
{
    PageTexts texts;
    CProductIdentity identity;
    if (!identity.Load(programFolder.toStdString()))
        return texts;
    texts.title = QString::fromStdString(identity.ProductName() + " V" + identity.CopyrightText(3));
    texts.rights = QString::fromStdString(identity.CopyrightText(0));
    return texts;
}

QString InstallPagePath(const QString& programFolder, uint16_t languageId)
{
    const QDir folder(programFolder);
    if (languageId != 0 && folder.exists(PageName(languageId)))
        return folder.filePath(PageName(languageId));
    // A translation of the same primary language (the low ten bits).
    const QStringList pages = folder.entryList({QStringLiteral("install*.htm")}, QDir::Files, QDir::Name);
    for (const QString& name : pages) {
        bool ok = false;
        // The number lies between "install" (7 characters) and ".htm" (4): install407.htm has 14
        // characters, so mid(7, 3) gives "407". Plain install.htm leaves an empty string, which
        // fails to parse and is passed over. For Austria's 0xC07 the low ten bits are 7, the same
        // as for 0x407, so that page matches.
        const uint id = name.mid(7, name.size() - 11).toUInt(&ok, 16);
        if (ok && id != 0 && (id & 0x3FF) == (languageId & 0x3FF))
            return folder.filePath(name);
    }
    if (folder.exists(QStringLiteral("install.htm")))
        return folder.filePath(QStringLiteral("install.htm"));
    return {};
}

uint16_t PageLanguageId(const QString& programFolder)
{
    // The language the user chose in the program, kept under the product's
    // own settings names.
    CProductIdentity identity;
    if (identity.Load(programFolder.toStdString())) {
        registry::Registry::instance().configure(identity.LocalRegistryName());
        SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
        CRegistryLanguageSettings settings;
        return CLanguageManager(&settings, programFolder.toStdString()).ChooseLanguageId();
    }
    return CLanguageManager(nullptr, programFolder.toStdString()).ChooseLanguageId();
}

QString FillPage(const QString& html, const PageTexts& texts)
{
    QString out = html;
    // The title goes in first, so a "*copy*" inside it would be replaced as well.
    out.replace(QLatin1String("*product*"), texts.title.toHtmlEscaped());
    out.replace(QLatin1String("*copy*"), texts.rights.toHtmlEscaped());
    return out;
}

QString ReadPage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(4 << 20);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A lone 0xFC byte is no valid UTF-8 and sends the whole page to code page 1252, where it is a
    // "ü".
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(cp1252ToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

}  // namespace qrv::setup
