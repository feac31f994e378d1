// "Properties..." of the library trees on a session bus of the test's own:
// a file manager that owns org.freedesktop.FileManager1 is asked to show the
// item; without one the program's own window shows name, type, size, dates
// and location.
#include "library/fileproperties.h"
#include "library/filetree.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QUrl>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A file manager's one method the program uses.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString&) { shown += uris; }
};

// A session bus of its own for the whole test program, stopped at the end.
class PrivateBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        s_bus = new QProcess;
        s_bus->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!s_bus->waitForStarted(5000))
            return;
        QByteArray line;
        for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
            s_bus->waitForReadyRead(100);
            line += s_bus->readAllStandardOutput();
        }
        address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
        if (!address.isEmpty())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        if (s_bus) {
            s_bus->kill();
            s_bus->waitForFinished(3000);
            delete s_bus;
            s_bus = nullptr;
        }
    }
    static inline QString address;

private:
    static inline QProcess* s_bus = nullptr;
};

const auto* const bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PrivateBus::address.isEmpty())
            GTEST_SKIP() << "dbus-daemon (package dbus) is needed for a session bus of the test's own";
        QDir().mkpath(root());
        std::ofstream(file().toStdString()) << std::string(2048, 'x');
        tree.SetRootFolder(root());
    }
    QString root() const { return QString::fromStdString((dir.path() / "Probes").string()); }
    QString file() const { return root() + "/Panel.ply"; }
    TempDir dir;
    CTreeFileCtrl tree{nullptr};
};

// The Properties item of the tree's context menu, run on the selected item;
// `onDialog` gets the window that is modal while the command runs (null:
// none) and closes it.
bool runPropertiesCommand(CTreeFileCtrl& tree, std::function<void(QWidget*)> onDialog)
{
    bool offered = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* properties = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == CTreeFileCtrl::ID_PROPERTIES && a->isEnabled())
                properties = a;
        menu->close();
        if (!properties)
            return;
        offered = true;
        QTimer::singleShot(0, [onDialog] { onDialog(QApplication::activeModalWidget()); });
        properties->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QApplication::sendEvent(&tree, &event);
    return offered;
}

}  // namespace

TEST_F(Properties, WithoutAFileManagerOurOwnWindowShowsTheFile)
{
    QTreeWidgetItem* item = tree.SelectPath(file(), false);
    ASSERT_NE(item, nullptr);
    QString name, type, size, location, modified;
    bool shown = false;
    const bool offered = runPropertiesCommand(tree, [&](QWidget* modal) {
        auto* dialog = qobject_cast<CFilePropertiesDlg*>(modal);
        if (!dialog) {
            if (modal)
                modal->close();
            return;
        }
        shown = true;
        name = dialog->Value("name");
        type = dialog->Value("type");
        size = dialog->Value("size");
        location = dialog->Value("location");
        modified = dialog->Value("modified");
        if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
            dialog->grab().save(QString::fromUtf8(grabs) + "/file_properties.png");
        dialog->reject();
    });
    ASSERT_TRUE(offered) << "no Properties... in the menu";
    ASSERT_TRUE(shown) << "no properties window";
    EXPECT_EQ(name, "Panel.ply");
    EXPECT_FALSE(type.isEmpty());
    EXPECT_TRUE(size.contains("2,048") || size.contains("2048")) << size.toStdString();
    EXPECT_EQ(location, root());
    EXPECT_FALSE(modified.isEmpty());

    // A folder has a type of its own and no size.
    CFilePropertiesDlg folder(root());
    EXPECT_EQ(folder.Value("type"), "Folder");
    EXPECT_EQ(folder.Value("size"), "");
}

TEST_F(Properties, AFileManagerOnTheBusShowsThemInstead)
{
    QDBusConnection other = QDBusConnection::connectToBus(PrivateBus::address, QStringLiteral("filemanager"));
    ASSERT_TRUE(other.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(other.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                     QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(other.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QTreeWidgetItem* item = tree.SelectPath(file(), false);
    ASSERT_NE(item, nullptr);
    bool ownWindow = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            ownWindow = true;
            QApplication::activeModalWidget()->close();
        }
    });
    // The fake answers from this thread's event loop: the call is made from
    // another one, as a file manager in its own process would be.
    std::atomic<bool> asked = false;
    std::thread caller([&] { asked = qrv::library::ShowPropertiesByFileManager(file()); });
    while (!asked && caller.joinable()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!manager.shown.isEmpty())
            break;
    }
    caller.join();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ownWindow);
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file()).toString()});
    other.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("filemanager"));
}

#include "test_properties.moc"
