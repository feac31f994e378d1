// The logger thread: the one thread on which the logger link is created, used
// and closed. Callers queue work and never wait on the serial port; results
// come back as futures or as calls queued to a Qt object's thread.
#pragma once

#include "drivers/common/stop_event.h"
#include "logger/dataloggercom.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace qrv::logger {

class CLoggerThread {
public:
    using LinkFactory = std::function<std::unique_ptr<CDataloggerComLink>()>;

    // Starts the thread and makes the link on it.
    explicit CLoggerThread(LinkFactory makeLink);
    // Closes the link, then releases it (and its facade), on the logger thread.
    ~CLoggerThread();
    CLoggerThread(const CLoggerThread&) = delete;
    CLoggerThread& operator=(const CLoggerThread&) = delete;

    // Queues `work`; it runs on the logger thread with the link.
    void Post(std::function<void(CDataloggerComLink&)> work);

    // Queues `work` and hands its result over as a future.
    template <class F>
    auto Call(F work) -> std::future<decltype(work(std::declval<CDataloggerComLink&>()))>
    {
        using R = decltype(work(std::declval<CDataloggerComLink&>()));
        auto task = std::make_shared<std::packaged_task<R(CDataloggerComLink&)>>(std::move(work));
        auto result = task->get_future();
        Post([task](CDataloggerComLink& link) { (*task)(link); });
        return result;
    }

    // Queues `work`; `done` gets its result on the user-interface thread (not
    // called when `context` is gone by then).
    template <class F, class Done>
    void CallThen(F work, QObject* context, Done done)
    {
        QPointer<QObject> guard(context);
        Post([work = std::move(work), guard, done = std::move(done)](CDataloggerComLink& link) mutable {
            auto value = work(link);
            // Posted to the application object, which outlives `context`;
            // whether the context still exists is asked on its own thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), value = std::move(value)]() mutable {
                    if (guard)
                        done(value);
                },
                Qt::QueuedConnection);
        });
    }

    // Ends the waits of the running call (Escape, closing a window), down to
    // the drivers' serial reads and pauses on this thread; the flag stays set
    // until ClearCancel.
    void Cancel()
    {
        m_Cancel = true;
        m_CancelEvent.Set();
    }
    void ClearCancel()
    {
        m_Cancel = false;
        m_CancelEvent.Reset();
    }
    bool IsCancelled() const { return m_Cancel; }
    const std::atomic<bool>& CancelFlag() const { return m_Cancel; }

    bool IsLoggerThread() const { return std::this_thread::get_id() == m_Thread.get_id(); }

private:
    void Run(LinkFactory makeLink);

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void(CDataloggerComLink&)>> m_Queue;
    bool m_Stop = false;
    std::atomic<bool> m_Cancel{false};
    // Signalled with m_Cancel, so that a wait ends at once rather than at
    // its next look at the flag.
    drivers::StopEvent m_CancelEvent{false};
    std::thread m_Thread;
};

}  // namespace qrv::logger
