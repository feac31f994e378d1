#include "data/mappedblocks.h"

#include "platform/file/file.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace qrv {

namespace {

thread_local const MappedBlockReads* t_current = nullptr;

}  // namespace

MappedBlockReads::MappedBlockReads(File& file, size_t atLeast) : m_file(file), m_atLeast(atLeast), m_outer(t_current)
{
    t_current = this;
    struct stat st {};
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    const size_t size = size_t(st.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (base == MAP_FAILED)
        return;
    m_length = uint64_t(st.st_size);
    m_base = std::shared_ptr<const uint8_t>(static_cast<const uint8_t*>(base),
                                            [size](const uint8_t* p) { ::munmap(const_cast<uint8_t*>(p), size); });
}

MappedBlockReads::~MappedBlockReads() { t_current = m_outer; }

const MappedBlockReads* MappedBlockReads::Current() { return t_current; }

bool MappedBlockReads::Take(File& file, uint32_t length, std::shared_ptr<const uint8_t>& bytes) const
{
    if (&file != &m_file || !m_base || length < m_atLeast)
        return false;
    const uint64_t at = file.position();
    if (at > m_length || length > m_length - at)
        return false;
    file.seek(at + length);
    bytes = std::shared_ptr<const uint8_t>(m_base, m_base.get() + at);
    return true;
}

bool MappedBlockReads::StillWhole(const File& file, uint64_t mappedLength)
{
    struct stat st {};
    return file.descriptor() >= 0 && ::fstat(file.descriptor(), &st) == 0 && uint64_t(st.st_size) >= mappedLength;
}

}  // namespace qrv
