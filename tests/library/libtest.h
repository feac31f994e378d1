// Helpers of the library browser and editor tests: a private settings and
// trash folder for the whole program, a user interface that records its
// messages and answers them as told, a view that records the hints it hears,
// answering the next modal dialog, and small libraries built on disk.
#pragma once

#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "lang/languagelibrary.h"
#include "ui/controls/view.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace libtest {

// The folder the test program keeps its settings and trash under.
const std::filesystem::path& ProgramFolder();

class RecordingUi : public qrv::UiServices {
public:
    RecordingUi() { qrv::SetUiServices(this); }
    ~RecordingUi() override { qrv::SetUiServices(nullptr); }
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override
    {
        messages.push_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (flags & 0xF) == qrv::MB_YESNOCANCEL ? qrv::IDCANCEL : (flags & 0xF) == qrv::MB_YESNO ? qrv::IDNO : qrv::IDOK;
    }
    std::vector<std::string> messages;
    std::deque<int> answers;
};

class CRecordingView : public CView {
public:
    using CView::CView;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override
    {
        hints.push_back(hint);
        return HintEffect::ReadOnly;
    }
    std::vector<UpdateHint> hints;
    bool Heard(int id) const
    {
        for (const UpdateHint& h : hints)
            if (h.id == id)
                return true;
        return false;
    }
};

// Runs `act` on the next modal dialog once it is open.
inline void OnNextDialog(std::function<void(QDialog*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
    });
}

// Types a name into the next New dialog and presses OK; when the dialog
// stays open (a refused name) it is cancelled.
inline void TypeNextName(const QString& name)
{
    OnNextDialog([name](QDialog* dialog) {
        dialog->findChild<QLineEdit*>()->setText(name);
        dialog->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

// No stored language: the pictures choose theirs.
class NoLanguageSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};
// Runs `draw` in English and then in German, with that language's texts
// loaded; `suffix` is "en" or "de".
void InEnglishAndGerman(const std::function<void(const QString& suffix)>& draw);
// Shows a widget at a size and saves its picture as folder/name.png.
void GrabTo(QWidget& w, const QString& folder, const QString& name, QSize size);

// Writes an empty document of a type (with a name where the type has one).
void WriteDocument(const std::filesystem::path& path, int type);
// An oven with `zones` zones of `length` mm and `controls` controls per zone.
void WriteOven(const std::filesystem::path& path, int zones, int controls, int length);
void Touch(const std::filesystem::path& path);
// Points library folder setting n at a folder.
void SetLibraryFolder(int n, const std::filesystem::path& folder);

}  // namespace libtest
