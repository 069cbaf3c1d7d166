#include "heif/common/IdCounter.h"

#include <atomic>

namespace {

constexpr int firstId = 20000;

// Atomic so that readers on different threads never draw the same ID.
std::atomic<int> counter{firstId};

}  // namespace

int getNextId(int offset)
{
    // Unsigned arithmetic: after about two million readers in one process the
    // counter wraps instead of overflowing.
    const unsigned step = static_cast<unsigned>(offset) + 1u;
    const auto before = static_cast<unsigned>(counter.fetch_add(static_cast<int>(step)));
    return static_cast<int>(before + static_cast<unsigned>(offset));
}

void resetNextId()
{
    counter.store(firstId);
}
