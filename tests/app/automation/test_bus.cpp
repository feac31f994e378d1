// The running program driven over the session bus (the test runs under a
// private bus of its own): the application object, logger objects of two
// clients on the second-generation emulator, Download Express, a second
// start of the program, a program started by the bus, -RegServer.
#include "app/automation/applicationobject.h"
#include "app/automation/dbusserver.h"
#include "app/automation/expressdownload.h"
#include "app/automation/pyroxlogger.h"
#include "app/automation/servicefile.h"
#include "app/loggerhost.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "data/srcdoc.h"
#include "logger/loggerthread.h"
#include "platform/com/classregistry.h"
#include "tests/app/apptest.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "ui/controls/resultslistctrl.h"
#include "views/graphview/graphview.h"
#include "views/pages/resultspage.h"
#include "views/results/resultstable.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <csignal>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qrv;
using namespace qrv::automation;
namespace fs = std::filesystem;

// Lets the event loop run until `done` or the time is up.
bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    // The condition is asked before the clock, so one that already holds succeeds even with a
    // limit of zero. A wait that fails can overrun its limit by about one 10 ms step.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A client of its own on the session bus (its own unique name).
class Client {
public:
    // An empty address means the session bus. Qt keeps connections by name, so clients alive at
    // the same time need different names. Each then has a unique bus name apart from the shared
    // sessionBus() connection, which lets the program tell one client from another.
    explicit Client(const QString& name, const QString& address = {})
        : m_name(name),
          m_bus(address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                  : QDBusConnection::connectToBus(address, name))
    {
    }
    ~Client() { Leave(); }
    // Plays a client that goes away without any closing call. The destructor runs it too, and
    // m_left turns a second run into a no-op.
    void Leave()
    {
        if (!m_left) {
            // The connection closes with its last reference.
            m_bus = QDBusConnection(QStringLiteral("left"));
            QDBusConnection::disconnectFromBus(m_name);
        }
        m_left = true;
    }
    bool Connected() const { return m_bus.isConnected(); }
    QString UniqueName() const { return m_bus.baseService(); }
    QDBusConnection& Bus() { return m_bus; }

    // A call answered while the event loop runs (the program answers in it).
    QDBusMessage Call(const QString& path, const char* interface, const char* method, const QVariantList& args = {},
                      int timeout = 120000)
    {
        // The call is asynchronous because in many tests the program lives in this very thread: a
        // blocking call would stop the event loop that has to produce the answer. The wait lasts
        // one second longer than the call's own timeout, so that a silent program shows up as a
        // timeout error from the bus and not as an unfinished call.
        QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, path, interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = m_bus.asyncCall(call, timeout);
        WaitUntil([&] { return pending.isFinished(); }, timeout + 1000);
        return pending.reply();
    }
    QDBusMessage App(const char* method, const QVariantList& args = {})
    {
        return Call(kApplicationPath, kApplicationInterface, method, args);
    }
    QDBusMessage Logger(const QString& path, const char* method, const QVariantList& args = {})
    {
        return Call(path, kLoggerInterface, method, args);
    }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_left = false;
};

// A reply without arguments gives an invalid QVariant, which converts to false, 0 or an empty
// list. Tests that must tell this from a real answer check the reply's type first.
QVariant First(const QDBusMessage& reply) { return reply.arguments().value(0); }

// The word expected in a profile for an emulator sample. 205 gives (205 + 3000) * 100 = 320500 and
// -12 gives 298800, each with 0x01000000 set on top. The offset keeps samples down to -3000 from
// going negative and spilling into the upper bits.
ReadingWord TempWord(int tenths) { return ReadingWord(0x01000000u | uint32_t((tenths + 3000) * 100)); }

std::vector<int32_t> Readings(CProfileDocument& doc, int probe)
{
    // PeekProbeReadings reports how many words lie behind its pointer. The smaller of that and the
    // sample count is copied, so the copy neither runs past the block nor takes in words beyond
    // the recorded samples. No words give an empty vector.
    size_t words = 0;
    const ReadingWord* r = doc.PeekProbeReadings(probe, words);
    return std::vector<int32_t>(r, r + std::min<size_t>(words, size_t(doc.GetSampleCount())));
}

// Runs the program inside the test process while clients reach it over the bus through connections
// of their own. Start is left to the individual test, since some need settings in place first and
// others run the program as a separate process. Tests that use the logger call StartLogger before
// Start, so the port setting exists when the program comes up.
class AutomationBusTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        // The base class comes first: it points the settings at the test's fresh folder, and the
        // values written below have to land there.
        AppFixture::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
        runs = m_dir.path() / "runs";
        fs::create_directories(runs);
        qrv::WriteSettingString("Logger", "folder", runs.string() + "/");
        qrv::WriteSettingInt("Logger", "ComPort", 6);
        qrv::WriteSettingInt("OverView", "Level", 2);
        // The link's owner is a single object for the whole process and outlives m_app. It is
        // freed here and again in TearDown, so a test that stopped halfway cannot leave the logger
        // busy for the next one.
        CLinkOwner::Instance().Release();
    }
    void TearDown() override
    {
        // The program exits before the process-wide state is reset, so its shutdown still runs
        // with the class folder and link owner that the test used.
        AppFixture::TearDown();
        com::useClassFolder({});
        CLinkOwner::Instance().Release();
    }

    // The second-generation emulator with two runs on COM7.
    void StartLogger()
    {
        // Serial number and batch ids return in the names of the downloaded files: 321 with
        // batches 5 and 6 gives 321-5.qrv and 321-6.qrv. Changing them here means changing the
        // paths the tests expect.
        model = emu::MakePyrox2(5, 7);
        emu::SetSerialNumber(model, 321);
        emu::BatchSpec first;
        first.batchId = 5;
        first.probeMask = 0x0005;
        first.sampleTime = 2;
        first.day = 3, first.month = 4, first.year = 2024, first.hour = 9, first.minute = 15;
        // Samples are interleaved by reading. Mask 0x0005 has bits 0 and 2 set, so each reading
        // adds one value for probe 0 and one for probe 2, which makes 60 values for 30 readings.
        // The second run's mask 0x0001 needs one value per reading.
        for (int r = 0; r < 30; ++r)
            first.samples.insert(first.samples.end(), {int16_t(205 + r), int16_t(-12 - r)});
        emu::AddBatch(model, first);
        emu::BatchSpec second;
        second.slot = 1;
        second.batchId = 6;
        second.probeMask = 0x0001;
        second.sampleTime = 2;
        second.day = 4, second.month = 4, second.year = 2024, second.hour = 10;
        for (int r = 0; r < 12; ++r)
            second.samples.push_back(int16_t(1800 + r));
        emu::AddBatch(model, second);
        emulator = std::make_unique<emu::Pyrox2Emulator>(model);
        ASSERT_TRUE(emulator->Start());
        // Leads the port name COM7 to the emulator's path. It goes with the ComPort value 6
        // written in SetUp, so the two are changed together.
        qrv::WriteSettingString("SerialPorts", "COM7", emulator->Path());
    }

    // The two runs as the emulator holds them, read back from the files.
    void ExpectEmulatorRuns(const fs::path& a, const fs::path& b)
    {
        // Rebuilds the expected words from the same formulas StartLogger feeds the emulator: 205 +
        // r and -12 - r for probes 0 and 2, then 1800 + r for the second run. A change to the
        // samples there has to be repeated here. Reading the files with a separate document checks
        // what reached the disk, not what the program holds in memory.
        CProfileDocument first;
        ASSERT_TRUE(first.Open(a.string(), 6)) << a;
        EXPECT_EQ(first.GetSampleCount(), 30);
        std::vector<int32_t> p0, p2;
        for (int r = 0; r < 30; ++r) {
            p0.push_back(int32_t(TempWord(205 + r)));
            p2.push_back(int32_t(TempWord(-12 - r)));
        }
        EXPECT_EQ(Readings(first, 0), p0);
        EXPECT_EQ(Readings(first, 2), p2);
        CProfileDocument second;
        ASSERT_TRUE(second.Open(b.string(), 6)) << b;
        std::vector<int32_t> q0;
        for (int r = 0; r < 12; ++r)
            q0.push_back(int32_t(TempWord(1800 + r)));
        EXPECT_EQ(Readings(second, 0), q0);
    }

    // Puts the question to the logger thread instead of touching the link from the test's thread.
    // get() blocks until that thread has answered, so the result also reflects work queued there
    // earlier.
    bool LinkOpen()
    {
        return CAppLoggerHost::Of(*m_app)
            .LoggerThread()
            .Call([](logger::CDataloggerComLink& link) { return link.IsOpen(); })
            .get();
    }

    // The download folder handed to the program in the Logger settings; relative download
    // directories are resolved beneath it.
    fs::path runs;
    emu::Pyrox2Model model;
    // As a member it is destroyed only after TearDown has ended the program, so the port does not
    // vanish while the program may still be using it.
    std::unique_ptr<emu::Pyrox2Emulator> emulator;
};

}  // namespace

namespace {

// Checks the bus answers against the widgets and functions of the same running program, which is
// possible because both live in this process. Later steps build on earlier ones: the opened copy
// is the source of the results, the pictures and the PDF.
TEST_F(AutomationBusTest, AClientOpensAProfileReadsItsResultsAndSavesItsGraph)
{
    ASSERT_TRUE(Start());
    Client client("results");
    ASSERT_TRUE(client.Connected());
    AnswerMessageBoxes();

    // gdbus, as a script would call it.
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", kServiceName, "--object-path", kApplicationPath, "--method",
                          QString(kApplicationInterface) + ".strGetSoftwareVersion"});
    // Waits with the event loop running, not with waitForFinished: gdbus ends only after the
    // program in this thread has answered it.
    ASSERT_TRUE(WaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    EXPECT_NE(gdbus.readAllStandardOutput().indexOf("4.0.94.0"), -1);

    EXPECT_EQ(First(client.App("bOpenDocument", {QString(m_dir.path().c_str()) + "/none.xyz"})).toBool(), false);
    // Works on a copy, as printing further down puts run.pdf beside the opened profile and the
    // example library has to stay as it is.
    const fs::path run = m_dir.path() / "run.qrv";
    fs::copy_file(apptest::ExampleProfile(), run);
    ASSERT_TRUE(First(client.App("bOpenDocument", {QString::fromStdString(run.string())})).toBool());
    ASSERT_EQ(m_app->GetDocument()->GetPathName(), run.string());
    // The reply may arrive before the window has finished changing over, so the test waits for
    // mode 7, the one the frame shows for an open profile, and then gives pending events a little
    // longer.
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    QTest::qWait(100);

    // The results as the profile's results table on screen shows them.
    const QDBusMessage results = client.App("varProfileResults", {0});
    ASSERT_EQ(results.type(), QDBusMessage::ReplyMessage) << results.errorMessage().toStdString();
    const auto rows = qdbus_cast<QList<QStringList>>(First(results));
    CProfileDocument* profile = m_app->GetDocument()->GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    // Two rows come on top of one per probe, so the example's 12 probes make 14 rows.
    ASSERT_EQ(rows.size(), profile->GetProbeCount() + 2);
    auto* page = Frame()->findChild<CProfileResultsPage*>();
    ASSERT_NE(page, nullptr);
    CResultsListCtrl* list = page->GetList();
    ASSERT_GT(list->rowCount(), 0);
    ASSERT_EQ(rows[0].size(), list->columnCount());
    // Rows are paired by the name in column 0 and not by position, so the two tables need not have
    // the same order or the same extra rows. Without the counter, a run in which no name matched
    // would compare nothing and still pass.
    int compared = 0;
    for (int r = 0; r < list->rowCount(); ++r) {
        const QString name = QString::fromStdString(list->GetCellText(r, 0));
        for (const QStringList& row : rows)
            if (row.value(0) == name) {
                for (int c = 1; c < list->columnCount(); ++c, ++compared)
                    EXPECT_EQ(row[c].toStdString(), AutomationCellText(list->GetCellText(r, c)))
                        << "probe " << name.toStdString() << ", column " << c;
            }
    }
    EXPECT_GT(compared, 0);
    // No colour marker reaches the client.
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            EXPECT_FALSE(cell.startsWith('@')) << cell.toStdString();

    // The run information, label and value.
    const QDBusMessage info = client.App("arrGetProfileSupportingInformation");
    ASSERT_EQ(info.type(), QDBusMessage::ReplyMessage) << info.errorMessage().toStdString();
    const auto pairs = qdbus_cast<QList<CInfoPair>>(First(info));
    std::vector<std::string> labels, values;
    // The same function that gathers the run information for the views supplies the expected
    // pairs. The check for more than three of them keeps two nearly empty lists from passing as
    // equal.
    const int n = qrv::views::GetRunInformation(profile, labels, values);
    ASSERT_EQ(pairs.size(), n);
    ASSERT_GT(n, 3);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(pairs[k].label.toStdString(), labels[size_t(k)]);
        EXPECT_EQ(pairs[k].value.toStdString(), values[size_t(k)]);
    }

    // The graph as SVG and as PNG.
    const QString svg = QString::fromStdString((m_dir.path() / "graph.svg").string());
    const QDBusMessage saved = client.App("SaveGraphAsImage", {0, 0, svg});
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    // A valid SVG may still be blank, so an element that can hold a curve is looked for as well.
    // Either kind will do, since the way a curve is written is up to the painter.
    EXPECT_TRUE(svgText.contains("<path") || svgText.contains("<polyline"));
    const QDBusMessage unwritable =
        client.App("SaveGraphAsImage", {0, 0, QString::fromStdString((m_dir.path() / "no/such/g.svg").string())});
    EXPECT_EQ(unwritable.errorName().toStdString(), kErrorWriteFailed);

    const QDBusMessage png = client.App("hGetGraphImage", {-1, 400, 300});
    ASSERT_EQ(png.type(), QDBusMessage::ReplyMessage) << png.errorMessage().toStdString();
    const QByteArray bytes = First(png).toByteArray();
    ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(bytes, "PNG");
    ASSERT_EQ(image.size(), QSize(400, 300));
    // Looks at every third pixel in both directions, 134 * 100 = 13400 in all. White, black and
    // grey have equal red and blue, so a difference between the two marks a coloured curve, not
    // background, axes or text.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            coloured += qRed(image.pixel(x, y)) != qBlue(image.pixel(x, y));
    EXPECT_GT(coloured, 0) << "the probes' curves are drawn";
    // Kept for a look at what a client gets.
    const fs::path output = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "automation";
    fs::create_directories(output);
    image.save(QString::fromStdString((output / "graph.png").string()));
    fs::copy_file(svg.toStdString(), output / "graph.svg", fs::copy_options::overwrite_existing);
    QImage drawn(renderer.defaultSize(), QImage::Format_RGB32);
    // A new QImage has undefined contents, and the SVG need not paint its whole background.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    drawn.save(QString::fromStdString((output / "graph-svg.png").string()));
    Grab("automation-window");
    // A picture no memory holds is not drawn.
    EXPECT_TRUE(First(client.App("hGetGraphImage", {0, 100000, 100000})).toByteArray().isEmpty());

    // Graph types are clamped to the four kinds.
    auto* view = Frame()->findChild<CViewGraphContainer*>();
    ASSERT_NE(view, nullptr);
    // Type 2 is set before -1 so that the clamp has something to change. If the view already stood
    // at 0, a call that was ignored would look just like one clamped to 0.
    client.App("SetGraphType", {2});
    EXPECT_EQ(view->GetGraphType(), 2);
    client.App("SetGraphType", {-1});
    EXPECT_EQ(view->GetGraphType(), 0);

    const QDBusMessage unsupported = client.App("function1", {3});
    EXPECT_EQ(unsupported.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unsupported.errorName().toStdString(), kErrorNotSupported);
    EXPECT_FALSE(unsupported.errorMessage().isEmpty());

    // Printed to the program's printer: without one, a PDF beside the profile.
    EXPECT_EQ(client.App("PrintCurrentDocument", {0}).type(), QDBusMessage::ReplyMessage);
    // The reply only says that printing was accepted; the PDF is waited for because it may appear
    // later.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_dir.path() / "run.pdf"); }, 30000));

    // In a library mode there is no graph view: empty answers, no failure.
    Frame()->ExecuteCommand(32832);  // templates
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 6; }));
    const QDBusMessage none = client.App("varProfileResults", {0});
    ASSERT_EQ(none.type(), QDBusMessage::ReplyMessage) << none.errorMessage().toStdString();
    EXPECT_TRUE(qdbus_cast<QList<QStringList>>(First(none)).isEmpty());
    const QDBusMessage noInfo = client.App("arrGetProfileSupportingInformation");
    ASSERT_EQ(noInfo.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(qdbus_cast<QList<CInfoPair>>(First(noInfo)).isEmpty());
}

// A custom field enabled in the options reaches a client with the run's
// other facts.
TEST_F(AutomationBusTest, RunInformationOverTheBusHoldsTheCustomFields)
{
    // The field is defined before the program starts. The prefix 1 in the setting names goes with
    // detail text 1, which is written into the profile below.
    qrv::WriteSettingString("Custom Field", "1Field Name", "Line");
    qrv::WriteSettingInt("Custom Field", "1Enabled", 1);
    const fs::path run = m_dir.path() / "fields.qrv";
    {
        // The inner block closes this document before the program opens the file it saved.
        CSrcDoc doc;
        ASSERT_TRUE(doc.OpenDocumentOfType(apptest::ExampleProfile(), 6));
        ASSERT_TRUE(doc.GetProfileDocument()->SetDetailText(1, "Paint line 3"));
        ASSERT_TRUE(doc.SaveToFile(run.string()));
    }
    ASSERT_TRUE(Start());
    Client client("fields");
    ASSERT_TRUE(client.Connected());
    AnswerMessageBoxes();
    ASSERT_TRUE(First(client.App("bOpenDocument", {QString::fromStdString(run.string())})).toBool());
    const QDBusMessage info = client.App("arrGetProfileSupportingInformation");
    ASSERT_EQ(info.type(), QDBusMessage::ReplyMessage) << info.errorMessage().toStdString();
    const auto pairs = qdbus_cast<QList<CInfoPair>>(First(info));
    // Searches all pairs, so the position of the custom field does not matter. The label carries a
    // colon that the name in the settings lacks: "Line" arrives as "Line:".
    bool found = false;
    for (const CInfoPair& pair : pairs)
        found = found || (pair.label == "Line:" && pair.value == "Paint line 3");
    EXPECT_TRUE(found);
}

// Graph pictures over the bus leave the document as it was, so the opens
// that follow go through without a question (each open answered false after
// a picture: the unedited profile counted as changed). A relative path for a
// picture file is refused: it would land in the program's working folder.
TEST_F(AutomationBusTest, GraphPicturesLeaveTheDocumentAsItWasAndLaterOpensWork)
{
    // As the bus starts the program: its window hidden.
    ASSERT_TRUE(Start({"-Automation"}));
    Client client("pictures");
    ASSERT_TRUE(client.Connected());
    AnswerMessageBoxes();
    const fs::path a = m_dir.path() / "a.qrv", b = m_dir.path() / "b.qrv";
    fs::copy_file(apptest::ExampleProfile(), a);
    fs::copy_file(apptest::ExampleProfile(), b);
    ASSERT_TRUE(First(client.App("bOpenDocument", {QString::fromStdString(a.string())})).toBool());
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    QTest::qWait(100);
    const QString svg = QString::fromStdString((m_dir.path() / "graph.svg").string());
    const struct {
        const char* method;
        QVariantList args;
    } pictures[] = {
        {"hGetGraphImage", {0, 400, 300}},
        {"SaveGraphAsImage", {0, 0, svg}},
        {"hGetGraphImage", {2, 300, 200}},
        {"SaveGraphAsImage", {3, 0, svg}},
    };
    // Alternates between two files so that each open really replaces the document: the test starts
    // on a, then goes to b, a, b and a again. Reopening the current path could succeed without
    // showing that the switch works.
    bool toB = true;
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.method + (" " + picture.args.value(0).toString().toStdString()));
        const QDBusMessage reply = client.App(picture.method, picture.args);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // A document that counts as changed would bring up a question at the next open. The
        // message box timer would dismiss it and the open would answer false, so this check points
        // at the cause before the effect.
        EXPECT_FALSE(m_app->GetDocument()->IsModified());
        const fs::path next = toB ? b : a;
        toB = !toB;
        EXPECT_TRUE(First(client.App("bOpenDocument", {QString::fromStdString(next.string())})).toBool());
        EXPECT_EQ(m_app->GetDocument()->GetPathName(), next.string());
        ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
        QTest::qWait(50);
    }
    // The streamed text is evaluated only when the check fails, which is when the list has a first
    // element.
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();

    // The program runs in this process, so its working folder is the test's own, and that is where
    // a relative path would end up.
    const fs::path workingFolder = fs::current_path();
    for (const char* relative : {"graph-relative.svg", "./graph-relative.svg", "sub/graph-relative.svg"}) {
        SCOPED_TRACE(relative);
        const QDBusMessage refused = client.App("SaveGraphAsImage", {0, 0, QString(relative)});
        EXPECT_EQ(refused.errorName().toStdString(), kErrorBadPath);
        EXPECT_FALSE(refused.errorMessage().isEmpty());
        EXPECT_FALSE(fs::exists(workingFolder / relative));
    }
}

TEST_F(AutomationBusTest, TwoClientsOnTheSecondGenerationLogger)
{
    StartLogger();
    ASSERT_TRUE(Start());
    Client first("first"), second("second");
    // The program hands out logger objects by object path. The two clients must get different
    // ones, because ownership of the link is judged per client.
    const QString mine = qvariant_cast<QDBusObjectPath>(First(first.App("PyroxLogger"))).path();
    const QString theirs = qvariant_cast<QDBusObjectPath>(First(second.App("PyroxLogger"))).path();
    ASSERT_TRUE(mine.startsWith(kLoggerPathPrefix));
    ASSERT_NE(mine, theirs);

    // Not open yet.
    EXPECT_EQ(first.Logger(mine, "lGetLoggerSerialNumber").errorName().toStdString(), kErrorNotOpen);
    // bOpen answers with two values, a success flag and a text that is empty on success. Being
    // refused is therefore an ordinary reply carrying false and the reason, while bClose and
    // varDownloadData answer a client that does not own the link with a bus error.
    const QDBusMessage opened = first.Logger(mine, "bOpen");
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    ASSERT_TRUE(opened.arguments().value(0).toBool()) << opened.arguments().value(1).toString().toStdString();
    EXPECT_EQ(opened.arguments().value(1).toString(), QString());

    // The second client is refused while the first owns the link.
    const QDBusMessage refused = second.Logger(theirs, "bOpen");
    EXPECT_FALSE(refused.arguments().value(0).toBool());
    EXPECT_EQ(refused.arguments().value(1).toString().toStdString(), LoggerBusyText());
    EXPECT_EQ(second.Logger(theirs, "bClose").errorName().toStdString(), kErrorBusy);
    EXPECT_EQ(second.Logger(theirs, "varDownloadData", {"", "", true, ""}).errorName().toStdString(), kErrorBusy);
    // Nor may it use the first client's object.
    EXPECT_EQ(second.Logger(mine, "bClose").type(), QDBusMessage::ErrorMessage);
    // The refused close calls must not have touched the link that the first client holds.
    EXPECT_TRUE(LinkOpen());
    // The user's own download is told the same.
    AnswerMessageBoxes();
    Frame()->ExecuteCommand(ID_DOWNLOAD_ALL);
    // The command shows its message box in a nested event loop, where the timer dismisses it. By
    // the time ExecuteCommand returns the text has been recorded, so no wait is needed.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], LoggerBusyText());

    // The owner's session has survived the refusals: the serial number is still the one set in
    // StartLogger.
    EXPECT_EQ(First(first.Logger(mine, "lGetLoggerSerialNumber")).toInt(), 321);

    // Hostile arguments write nothing outside the download folder.
    for (const char* directory : {"../x", "/etc", "a/../../x"}) {
        const QDBusMessage bad = first.Logger(mine, "varDownloadData", {"Ann", directory, true, ""});
        EXPECT_EQ(bad.errorName().toStdString(), kErrorBadPath) << directory;
    }
    EXPECT_EQ(first.Logger(mine, "varDownloadData", {"Ann", "", true, "x/y.tem"}).errorName().toStdString(),
              kErrorBadPath);
    // Seen from the runs folder, both "../x" and "a/../../x" lead to x directly in the test's
    // folder, so this one path shows whether either of them got through.
    EXPECT_FALSE(fs::exists(m_dir.path() / "x"));

    // Every batch, into a folder named without a trailing separator.
    const QDBusMessage downloaded = first.Logger(mine, "varDownloadData", {"Ann", "line 3", true, ""});
    ASSERT_EQ(downloaded.type(), QDBusMessage::ReplyMessage) << downloaded.errorMessage().toStdString();
    const QStringList paths = First(downloaded).toStringList();
    // The name is made of serial number and batch id. The paths come back in batch order, and the
    // list comparison insists on that order.
    const fs::path a = runs / "line 3" / "321-5.qrv", b = runs / "line 3" / "321-6.qrv";
    ASSERT_EQ(paths, QStringList({QString::fromStdString(a.string()), QString::fromStdString(b.string())}));
    ExpectEmulatorRuns(a, b);
    // Without overwriting, nothing is fetched again.
    EXPECT_TRUE(First(first.Logger(mine, "varDownloadData", {"Ann", "line 3", false, ""})).toStringList().isEmpty());

    // The owner leaves without closing: the link closes and is free.
    first.Leave();
    // News of the departure travels over the bus and is handled in the event loop, so closing
    // takes a moment. Ownership is then read without another wait: once the link is seen closed,
    // it has to be free as well.
    ASSERT_TRUE(WaitFor([&] { return !LinkOpen(); }, 10000));
    EXPECT_FALSE(CLinkOwner::Instance().IsOwned());
    // Uses the object the second client was given at the start, which shows that its earlier
    // refusal did not spoil it.
    ASSERT_TRUE(second.Logger(theirs, "bOpen").arguments().value(0).toBool());
    EXPECT_TRUE(First(second.Logger(theirs, "bClose")).toBool());
    EXPECT_FALSE(LinkOpen());
}

TEST_F(AutomationBusTest, DownloadExpressPrintsEveryFileItWrites)
{
    StartLogger();
    qrv::WriteSettingString("ExpressDownload", "RelativeDir", "express");
    qrv::WriteSettingString("ExpressDownload", "OperatorName", "Night shift");
    qrv::WriteSettingInt("ExpressDownload", "Overwrite", 1);  // keep files already there
    // Printed by print starts of the program: without a printer each report
    // becomes a PDF file beside its profile.
    std::vector<std::string> printed;
    // Replaces the program's print hook with one that notes the path and still prints. The note
    // gives the order and number of requests, and the real print starts produce the PDFs checked
    // below.
    ExpressPrintRequest() = [&](const std::string& path) {
        printed.push_back(path);
        PrintThroughProgram(path, QRV_BIN_DIR "/curaval");
    };
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame()->QueryCommand(ID_DOWNLOAD_EXPRESS).enabled);
    AnswerMessageBoxes();
    Frame()->ExecuteCommand(ID_DOWNLOAD_EXPRESS);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    const fs::path a = runs / "express" / "321-5.qrv", b = runs / "express" / "321-6.qrv";
    // The command returns only after the download, so the requests can be compared at once, in
    // batch order.
    EXPECT_EQ(printed, (std::vector<std::string>{a.string(), b.string()}));
    ExpectEmulatorRuns(a, b);
    for (const fs::path& profile : {a, b}) {
        const fs::path pdf = fs::path(profile).replace_extension(".pdf");
        // Separate processes write the PDFs, hence the long limit. A file exists as soon as it is
        // created, so a size above zero is asked for too.
        EXPECT_TRUE(WaitFor([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 60000)) << pdf;
    }
    // From here on requests are only noted, so the remaining commands start no further processes.
    ExpressPrintRequest() = [&](const std::string& path) { printed.push_back(path); };
    CProfileDocument back;
    // Reads the operator name back from the written file, to show that the Download Express
    // setting ends up in the profile.
    ASSERT_TRUE(back.Open(a.string(), 6));
    std::string text;
    back.GetInfoText(ZLM_OPERATOR_NAME, text);
    EXPECT_EQ(text, "Night shift");
    EXPECT_FALSE(LinkOpen());
    EXPECT_FALSE(CLinkOwner::Instance().IsOwned());

    // A download that writes no file prints nothing.
    printed.clear();
    // With Overwrite at 1 the files from the first pass are kept, so nothing is written this time
    // and nothing may be printed.
    Frame()->ExecuteCommand(ID_DOWNLOAD_EXPRESS);
    EXPECT_TRUE(printed.empty());

    // While a client owns the link the command says the logger is busy.
    Client client("owner");
    const QString path = qvariant_cast<QDBusObjectPath>(First(client.App("PyroxLogger"))).path();
    ASSERT_TRUE(client.Logger(path, "bOpen").arguments().value(0).toBool());
    // With Overwrite at 0 the download would write both files again. An empty print list can then
    // only come from the busy link, not from files being kept.
    qrv::WriteSettingInt("ExpressDownload", "Overwrite", 0);
    Frame()->ExecuteCommand(ID_DOWNLOAD_EXPRESS);
    EXPECT_TRUE(printed.empty());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], LoggerBusyText());
    // Puts back a hook that prints through the program. The one it replaces refers to the local
    // list printed, which ends with this test.
    ExpressPrintRequest() = [](const std::string& path) { PrintThroughProgram(path); };
}

// The second process finds the first on the shared test bus, passes its file over and ends with
// exit code 0. The document is checked without a further wait, so the hand-over must be complete
// by the time that process has ended.
TEST_F(AutomationBusTest, ASecondStartOpensItsFileInTheFirstProgramsWindow)
{
    ASSERT_TRUE(Start());
    Frame()->show();
    QProcess second;
    second.start(QString(QRV_BIN_DIR) + "/curaval", {QString::fromStdString(apptest::ExampleProfile())});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), apptest::ExampleProfile());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Frame()->GetMode(), 7);
}

// A second start hands over a file whose name is not UTF-8, which a bus
// text cannot carry, as its bytes, and the first program opens that file.
// The name is given relative to the second start's folder. The text form of
// the hand-off stays for other callers.
TEST_F(AutomationBusTest, ASecondStartHandsOverAFileNameThatIsNotUtf8)
{
    // The byte E9 would open a three-byte sequence in UTF-8, but a space follows it, so the name
    // cannot be decoded. The space also ends the hex escape in the source.
    const std::string latin1 = (m_dir.path() / "Caf\xE9 run.qrv").string();
    fs::copy_file(apptest::ExampleProfile(), latin1);
    ASSERT_TRUE(Start());
    Frame()->show();
    // Spawned by hand: the program's arguments are bytes, a QProcess's are text.
    std::string program = std::string(QRV_BIN_DIR) + "/curaval";
    std::string file = "Caf\xE9 run.qrv";
    char* argv[] = {program.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child alone, so the bare file name is meaningful there but not in
    // this process. The program's own path has to be absolute, as it is looked up after the
    // change.
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.path().c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = -1;
    // Polls with WNOHANG because the child waits for an answer from this process's event loop; a
    // blocking waitpid would leave both waiting for each other. On a timeout the child is killed
    // and then reaped, so no process is left behind.
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the second start did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), latin1);
    ASSERT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    // The probe count shows that the example's contents were loaded and not merely that the path
    // was recorded.
    EXPECT_EQ(m_app->GetDocument()->GetProfileDocument()->GetProbeCount(), 12);

    const std::string plain = (m_dir.path() / "plain run.qrv").string();
    fs::copy_file(apptest::ExampleProfile(), plain);
    Client client("text");
    const QDBusMessage reply =
        client.Call(QStringLiteral("/Instance"), kInstanceInterface, "Open", {QString::fromStdString(plain)});
    EXPECT_TRUE(First(reply).toBool()) << reply.errorMessage().toStdString();
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), plain);

    // A zero byte would cut the path short at another file: refused.
    const QByteArray cut = QByteArray::fromStdString(latin1 + std::string(1, '\0') + "x");
    const QDBusMessage refused = client.Call(QStringLiteral("/Instance"), kInstanceInterface, "OpenPath", {cut});
    EXPECT_EQ(refused.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(First(refused).toBool());
    EXPECT_EQ(m_app->GetDocument()->GetPathName(), plain);
}

// The program is never started by the test itself: the first call from a client makes the private
// bus launch it. Two connections are used, one acting as the client and one that only questions
// the bus, so the end of the program can be watched after its client has gone.
TEST_F(AutomationBusTest, AProgramTheBusStartedEndsWhenItsLastClientLeaves)
{
    // A bus of its own whose activation folder holds the program's file.
    const fs::path busDir = m_dir.path() / "bus";
    fs::create_directories(busDir);
    std::string error;
    ASSERT_TRUE(WriteServiceFile(busDir.string(), std::string(QRV_BIN_DIR) + "/curaval", error)) << error;
    const std::string address = "unix:path=" + (busDir / "socket").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it. The service folder named in it is the one WriteServiceFile fills
    // beneath busDir.
    std::ofstream(busDir / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>" << address << "</listen>"
        << "<servicedir>" << (busDir / "dbus-1" / "services").string() << "</servicedir>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    QProcess daemon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A program launched by the daemon takes over the daemon's environment, so the address set
    // here leads it to this bus instead of the one the test runs under.
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address));
    daemon.setProcessEnvironment(env);
    daemon.start("dbus-daemon", {"--nofork", "--config-file=" + QString::fromStdString((busDir / "bus.conf").string())});
    ASSERT_TRUE(daemon.waitForStarted());
    // The daemon creates the socket when it begins to listen; connecting earlier would fail.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(busDir / "socket"); }, 10000));

    pid_t pid = 0;
    {
        // Declared outside the inner block so that it outlives the client. It talks to the bus
        // alone and calls nothing on the program, so it does not count as a client that keeps it
        // running.
        Client watcher("watcher", QString::fromStdString(address));
        {
            Client client("activating", QString::fromStdString(address));
            ASSERT_TRUE(client.Connected());
            const QDBusMessage version = client.App("strGetSoftwareVersion");
            ASSERT_EQ(version.type(), QDBusMessage::ReplyMessage) << version.errorMessage().toStdString();
            EXPECT_TRUE(First(version).toString().endsWith("4.0.94.0"));
            // The process id has to be asked for while the name is still registered; afterwards
            // the bus no longer knows it.
            pid = pid_t(watcher.Bus().interface()->servicePid(kServiceName).value());
            ASSERT_GT(pid, 0);
            // It keeps running while its client is there.
            QTest::qWait(500);
            EXPECT_TRUE(watcher.Bus().interface()->isServiceRegistered(kServiceName).value());
        }
        EXPECT_TRUE(WaitFor([&] { return !watcher.Bus().interface()->isServiceRegistered(kServiceName).value(); },
                            20000))
            << "the program started by the bus still runs without clients";
    }
    // Signal 0 delivers nothing and only tests whether the process exists. The program is no child
    // of this process, so waitpid cannot be used. Losing the bus name comes first and the process
    // may need longer to end.
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid, 0) != 0; }, 10000));
    if (::kill(pid, 0) == 0)
        ::kill(pid, SIGKILL);
    daemon.terminate();
    daemon.waitForFinished();
}

TEST_F(AutomationBusTest, RegServerWritesTheBusActivationFileAndUnregServerRemovesIt)
{
    const fs::path data = m_dir.path() / "data";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The activation file goes to the user's data folder, so that folder is redirected to keep the
    // real one untouched.
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    program.setProcessEnvironment(env);
    const QString path = QString(QRV_BIN_DIR) + "/curaval";
    program.start(path, {"-RegServer"});
    // Plain blocking is enough here, as no program runs in this process that would have to answer.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const fs::path file = data / "dbus-1/services/Curaval.Application.service";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is expected to name the program by its canonical path, with symbolic links
    // resolved. A missing file reads as empty text and fails the comparison.
    EXPECT_EQ(text, ServiceFileText(std::filesystem::canonical(path.toStdString()).string()));
    program.start(path, {"-UnregServer"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace

namespace {

// The program as a client finds it when it starts it for automation on a
// machine without a display: every graph kind drawn over the bus, the 3-D
// graph included, and a quiet end once the client has gone.
TEST_F(AutomationBusTest, AProgramStartedForAutomationWithoutADisplayDrawsEveryGraphKind)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes any platform choice along with the displays, so the program has to cope by itself
    // even when the test run sets one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("QRV_CRASH_WATCH", "0");
    program.setProcessEnvironment(env);
    program.start(QString(QRV_BIN_DIR) + "/curaval", {"-Automation"});
    ASSERT_TRUE(program.waitForStarted());
    Client client("pictures");
    ASSERT_TRUE(client.Connected());
    // A started process is not yet reachable; calls make sense only once it has taken its name on
    // the bus.
    ASSERT_TRUE(WaitUntil([&] { return client.Bus().interface()->isServiceRegistered(kServiceName).value(); }, 30000))
        << program.readAllStandardError().toStdString();

    const fs::path run = m_dir.path() / "run.qrv";
    fs::copy_file(apptest::ExampleProfile(), run);
    // Taken before the program sees the copy, as the reference for the last check of the test.
    const auto before = fs::last_write_time(run);
    ASSERT_TRUE(First(client.App("bOpenDocument", {QString::fromStdString(run.string())})).toBool());
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE("graph kind " + std::to_string(kind));
        const QString svg = QString::fromStdString((m_dir.path() / ("kind" + std::to_string(kind) + ".svg")).string());
        const QDBusMessage saved = client.App("SaveGraphAsImage", {kind, 0, svg});
        ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
        QSvgRenderer renderer(svg);
        EXPECT_TRUE(renderer.isValid());
        const QByteArray png = First(client.App("hGetGraphImage", {kind, 320, 240})).toByteArray();
        const QImage image = QImage::fromData(png, "PNG");
        ASSERT_EQ(image.size(), QSize(320, 240));
        // Every second pixel each way makes 160 * 120 = 19200 samples. Asking for more than 100
        // coloured ones rules out a grey picture with a few stray dots.
        int coloured = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                coloured += qRed(image.pixel(x, y)) != qBlue(image.pixel(x, y));
        EXPECT_GT(coloured, 100) << "a graph is drawn, not an empty or grey picture";
        if (kind == 1) {
            const fs::path output = fs::path(QRV_BIN_DIR).parent_path() / "test-output" / "automation";
            fs::create_directories(output);
            image.save(QString::fromStdString((output / "graph-3d.png").string()));
        }
    }

    client.Leave();
    // The program is a separate process and needs nothing from this event loop, so a blocking wait
    // will do. It has to finish before its console output is complete.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program ends when its client has gone";
    EXPECT_EQ(program.exitCode(), 0);
    // Drawing pictures changed nothing: no question at the end, the file as
    // it was, and nothing printed without a title.
    const QString console = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_FALSE(console.contains("Save changes")) << console.toStdString();
    for (const QString& line : console.split('\n'))
        EXPECT_FALSE(line.startsWith(": ")) << console.toStdString();
    // The profile was opened, drawn in four kinds and closed without its file being written.
    EXPECT_EQ(fs::last_write_time(run), before);
}

}  // namespace
