/*
 * Lowers the process's soft file-size limit and ignores SIGXFSZ for the object's life; the
 * destructor restores both from values saved first.
 */
#include "testing/FileSizeLimit.h"

#include <stdexcept>

namespace testing_support {

FileSizeLimit::FileSizeLimit(size_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // Both old settings are saved before either is changed, so the destructor can restore them.
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0 || ::sigaction(SIGXFSZ, &ignore, &previousAction_) != 0)
        throw std::runtime_error("cannot limit file sizes");
    rlimit limited = previous_;
    // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft one
    // again.
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
        throw std::runtime_error("cannot limit file sizes");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::sigaction(SIGXFSZ, &previousAction_, nullptr);
}

} // namespace testing_support
