/*
 * Saves a variable's current value at construction, applies the new value or removal, and restores
 * the saved state in the destructor through the same put helper.
 */
#include "testing/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <utility>

namespace testing_support {
namespace {

void put(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name))
{
    // An unset variable leaves saved_ empty, so the destructor removes it again rather than
    // setting it to an empty string.
    if (const char* current = std::getenv(name_.c_str()))
        saved_ = current;
    put(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    put(name_, saved_);
}

} // namespace testing_support
