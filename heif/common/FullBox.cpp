/*
 * Adds a version byte and 24 bits of flags to a box header, writing and reading them straight
 * after the plain header.
 */
#include "heif/common/FullBox.h"

namespace {

constexpr std::uint32_t versionAndFlagsLength = 4;

}  // namespace

FullBox::FullBox(FourCCInt boxType, std::uint8_t version, std::uint32_t flags)
    : Box(boxType)
    , version(version)
    , flags(flags)
{
    // Counts the 4 bytes of version and flags toward the box size from construction on.
    addToSize(versionAndFlagsLength);
}

void FullBox::setVersion(std::uint8_t newVersion)
{
    version = newVersion;
}

std::uint8_t FullBox::getVersion() const
{
    return version;
}

void FullBox::setFlags(std::uint32_t newFlags)
{
    flags = newFlags;
}

std::uint32_t FullBox::getFlags() const
{
    return flags;
}

void FullBox::writeFullBoxHeader(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    bitstr.writeUInt8(version);
    // Three bytes of flags plus the version byte make up the 4 bytes counted in the constructor.
    bitstr.writeUInt24(flags);
}

void FullBox::parseFullBoxHeader(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    version = bitstr.readUInt8();
    flags = bitstr.readUInt24();
}
