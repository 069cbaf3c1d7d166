#pragma once

#include <cstdint>
#include <string>

// One batched event waiting for the next event report.
struct CUserActionLog {
    static constexpr std::uint32_t kWithoutValue = 1;
    static constexpr std::uint32_t kWithValue = 2;

    std::string Code;  // UTF-8
    std::string Value; // UTF-8, empty when the event has none
    std::uint32_t Times = 0;
    std::uint32_t Mode = kWithoutValue;
};
