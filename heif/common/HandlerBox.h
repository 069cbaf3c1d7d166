#pragma once

#include "heif/common/FullBox.h"

#include <string>

// 'hdlr': the handler type of a meta box ("pict" for image collections) and a name.
class HandlerBox : public FullBox
{
public:
    HandlerBox();

    void setHandlerType(const std::string& handlerType);
    std::string getHandlerType() const;
    void setName(const std::string& name);
    std::string getName() const;

    // Throws std::runtime_error when the handler type is not four characters.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::string handlerType;
    std::string name;
};
