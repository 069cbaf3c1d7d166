#include "testing/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {
namespace {

std::filesystem::path& temporaryHome()
{
    static std::filesystem::path home;
    return home;
}

void removeTemporaryHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(temporaryHome(), ignored);
}

void isolateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "photoveer-home-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home folder");
    temporaryHome() = pattern;
    std::atexit(removeTemporaryHome);
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

// Every server address the application falls back to points at a port of
// 127.0.0.1 where nothing listens, whatever the shell had set: a test that
// forgets its fake server fails fast instead of reaching a real host.
// Proxies are dropped so loopback traffic never leaves the machine either.
void aimServersAtLoopback()
{
    constexpr char kRefusingBase[] = "http://127.0.0.1:1";
    setenv("PHOTOVEER_SERVER_BASE", kRefusingBase, 1);
    setenv("PHOTOVEER_ANALYTICS_HOST", "127.0.0.1:1", 1);
    setenv("PHOTOVEER_UPDATE_URL", "http://127.0.0.1:1/update.json", 1);
    for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(proxy);
}

} // namespace

void setUpTestEnvironment()
{
    setenv("PHOTOVEER_SOURCE_DIR", PHOTOVEER_DEFAULT_SOURCE_DIR, 0);
    setenv("PHOTOVEER_SAMPLES_DIR", PHOTOVEER_DEFAULT_SAMPLES_DIR, 0);
    aimServersAtLoopback();
    if (!std::getenv("PHOTOVEER_KEEP_HOME"))
        isolateHome();
}

} // namespace testing_support
