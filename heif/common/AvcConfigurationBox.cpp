/*
 * Wraps one AVC decoder configuration record as an 'avcC' box. It is a plain box rather than a
 * full box, so no version or flags come before the record.
 */
#include "heif/common/AvcConfigurationBox.h"

AvcConfigurationBox::AvcConfigurationBox()
    : Box(FourCCInt("avcC"))
{
}

AvcDecoderConfigurationRecord& AvcConfigurationBox::getConfiguration()
{
    return mAvcConfig;
}

const AvcDecoderConfigurationRecord& AvcConfigurationBox::getConfiguration() const
{
    return mAvcConfig;
}

void AvcConfigurationBox::setConfiguration(const AvcDecoderConfigurationRecord& config)
{
    mAvcConfig = config;
}

void AvcConfigurationBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    mAvcConfig.writeDecConfigRecord(bitstr);
    updateSize(bitstr);
}

void AvcConfigurationBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // The record reads straight on from the header; the box keeps no other fields.
    mAvcConfig.parseConfig(bitstr);
}
