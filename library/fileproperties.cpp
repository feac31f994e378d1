/*
 * Shows the properties of one path, by asking the desktop over D-Bus first and building a dialog
 * only when that gives no reply. The dialog reads the file's data once, in its constructor, and
 * does not follow later changes. Each value label carries its row's name as object name, and Value
 * finds it again by that name.
 */
#include "library/fileproperties.h"

#include "library/librarytexts.h"
#include "ui/controls/uitexts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>

using qrv::ui::ResourceText;

namespace {

QString dateText(const QDateTime& when)
{
    return when.isValid() ? QLocale().toString(when, QLocale::LongFormat) : QString();
}

// A row's value label: selectable, so that a path or a size can be copied.
QLabel* valueLabel(const QString& text, const QString& row, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(row);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// The path should not end in a slash: QFileInfo gives an empty file name for "/lib/a/" but "a" for
// "/lib/a".
CFilePropertiesDlg::CFilePropertiesDlg(const QString& path, QWidget* parent) : QDialog(parent)
{
    using namespace qrv::library;
    const QFileInfo info(path);
    setWindowTitle(ResourceText(IDS_PROPERTIES_TITLE, "Properties of %1").arg(info.fileName()));
    auto* form = new QFormLayout;
    form->addRow(ResourceText(IDS_PROPERTIES_NAME, "Name:"), valueLabel(info.fileName(), QStringLiteral("name"), this));
    const QString type = info.isDir() ? ResourceText(IDS_PROPERTIES_FOLDER, "Folder")
                                      : QMimeDatabase().mimeTypeForFile(info).comment();
    form->addRow(ResourceText(IDS_PROPERTIES_TYPE, "Type:"), valueLabel(type, QStringLiteral("type"), this));
    // The folder shortened in the middle, whole in its tool tip.
    const QString folder = info.absolutePath();
    QLabel* location = valueLabel(QString(), QStringLiteral("location"), this);
    location->setText(QFontMetrics(location->font()).elidedText(folder, Qt::ElideMiddle, 360));
    location->setToolTip(folder);
    // The label's text may be shortened, so the whole folder is kept as a property for Value to
    // return.
    location->setProperty("path", folder);
    form->addRow(ResourceText(IDS_PROPERTIES_LOCATION, "Location:"), location);
    // Folders get no size row. For a file of 2048 bytes an English locale shows "2.00 KiB (2,048
    // bytes)".
    if (info.isFile()) {
        const QLocale locale;
        const QString size = ResourceText(IDS_PROPERTIES_SIZE_BYTES, "%1 (%2 bytes)")
                                 .arg(locale.formattedDataSize(info.size()), locale.toString(info.size()));
        form->addRow(ResourceText(IDS_PROPERTIES_SIZE, "Size:"), valueLabel(size, QStringLiteral("size"), this));
    }
    // The birth time is invalid where the file system does not record one, and the row is then
    // left out.
    const QDateTime created = info.birthTime();
    if (created.isValid())
        form->addRow(ResourceText(IDS_PROPERTIES_CREATED, "Created:"),
                     valueLabel(dateText(created), QStringLiteral("created"), this));
    form->addRow(ResourceText(IDS_PROPERTIES_MODIFIED, "Modified:"),
                 valueLabel(dateText(info.lastModified()), QStringLiteral("modified"), this));
    form->addRow(ResourceText(IDS_PROPERTIES_ACCESSED, "Accessed:"),
                 valueLabel(dateText(info.lastRead()), QStringLiteral("accessed"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addStretch(1);
    outer->addWidget(buttons);
}

// The "path" property, which only the location label has, goes before the label's text, so the
// caller gets the full folder and not the shortened one.
QString CFilePropertiesDlg::Value(const QString& row) const
{
    const QLabel* label = findChild<QLabel*>(row);
    if (!label)
        return {};
    const QVariant path = label->property("path");
    return path.isValid() ? path.toString() : label->text();
}

namespace qrv::library {

bool ShowPropertiesByFileManager(const QString& path)
{
    // Without a session bus there is nobody to ask, and the caller falls back to the dialog.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a file manager that is running or can be started answers.
    if (!bus.interface()->isServiceRegistered(service).value() &&
        !bus.interface()->activatableServiceNames().value().contains(service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItemProperties"));
    // The method takes a list of URIs and a startup id, which is left empty. fromLocalFile makes a
    // file URL from the path.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for up to 5000 ms. An error or a timeout comes back as another
    // message type and counts as no answer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ShowFileProperties(const QString& path, QWidget* parent)
{
    if (path.isEmpty() || ShowPropertiesByFileManager(path))
        return;
    // The dialog is modal and lives on the stack, so this returns only after it is closed.
    CFilePropertiesDlg dialog(path, parent);
    dialog.exec();
}

}  // namespace qrv::library
