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

} // namespace

void setUpTestEnvironment()
{
    setenv("PHOTOVEER_SOURCE_DIR", PHOTOVEER_DEFAULT_SOURCE_DIR, 0);
    setenv("PHOTOVEER_SAMPLES_DIR", PHOTOVEER_DEFAULT_SAMPLES_DIR, 0);
    if (!std::getenv("PHOTOVEER_KEEP_HOME"))
        isolateHome();
}

} // namespace testing_support
