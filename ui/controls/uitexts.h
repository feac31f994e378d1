// Texts of the import dialogs from the language library, with the English
// text where no library is loaded; and the small path label the dialogs use.
#pragma once

#include <QLabel>
#include <QString>

#include <string>

namespace qrv::ui {

QString DialogText(int dialog, int control, const char* english);
QString ResourceText(int id, const char* english);

// A label that shows a path compacted to its width ("...\" in the middle)
// and keeps the full text.
class CPathStatic : public QLabel {
public:
    explicit CPathStatic(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString GetText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void compact();
    QString m_full;
};

// A Windows-style filter list "Text|patterns|Text|patterns||" as Qt name filters.
QStringList FilterListFromResource(const QString& filters);

}  // namespace qrv::ui
