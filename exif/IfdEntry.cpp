/*
 * Maps an entry's format code to the width of one value and to the variant alternative that holds
 * its values, and gives typed read access to that variant. setFormat chooses the alternative here.
 * The accessors never throw: when the entry holds another kind, they return a shared empty
 * container.
 */
#include "exif/IfdEntry.h"

namespace {

template <typename T>
const T& valuesOf(const IfdEntry::Values& values)
{
    // There is one empty object per instantiated type, shared by every entry and handed out only
    // as a const reference, so it stays empty.
    static const T empty;
    const T* held = std::get_if<T>(&values);
    return held ? *held : empty;
}

} // namespace

uint32_t IfdEntry::valueSize(uint16_t format)
{
    switch (format) {
    case Byte:
    case Ascii:
    case SByte:
    case Undefined:
        return 1;
    case Short:
    case SShort:
        return 2;
    case Long:
    case SLong:
    case Float:
        return 4;
    case Rational:
    case SRational:
    case Double:
        return 8;
    default:
        // Zero marks an unknown code such as 0 or 13, and ParseIfdEntry rejects an entry whose
        // width is 0.
        return 0;
    }
}

void IfdEntry::setFormat(uint16_t format)
{
    format_ = format;
    switch (format) {
    case Byte:
    case SByte:
        values_ = std::vector<uint8_t>();
        break;
    case Ascii:
    case Undefined:
        values_ = std::string();
        break;
    case Short:
    case SShort:
        values_ = std::vector<uint16_t>();
        break;
    case Long:
    case SLong:
        values_ = std::vector<uint32_t>();
        break;
    case Rational:
    case SRational:
        values_ = std::vector<uint64_t>();
        break;
    default:
        // FLOAT and DOUBLE also land here, so they keep no values even though valueSize gives them
        // widths of 4 and 8.
        values_ = std::monostate();
        break;
    }
}

const std::vector<uint8_t>& IfdEntry::bytes() const
{
    return valuesOf<std::vector<uint8_t>>(values_);
}

const std::string& IfdEntry::text() const
{
    return valuesOf<std::string>(values_);
}

const std::vector<uint16_t>& IfdEntry::shorts() const
{
    return valuesOf<std::vector<uint16_t>>(values_);
}

const std::vector<uint32_t>& IfdEntry::longs() const
{
    return valuesOf<std::vector<uint32_t>>(values_);
}

const std::vector<uint64_t>& IfdEntry::rationals() const
{
    return valuesOf<std::vector<uint64_t>>(values_);
}
