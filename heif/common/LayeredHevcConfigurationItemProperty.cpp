/*
 * Wraps one L-HEVC decoder configuration record as the 'lhvC' box. The record is copied in and out
 * by value, and the box body is handed to the record's own writer and parser.
 */
#include "heif/common/LayeredHevcConfigurationItemProperty.h"

LayeredHevcConfigurationItemProperty::LayeredHevcConfigurationItemProperty()
    : Box(FourCCInt("lhvC"))
{
}

LhevcDecoderConfigurationRecord LayeredHevcConfigurationItemProperty::getConfiguration() const
{
    return mLhevcConfig;
}

void LayeredHevcConfigurationItemProperty::setConfiguration(const LhevcDecoderConfigurationRecord& config)
{
    mLhevcConfig = config;
}

void LayeredHevcConfigurationItemProperty::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    mLhevcConfig.writeDecConfigRecord(bitstr);
    // The size is patched after the record is written, since the record's length depends on its
    // NAL arrays.
    updateSize(bitstr);
}

void LayeredHevcConfigurationItemProperty::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    mLhevcConfig.parseConfig(bitstr);
}
