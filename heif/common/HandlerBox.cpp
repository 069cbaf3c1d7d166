/*
 * Reads and writes the 'hdlr' full box, which holds a four-character handler type and a name. The
 * write order is the full box header, a zero pre_defined word, the handler type, three zero
 * reserved words, the null-terminated name, and then the size update. Parsing reads the same
 * layout in the same order and logs a warning for any handler other than "pict".
 */
#include "heif/common/HandlerBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/LogStream.h"

#include <stdexcept>

namespace {

// The number of zero 32-bit words between the handler type and the name.
constexpr std::uint32_t reservedWords = 3;

}  // namespace

HandlerBox::HandlerBox()
    : FullBox(FourCCInt("hdlr"), 0, 0)
{
}

void HandlerBox::setHandlerType(const std::string& newHandlerType)
{
    handlerType = newHandlerType;
}

std::string HandlerBox::getHandlerType() const
{
    return handlerType;
}

void HandlerBox::setName(const std::string& newName)
{
    name = newName;
}

std::string HandlerBox::getName() const
{
    return name;
}

void HandlerBox::writeBox(BitStream& bitstr)
{
    // Any other length would shift every following field.
    if (handlerType.size() != 4) {
        throw std::runtime_error("HandlerBox: handler type is not four characters");
    }
    // Checked before the header is written, so a bad handler type leaves nothing in the stream.
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(0);  // pre_defined
    bitstr.writeString(handlerType);
    for (std::uint32_t i = 0; i < reservedWords; ++i) {
        bitstr.writeUInt32(0);
    }
    bitstr.writeNullTerminatedString(name);
    // The size is patched last, after the name's length is known.
    updateSize(bitstr);
}

void HandlerBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    bitstr.readUInt32();  // pre_defined
    bitstr.readString(handlerType, 4);
    for (std::uint32_t i = 0; i < reservedWords; ++i) {
        bitstr.readUInt32();
    }
    // Some writers leave out the name's terminator; the box end bounds it anyway.
    name = BoxReading::readStringToEnd(bitstr);
    // An unknown handler is only logged; parsing still succeeds and keeps the value.
    if (handlerType != "pict") {
        logWarning() << "Unknown media handler in track: " << handlerType << std::endl;
    }
}
