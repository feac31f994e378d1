// The logger thread: the link lives and is closed on it, results come back
// queued, and the link reaches a second-generation logger on a pseudo-terminal.
#include "logger/loggerthread.h"
#include "platform/com/classregistry.h"
#include "tests/emulators/pty_pair.h"
#include "tests/emulators/pyrox2_emulator.h"
#include "tests/logger/stub_facade.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/com/server.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qrv;
using namespace qrv::logger;

// The test program is the module of the scripted facades.
QRV_COM_MODULE()

namespace {

// Records which thread closes and releases it.
class ThreadFacade : public qrv::logger_test::StubFacade {
public:
    // The list is borrowed, not owned: the destructor below still writes to it, so each test
    // declares its vector before the thread that holds the link.
    explicit ThreadFacade(std::vector<std::string>* events) : events_(events) {}
    ~ThreadFacade() override { events_->push_back("released"); }
    HRESULT OpenEx(ZLM_LoggerOpenAttributes, int32_t, int32_t* status) override
    {
        *status = 1;
        return S_OK;
    }
    HRESULT GetStatus(int16_t* status) override
    {
        *status = 250;  // busy for ever
        return S_OK;
    }
    HRESULT Close() override
    {
        events_->push_back("closed");
        return S_OK;
    }

private:
    std::vector<std::string>* events_;
};

// A link over the facade and its driver modules from the build.
std::unique_ptr<CDataloggerComLink> LinkOverTheRealFacade()
{
    com::ComPtr<facade::IZLM_General3> facade;
    com::createInstance(facade::kProgIdZLM_General, facade);
    return std::make_unique<CDataloggerComLink>(facade, facade::LOGGER_STYLE_PYROX);
}

std::unique_ptr<CDataloggerComLink> MakeLink(std::vector<std::string>* events)
{
    // attach hands over the new object's own reference. With an extra one the facade would outlive
    // the link and "released" would not be recorded.
    return std::make_unique<CDataloggerComLink>(com::ComPtr<facade::IZLM_General3>::attach(new ThreadFacade(events)),
                                                facade::LOGGER_STYLE_PYROX);
}

TEST(LoggerThreadTest, AtExitTheLinkIsClosedBeforeTheFacadeIsReleased)
{
    std::vector<std::string> events;
    {
        CLoggerThread thread([&] { return MakeLink(&events); });
        auto opened = thread.Call([](CDataloggerComLink& link) {
            // Without pauses the reads of a busy logger finish at once; with the usual 200 ms,
            // twelve of them would take over two seconds.
            link.SetPollPause(std::chrono::milliseconds(0));
            return link.Open(0, true, false);
        });
        // get() waits for the call, so the link is open before the block ends and the thread is
        // destroyed. The result 1 stands for open but not ready, since the facade keeps reporting
        // 250.
        EXPECT_EQ(opened.get(), 1);
    }
    // Compared only after the thread's destructor has run. The whole list is checked, so a second
    // close or a release ahead of the close fails as well.
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "released"}));
}

TEST(LoggerThreadTest, CancelEndsAWaitThatWouldLastSeconds)
{
    std::vector<std::string> events;
    CLoggerThread thread([&] { return MakeLink(&events); });
    std::atomic<bool> started{false};
    auto opened = thread.Call([&](CDataloggerComLink& link) {
        started = true;
        return link.Open(0, true, false);  // twelve reads with 200 ms pauses
    });
    // Cancel is meant for a call that is already running, so wait until the logger thread has
    // entered it; the flag is set just before Open.
    while (!started)
        std::this_thread::yield();
    QElapsedTimer timer;
    timer.start();
    thread.Cancel();
    EXPECT_EQ(opened.get(), 1);
    // Uncancelled, the pauses add up to about 12 x 200 = 2400 ms, so staying under 1000 ms shows
    // that the wait was cut short; the result is still 1, as for a wait that ran out.
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(LoggerThreadTest, ResultsComeBackOnTheCallersThread)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::vector<std::string> events;
    CLoggerThread thread([&] { return MakeLink(&events); });
    QObject context;
    bool onLoggerThread = true;
    bool delivered = false;
    std::thread::id seen;
    // The first function runs on the logger thread and its return value is passed to the second,
    // which runs on the thread of the context object.
    thread.CallThen(
        [&](CDataloggerComLink& link) {
            onLoggerThread = thread.IsLoggerThread();
            return link.IsLoaded();
        },
        &context,
        [&](bool loaded) {
            seen = std::this_thread::get_id();
            delivered = loaded;
        });
    QElapsedTimer timer;
    timer.start();
    // A queued result is delivered only while this thread processes events; the 5 s limit turns a
    // lost result into a failed check instead of a hang.
    while (!delivered && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(onLoggerThread);
    EXPECT_EQ(seen, std::this_thread::get_id());

    // A window closed before the answer arrives gets no call.
    auto* gone = new QObject;
    bool called = false;
    thread.CallThen([](CDataloggerComLink& link) { return link.IsOpen(); }, gone, [&](bool) { called = true; });
    delete gone;
    // This relies on calls running in order: once the empty one returns, the earlier one has run
    // and any answer it posted is in the queue for the next line.
    thread.Call([](CDataloggerComLink&) { return 0; }).get();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(LoggerThreadTest, OpensTheSecondGenerationLoggerOnItsPort)
{
    emu::Pyrox2Model model = emu::MakePyrox2(5, 7);
    emu::SetSerialNumber(model, 321);
    emu::Pyrox2Emulator logger(model);
    ASSERT_TRUE(logger.Start());
    ::setenv("QRV_SERIAL_COM11", logger.Path().c_str(), 1);
    com::useClassFolder(QRV_BIN_DIR);
    {
        CLoggerThread thread(LinkOverTheRealFacade);
        struct Seen {
            int32_t result;
            bool open, busy;
            int32_t serial;
        };
        const Seen seen = thread
                              .Call([](CDataloggerComLink& link) {
                                  // The port number counts from zero: 10 opens COM11, the variable
                                  // set above, and 11 further down opens COM12.
                                  const int32_t r = link.Open(10, true, false);
                                  Seen s{r, link.IsOpen(), link.IsBusy(), link.GetSerialNumber()};
                                  link.Close();
                                  return s;
                              })
                              .get();
        // A logger answered: the link is open, ready or not ready yet.
        EXPECT_TRUE(seen.result == 0 || seen.result == 1) << seen.result;
        EXPECT_TRUE(seen.open);
        if (seen.result == 0) {
            EXPECT_EQ(seen.serial, 321);
        }
        EXPECT_GE(logger.CountFrames('Z'), 1u);

        const int32_t none = thread
                                 .Call([](CDataloggerComLink& link) {
                                     ::setenv("QRV_SERIAL_COM12", "/dev/qrv-no-such-port", 1);
                                     return link.Open(11, true, false);
                                 })
                                 .get();
        // 0 and 1 both mean that a logger answered, so a missing device must give neither; which
        // error code comes back is left open.
        EXPECT_NE(none, 0);
        EXPECT_NE(none, 1);
    }
    ::unsetenv("QRV_SERIAL_COM11");
    ::unsetenv("QRV_SERIAL_COM12");
    com::useClassFolder({});
}

// A cable with nothing at its end: the port opens, but no logger answers.
// That is a communication failure, never a logger that is busy logging.
TEST(LoggerThreadTest, APortWhereNothingAnswersIsNoBusyLogger)
{
    // Declared outside the block so that the terminal stays open until the logger thread has
    // ended.
    emu::PtyPair silent;
    ASSERT_TRUE(silent.Open());
    ::setenv("QRV_SERIAL_COM13", silent.SlavePath().c_str(), 1);
    com::useClassFolder(QRV_BIN_DIR);
    {
        CLoggerThread thread(LinkOverTheRealFacade);
        struct Seen {
            int32_t result;
            bool busy;
        };
        const Seen seen = thread
                              .Call([](CDataloggerComLink& link) {
                                  const int32_t r = link.Open(12, true, false);
                                  Seen s{r, link.IsBusy()};
                                  link.Close();
                                  return s;
                              })
                              .get();
        EXPECT_NE(seen.result, 0);
        EXPECT_FALSE(seen.busy) << "result " << seen.result;
    }
    ::unsetenv("QRV_SERIAL_COM13");
    com::useClassFolder({});
}

}  // namespace
