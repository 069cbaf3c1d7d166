#pragma once

#include <QString>

#include <cstdint>

// A file size as shown in the list, in decimal steps.
class SizeText {
public:
    static QString byte(uint64_t size);
};
