// bench_bare_window: a bare main window (a menu bar with one menu, a tool
// bar with one button) shown, ended once it has been painted; status 0 when
// it was. The floor of a program's start-up to its first painted window.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace {

class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QMainWindow*>(watched))
            painted = true;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PaintSeen seen;
    app.installEventFilter(&seen);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
    window.addToolBar(QStringLiteral("Standard"))->addAction(QStringLiteral("Open"));
    window.resize(1100, 760);
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!seen.painted) {
        if (timer.elapsed() > 30000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    QCoreApplication::processEvents();
    return 0;
}
