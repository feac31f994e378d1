// The small pages of the profile sheet: "Notes" (free text), "Details"
// (operator and the enabled custom fields) and "Oven Start" (the sample
// from which run times count). Every edit is written into the profile at
// once.
#pragma once

#include "ui/controls/editcontrols.h"
#include "views/pages/profilepage.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <vector>

class QLabel;
class QPushButton;
class QGridLayout;

// The notes edit (Tab types a tab) and the edits with a default text are the
// shared ones.
using qrv::ui::CEditDefault;
using qrv::ui::CTabEditDefault;

class CProfileNotesPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileNotesPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    CTabEditDefault* GetEdit() const { return m_edit; }

private:
    CTabEditDefault* m_edit;
};

class CProfileUserDetailsPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileUserDetailsPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    CEditDefault* GetOperatorEdit() const { return m_operator; }
    // The edit of custom field n (null when the field is not enabled).
    CEditDefault* GetFieldEdit(int n) const;

private:
    CEditDefault* m_operator;
    std::vector<std::pair<int, CEditDefault*>> m_fields;
};

class CDurationField;

class CProfileOvenStartPage : public CProfilePage {
    Q_OBJECT

public:
    explicit CProfileOvenStartPage(QWidget* parent = nullptr);
    void SetProfile(CProfileDocument* profile) override;
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;
    QLineEdit* GetPositionEdit() const { return m_position; }
    void OnPositionChange();
    void OnAutoDetect();

protected:
    // Asks whether to detect the oven start; true for Yes.
    virtual bool AskAutoDetect();

private:
    QLineEdit* m_position;
    QLabel* m_label;
    QLabel* m_hint;
    QPushButton* m_detect;
};
