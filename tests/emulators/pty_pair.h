// A pseudo-terminal pair standing in for a serial cable: the program under
// test opens the slave by its path, the emulator talks on the master. Both
// ends stay open for the pair's lifetime, so the program can close and reopen
// the port without the emulator seeing a hang-up.
#pragma once

#include <string>

namespace qrv::emu {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Creates the pair, both ends in raw mode; false on failure.
    bool Open();
    void Close();

    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes all bytes to the master (blocking).
    bool WriteMaster(const void* data, size_t length);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

}  // namespace qrv::emu
