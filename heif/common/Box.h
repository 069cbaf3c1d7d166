#pragma once

#include "heif/common/BitStream.h"
#include "heif/common/FourCCInt.h"

#include <array>
#include <cstdint>

// Base of every box: the shared header (size, type, 64-bit size, user type)
// and the size fix-up done after a box's payload has been written.
class Box
{
public:
    using UserType = std::array<std::uint8_t, 16>;

    explicit Box(FourCCInt boxType);
    virtual ~Box() = default;

    Box(const Box&) = default;
    Box& operator=(const Box&) = default;

    void setSize(std::uint32_t newSize);
    std::uint32_t getSize() const;
    void setType(FourCCInt newType);
    FourCCInt getType() const;
    // The 64-bit size that applies when getSize() is 1.
    std::uint64_t getLargeSize() const;
    void setUserType(const UserType& newUserType);
    const UserType& getUserType() const;

    // Adds n bytes, switching to the 64-bit size when the 32-bit one overflows.
    void addToSize(std::uint32_t n);

    void writeBoxHeader(BitStream& bitstr);
    void updateSize(BitStream& bitstr);
    void parseBoxHeader(BitStream& bitstr);

    virtual void writeBox(BitStream& bitstr) = 0;
    virtual void parseBox(BitStream& bitstr) = 0;

protected:
    std::uint32_t size = 8;
    FourCCInt type;
    std::uint64_t largeSize = 0;
    UserType userType{};
    std::uint32_t startLocation = 0;
};
