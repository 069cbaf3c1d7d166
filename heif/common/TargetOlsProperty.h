#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'tols': the target output layer set of a multi-layer item.
class TargetOlsProperty : public FullBox
{
public:
    TargetOlsProperty();
    explicit TargetOlsProperty(std::uint16_t targetOlsIndex);

    std::uint16_t getTargetOlsIndex() const;
    void setTargetOlsIndex(std::uint16_t index);

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint16_t targetOlsIndex = 0;
};
