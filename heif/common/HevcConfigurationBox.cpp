/*
 * Wraps one HevcDecoderConfigurationRecord in an 'hvcC' box: the box header comes first, then the
 * record, then the size update.
 */
#include "heif/common/HevcConfigurationBox.h"

HevcConfigurationBox::HevcConfigurationBox()
    : Box(FourCCInt("hvcC"))
{
}

HevcDecoderConfigurationRecord& HevcConfigurationBox::getConfiguration()
{
    return mHevcConfig;
}

const HevcDecoderConfigurationRecord& HevcConfigurationBox::getConfiguration() const
{
    return mHevcConfig;
}

void HevcConfigurationBox::setConfiguration(const HevcDecoderConfigurationRecord& config)
{
    mHevcConfig = config;
}

void HevcConfigurationBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    mHevcConfig.writeDecConfigRecord(bitstr);
    // The size is patched after the record, whose length depends on the NAL arrays held.
    updateSize(bitstr);
}

void HevcConfigurationBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    mHevcConfig.parseConfig(bitstr);
}
