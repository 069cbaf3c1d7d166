#pragma once

#include <cstdint>
#include <vector>

// The identity transformation of movie and track headers (16.16 and 2.30 fixed point).
inline std::vector<std::int32_t> unityMatrix()
{
    return {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
}
