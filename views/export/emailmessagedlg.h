// "Email Message": the recipients and the subject of a mail before a
// document is sent. Each recipient's address form is checked (Ctrl+K checks
// the typed names and writes them back joined by ";"); "Send" is refused
// while one is not a valid address.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgEmailMessage : public QDialog {
    Q_OBJECT

public:
    CDlgEmailMessage(std::string& recipients, std::string& subject, QWidget* parent = nullptr);

    // Ctrl+K: the names checked; false, with the first bad one shown, when
    // one is not an address. An empty field does nothing.
    bool OnCheckNames();
    QLineEdit* RecipientsEdit() const { return m_pTo; }
    QLineEdit* SubjectEdit() const { return m_pSubject; }
    QPushButton* SendButton() const { return m_pSend; }
    QLabel* ProblemLabel() const { return m_pProblem; }

    void accept() override;

private:
    std::string& m_recipients;
    std::string& m_subject;
    QLineEdit* m_pTo;
    QLineEdit* m_pSubject;
    QLabel* m_pProblem;
    QPushButton* m_pSend;
};
