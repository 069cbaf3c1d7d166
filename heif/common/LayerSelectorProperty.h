#pragma once

#include "heif/common/Box.h"

#include <cstdint>

// 'lsel': the layer of a multi-layer item that is to be shown.
class LayerSelectorProperty : public Box
{
public:
    LayerSelectorProperty();
    explicit LayerSelectorProperty(std::uint16_t layerId);

    std::uint16_t getLayerId() const;
    void setLayerId(std::uint16_t newLayerId);

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint16_t layerId = 0;
};
