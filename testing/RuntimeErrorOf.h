#pragma once

#include <stdexcept>
#include <string>

namespace testing_support {

// The message of the std::runtime_error a call throws, or "no error", so a
// test can hold the exact text against the expected one.
template <typename Function>
std::string runtimeErrorOf(Function function)
{
    try {
        function();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace testing_support
