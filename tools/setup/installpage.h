// The install page: "install.htm" in the program folder, or its translation
// "install" + language id in hexadecimal + ".htm" (install407.htm) when the
// user's language has one, with the product's texts filled in.
#pragma once

#include <QString>

#include <cstdint>

namespace qrv::setup {

// The product's texts the page shows: "*product*" becomes the title text
// (product name, " V", version text), "*copy*" the rights notice.
struct PageTexts {
    QString title = QStringLiteral("Curaval");
    QString rights;
};

// Texts from the identity library of `programFolder`; the defaults above
// when it does not load (no message).
PageTexts LoadPageTexts(const QString& programFolder);

// The page for a language: the exact language's translation, then one of the
// same primary language (German of Austria gets the German page), then
// install.htm. Empty when not even install.htm exists.
QString InstallPagePath(const QString& programFolder, uint16_t languageId);

// The user's language for the page: the language stored in the product's
// settings, else the locale environment, else English.
uint16_t PageLanguageId(const QString& programFolder);

// The page's HTML with every "*product*" and "*copy*" replaced by the texts,
// escaped for HTML.
QString FillPage(const QString& html, const PageTexts& texts);

// Reads a page (UTF-8, or code page 1252 when it is no valid UTF-8).
QString ReadPage(const QString& path);

}  // namespace qrv::setup
