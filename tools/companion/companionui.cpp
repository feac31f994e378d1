/*
 * Reports the start-up failures one after another, in boxes or on standard error, then lets Qt's
 * own texts follow the loaded language. Strings are looked up afresh at each call.
 */
#include "tools/companion/companionui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace qrv::companion {

void FinishStartup(const CCompanionStartup& startup, const QString& caption, bool quiet)
{
    for (const std::string& message : startup.messages()) {
        // A message box needs a QApplication; with a plain QCoreApplication, or no application
        // object, the text goes to standard error even when `quiet` is false.
        if (quiet || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            std::fprintf(stderr, "%s\n", message.c_str());
        else
            QMessageBox::critical(nullptr, caption, QString::fromStdString(message));
    }
    const uint16_t id = startup.loadedLanguageId();
    const char* name = id == 0x407 ? "de" : id == 0x40c ? "fr" : id == 0x410 ? "it" : id == 0x40a ? "es"
                     : id == 0x804 ? "zh_CN" : nullptr;
    // Every other id, English included, keeps the texts built into Qt.
    if (!name)
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(name)),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QString Text(int id, const char* english, const QStringList& args)
{
    std::string text = LoadString(uint32_t(id));
    QString result = text.empty() ? QString::fromUtf8(english) : QString::fromStdString(text);
    // Surplus arguments are dropped; placeholders left without an argument stay in the text as
    // "%s".
    for (const QString& arg : args) {
        const int at = result.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        result.replace(at, 2, arg);
    }
    return result;
}

}  // namespace qrv::companion
