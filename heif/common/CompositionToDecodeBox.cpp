/*
 * Holds five signed 32-bit values of a 'cslg' box. writeBox and parseBox walk the same five
 * members in the same order after the full box header, each as 32 bits. Changing one list without
 * the other would shift every field after the change.
 */
#include "heif/common/CompositionToDecodeBox.h"

CompositionToDecodeBox::CompositionToDecodeBox()
    : FullBox(FourCCInt("cslg"), 0, 0)
{
}

void CompositionToDecodeBox::setCompositionToDTSShift(std::int32_t value)
{
    compositionToDTSShift = value;
}

std::int32_t CompositionToDecodeBox::getCompositionToDTSShift() const
{
    return compositionToDTSShift;
}

void CompositionToDecodeBox::setLeastDecodeToDisplayDelta(std::int32_t value)
{
    leastDecodeToDisplayDelta = value;
}

std::int32_t CompositionToDecodeBox::getLeastDecodeToDisplayDelta() const
{
    return leastDecodeToDisplayDelta;
}

void CompositionToDecodeBox::setGreatestDecodeToDisplayDelta(std::int32_t value)
{
    greatestDecodeToDisplayDelta = value;
}

std::int32_t CompositionToDecodeBox::getGreatestDecodeToDisplayDelta() const
{
    return greatestDecodeToDisplayDelta;
}

void CompositionToDecodeBox::setCompositionStartTime(std::int32_t value)
{
    compositionStartTime = value;
}

std::int32_t CompositionToDecodeBox::getCompositionStartTime() const
{
    return compositionStartTime;
}

void CompositionToDecodeBox::setCompositionEndTime(std::int32_t value)
{
    compositionEndTime = value;
}

std::int32_t CompositionToDecodeBox::getCompositionEndTime() const
{
    return compositionEndTime;
}

void CompositionToDecodeBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    // Each signed value goes out as its bit pattern, so -2 is written as 0xFFFFFFFE.
    for (const std::int32_t value : {compositionToDTSShift, leastDecodeToDisplayDelta, greatestDecodeToDisplayDelta,
                                     compositionStartTime, compositionEndTime}) {
        bitstr.writeUInt32(static_cast<std::uint32_t>(value));
    }
    updateSize(bitstr);
}

void CompositionToDecodeBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // Pointers to the members in writeBox's order; the cast back to signed restores negative
    // values.
    for (std::int32_t* field : {&compositionToDTSShift, &leastDecodeToDisplayDelta, &greatestDecodeToDisplayDelta,
                                &compositionStartTime, &compositionEndTime}) {
        *field = static_cast<std::int32_t>(bitstr.readUInt32());
    }
}
