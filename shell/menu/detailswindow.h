// The Details window of a profile file: the run's identification and the
// graph pictures the main program stored in it, one at a time, chosen with
// a flat tab bar under the picture. Everything comes from the profile
// reader; the window draws no graph.
#pragma once

#include "platform/com/bitmap.h"
#include "shell/reader/zlm_datafile.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class CFlatTabCtrl;

namespace qrv::shell {

// What the window shows, each field only when the reader gave it.
struct ProfileDetails {
    std::optional<std::string> serialAndBatch, paintType, operatorName, notes;
    std::optional<double> downloaded, startRun;
    // The pictures in tab order with their labels: "2D", then "Time",
    // "Cure", "3D" while each is there (a missing one ends the row).
    struct Picture {
        std::string label;
        com::Bitmap bitmap;
    };
    std::vector<Picture> pictures;
};

// From a reader that has read its file.
ProfileDetails DetailsOf(IZLM_DataFile& reader);

}  // namespace qrv::shell

// Shows the current picture unscaled at the top-left corner, at the size of
// the first picture added.
class CGraphImageView : public QWidget {
    Q_OBJECT
public:
    explicit CGraphImageView(QWidget* parent = nullptr) : QWidget(parent) {}
    void AddImage(const QImage& image);
    bool ShowImage(int index);
    int GetCurrent() const { return m_current; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<QImage> m_images;
    int m_current = 0;
    QSize m_size{0, 0};
};

class CDetailsWindow : public QDialog {
    Q_OBJECT
public:
    // Texts by id from the language tables (empty: the English built in).
    using TextSource = std::function<QString(int id)>;
    CDetailsWindow(const qrv::shell::ProfileDetails& details, TextSource texts, QWidget* parent = nullptr);

    CGraphImageView* viewer() const { return m_viewer; }
    CFlatTabCtrl* tabs() const { return m_tabs; }
    QLineEdit* field(int id) const;
    QPlainTextEdit* notes() const { return m_notes; }

    // A date as the window shows it: the locale's short date and time.
    static QString DateText(double oleDate);

private:
    CGraphImageView* m_viewer = nullptr;
    CFlatTabCtrl* m_tabs = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    std::vector<std::pair<int, QLineEdit*>> m_fields;
};
