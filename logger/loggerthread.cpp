/*
 * Owns one thread that creates the link, runs posted work on it in order of arrival and finally
 * closes it. The mutex guards the queue and the stop flag.
 */
#include "logger/loggerthread.h"

namespace qrv::logger {

CLoggerThread::CLoggerThread(LinkFactory makeLink)
{
    m_Thread = std::thread([this, makeLink = std::move(makeLink)] { Run(makeLink); });
}

CLoggerThread::~CLoggerThread()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    // Signals the link's cancel flag before joining, since the join waits for the running work.
    Cancel();
    m_Wake.notify_all();
    m_Thread.join();
}

void CLoggerThread::Post(std::function<void(CDataloggerComLink&)> work)
{
    {
        std::lock_guard lock(m_Mutex);
        m_Queue.push_back(std::move(work));
    }
    m_Wake.notify_one();
}

void CLoggerThread::Run(LinkFactory makeLink)
{
    std::unique_ptr<CDataloggerComLink> link = makeLink();
    link->SetCancelFlag(&m_Cancel, &m_CancelEvent);
    for (;;) {
        std::function<void(CDataloggerComLink&)> work;
        {
            std::unique_lock lock(m_Mutex);
            m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
            // Stop ends the loop only once the queue is empty, so a link closing posted earlier
            // still runs.
            if (m_Queue.empty())
                break;
            work = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        work(*link);
    }
    // At exit the link is closed before its facade is released.
    link->Close();
    link.reset();
}

}  // namespace qrv::logger
