/*
 * Wraps one DataReferenceBox: writeBox writes its own header and then the child. parseBox cuts the
 * first child out with readBox and parses it as the data reference box, whatever its type.
 */
#include "heif/common/DataInformationBox.h"

#include "heif/common/LogStream.h"

DataInformationBox::DataInformationBox()
    : Box(FourCCInt("dinf"))
{
}

std::uint32_t DataInformationBox::addDataEntry(const std::shared_ptr<DataEntryBox>& entry)
{
    // Returns whatever the data reference box's addEntry returns.
    return dataReferenceBox.addEntry(entry);
}

const DataReferenceBox& DataInformationBox::getDataReferenceBox() const
{
    return dataReferenceBox;
}

void DataInformationBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    dataReferenceBox.writeBox(bitstr);
    updateSize(bitstr);
}

void DataInformationBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // An empty 'dinf' is logged and leaves the data reference box as it was, without throwing.
    if (bitstr.getBytesLeft() == 0) {
        logError() << "Read an empty dinf box." << std::endl;
        return;
    }
    FourCCInt childType;
    // Only the first child is read; its type is not compared, and any bytes after it stay unread.
    BitStream childStream = bitstr.readBox(childType);
    dataReferenceBox.parseBox(childStream);
}
