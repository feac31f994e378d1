#include "platform/com/taskmem.h"

#include <cstdlib>

namespace qrv::com {

void* taskAlloc(size_t bytes)
{
    return std::calloc(bytes ? bytes : 1, 1);
}

void* taskRealloc(void* block, size_t bytes)
{
    return std::realloc(block, bytes ? bytes : 1);
}

void taskFree(void* block)
{
    std::free(block);
}

}  // namespace qrv::com
