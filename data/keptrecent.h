// The few values made last, newest first, kept for whoever asks for one
// made from the same inputs again; a value dropped from here lives on while
// someone still holds it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace qrv {

template <class T, size_t Count>
class KeptRecent {
public:
    // The newest kept value that `match` takes (made the newest), or null.
    template <class Match>
    std::shared_ptr<T> Find(Match match)
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_recent.size(); ++i) {
            if (match(*m_recent[i])) {
                std::shared_ptr<T> found = m_recent[i];
                m_recent.erase(m_recent.begin() + std::ptrdiff_t(i));
                m_recent.insert(m_recent.begin(), found);
                return found;
            }
        }
        return nullptr;
    }

    void Keep(std::shared_ptr<T> value)
    {
        std::shared_ptr<T> dropped;  // let go of after the lock
        std::lock_guard lock(m_mutex);
        m_recent.insert(m_recent.begin(), std::move(value));
        if (m_recent.size() > Count) {
            dropped = std::move(m_recent.back());
            m_recent.pop_back();
        }
    }

    void Forget()
    {
        std::vector<std::shared_ptr<T>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_recent);
    }

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<T>> m_recent;
};

}  // namespace qrv
