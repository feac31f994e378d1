// Texts of windows and dialogs from the language library, with the English
// text where no library is loaded or the id is missing; file-dialog filters;
// and the path display: a path shortened in the middle to its width, whole
// in its tool tip.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

#include <string>

namespace qrv::ui {

// The program's title ("Curaval (Basic)"), the caption of its message
// boxes. Kept apart from Qt's application display name, which the X11
// platform would append to every window title, the main window's too (whose
// title already names the program).
QString ProgramTitle();
void SetProgramTitle(const QString& title);

// String `id` of the library in force.
QString ResourceText(int id, const char* english);
// The text of a control of a dialog template (0 the caption, 65535 a static
// text without an id of its own).
QString DialogText(int dialog, int control, const char* english);

// A filter list of the library ("Text|patterns|Text|patterns||", patterns
// separated by ';') as Qt name filters "Text (*.a *.b)". A text that already
// ends in its patterns in parentheses keeps its words only, so the patterns
// never show twice; "*.*" becomes "*".
QStringList FilterListFromResource(const QString& filters);

// A path's bytes in the toolkit's text form and back: a byte that is not
// part of valid UTF-8 (a Latin-1 name) survives the round trip, so a path
// chosen in a file dialog or shown in a path label opens the file it names.
QString PathText(const std::string& bytes);
std::string PathBytes(const QString& text);

// `path` shortened in the middle ("/home/.../run 12.qrv") to fit `width`
// pixels of `metrics`.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

// A label that shows a path shortened in the middle to its width, with the
// whole path as its tool tip; GetText gives the whole path back (in the
// PathText form; bytes that are not UTF-8 show as U+FFFD). A library
// path ("$4$default.tem") is shown with the display name of its folder in
// place of the token. As a link
// (SetLink) it shows the path underlined and emits linkActivated on a click.
class CPathStatic : public QLabel {
    Q_OBJECT

public:
    explicit CPathStatic(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString GetText() const { return m_full; }
    void SetLink(bool link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void compact();
    QString m_full;
    QString m_shown;
    bool m_link = false;
};

}  // namespace qrv::ui
