// Texts of the export and mail commands (ids 50000-50299 of the language
// tables, English built in).
#pragma once

#include <QString>

namespace qrv::views {

enum : int {
    IDS_EXPORT_FILE_FOOTER = 50000,      // "File : %s"
    IDS_EXPORT_HTML_DOCUMENT = 50001,    // "HTML Document"
    IDS_EXPORT_SAVE_AS_HTML = 50002,     // "Save As HTML"
    IDS_EXPORT_WRITE_FAILED = 50003,     // "The page could not be written:\n%s"
    IDS_EXPORT_PREVIEW_FAILED = 50004,   // "The page could not be shown in the browser."
    IDS_MAIL_SEND_FAILED = 50010,        // "Fail to send email to '%s'."
    IDS_MAIL_NOT_CONFIGURED = 50011,     // settings incomplete
    IDS_MAIL_BAD_ADDRESS = 50012,        // "\"%s\" is not a valid mail address."
    IDS_MAIL_NO_RECIPIENT = 50013,       // "Enter at least one recipient."
    IDS_MAIL_PASSWORD_TITLE = 50014,     // "Mail Server Password"
    IDS_MAIL_PASSWORD_PROMPT = 50015,    // "Password of %s at %s:"
    IDS_MAIL_DESKTOP_NOTE = 50017,       // body note for the desktop mail program
    IDS_MAIL_REMEMBER_PASSWORD = 50018,  // "&Remember the password in the keyring"
    IDS_MAIL_SENDING = 50020,            // "Sending the mail..."
};

QString ExportText(int id, const char* english);

}  // namespace qrv::views
