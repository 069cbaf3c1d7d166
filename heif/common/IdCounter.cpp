#include "heif/common/IdCounter.h"

#include <atomic>

namespace {

constexpr int firstId = 20000;

// Atomic so that readers on different threads never draw the same ID.
std::atomic<int> counter{firstId};

}  // namespace

int getNextId(int offset)
{
    return counter.fetch_add(offset + 1) + offset;
}

void resetNextId()
{
    counter.store(firstId);
}
