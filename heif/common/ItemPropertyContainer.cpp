/*
 * Holds the ordered property boxes of 'ipco', creating a typed object for each known
 * four-character code while parsing and an opaque property for any other code. A static table maps
 * the twelve understood codes to factories, and makeProperty looks codes up there. addProperty
 * returns the 0-based positions that callers use for associations, and it collapses equal image
 * sizes into one entry. writeBox emits the properties in stored order, so positions survive a
 * write and parse round trip.
 */
#include "heif/common/ItemPropertyContainer.h"

#include "heif/common/AuxiliaryTypeProperty.h"
#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/CleanAperture.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/ImageMirror.h"
#include "heif/common/ImageRelativeLocationProperty.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"
#include "heif/common/LogStream.h"
#include "heif/common/MemoryBudget.h"
#include "heif/common/OperatingPointsInformation.h"
#include "heif/common/TargetOlsProperty.h"
#include "heif/common/UnknownProperty.h"

#include <functional>
#include <map>

namespace {

// A parsed property object with its shared-pointer block, at most.
constexpr std::uint64_t kPropertyObjectBytes = 256;

using PropertyFactory = std::function<std::shared_ptr<Box>()>;

template <typename T>
PropertyFactory make()
{
    // Each call of the factory creates a fresh default object, which the parse then fills.
    return [] { return std::make_shared<T>(); };
}

const std::map<FourCCInt, PropertyFactory>& propertyFactories()
{
    // Built once on first use and shared by every later lookup.
    static const std::map<FourCCInt, PropertyFactory> table = {
        {FourCCInt("auxC"), make<AuxiliaryTypeProperty>()},
        {FourCCInt("avcC"), make<AvcConfigurationBox>()},
        {FourCCInt("clap"), make<CleanAperture>()},
        {FourCCInt("hvcC"), make<HevcConfigurationBox>()},
        {FourCCInt("imir"), make<ImageMirror>()},
        {FourCCInt("irot"), make<ImageRotation>()},
        {FourCCInt("ispe"), make<ImageSpatialExtentsProperty>()},
        {FourCCInt("lhvC"), make<LayeredHevcConfigurationItemProperty>()},
        {FourCCInt("lsel"), make<LayerSelectorProperty>()},
        {FourCCInt("oinf"), make<OperatingPointsInformation>()},
        {FourCCInt("rloc"), make<ImageRelativeLocationProperty>()},
        {FourCCInt("tols"), make<TargetOlsProperty>()},
    };
    return table;
}

std::shared_ptr<Box> makeProperty(FourCCInt propertyType)
{
    const auto found = propertyFactories().find(propertyType);
    if (found != propertyFactories().end()) {
        return found->second();
    }
    // This is only a warning; the box is still kept as an UnknownProperty in its place.
    logWarning() << "Skipping an unknown box of type '" << propertyType
                 << "' in ItemPropertyContainer." << std::endl;
    return std::make_shared<UnknownProperty>(propertyType);
}

bool sameExtents(const Box& box, const ImageSpatialExtentsProperty& extents)
{
    const auto* held = dynamic_cast<const ImageSpatialExtentsProperty*>(&box);
    // Returns false for any box that is not 'ispe', so other types never match.
    return held != nullptr && held->getWidth() == extents.getWidth() && held->getHeight() == extents.getHeight();
}

}  // namespace

ItemPropertyContainer::ItemPropertyContainer()
    : Box(FourCCInt("ipco"))
{
}

std::shared_ptr<Box> ItemPropertyContainer::getProperty(std::uint32_t index) const
{
    // An index equal to the size or beyond it gives nullptr instead of throwing.
    return index < properties.size() ? properties[index] : nullptr;
}

std::uint32_t ItemPropertyContainer::getPropertyCount() const
{
    return static_cast<std::uint32_t>(properties.size());
}

std::uint32_t ItemPropertyContainer::addProperty(const std::shared_ptr<Box>& property)
{
    // Only 'ispe' is deduplicated. For example, adding 640x480 twice to an empty container gives 0
    // both times, while a second identical 'irot' gets a new index.
    if (const auto* extents = dynamic_cast<const ImageSpatialExtentsProperty*>(property.get())) {
        for (std::size_t i = 0; i < properties.size(); ++i) {
            if (sameExtents(*properties[i], *extents)) {
                return static_cast<std::uint32_t>(i);
            }
        }
    }
    // Other types, and sizes not yet held, go at the end, so earlier indexes never shift.
    properties.push_back(property);
    return static_cast<std::uint32_t>(properties.size() - 1);
}

void ItemPropertyContainer::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    for (const auto& property : properties) {
        property->writeBox(bitstr);
    }
    // The size is patched after the children are written, because their lengths are known only
    // then.
    updateSize(bitstr);
}

void ItemPropertyContainer::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // A mismatched type is logged and replaced so that a later write still emits 'ipco'; parsing
    // carries on.
    if (getType() != FourCCInt("ipco")) {
        logError() << "Reading ipco, found '" << getType() << "' instead." << std::endl;
        setType(FourCCInt("ipco"));
    }
    MemoryBudget budget(bitstr.getSize(), "ItemPropertyContainer");
    // Children are read until this box's stream is used up, and they are appended after any
    // properties already held.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt propertyType;
        BitStream propertyStream = bitstr.readBox(propertyType);
        // The property object, with what it copies of its bytes.
        budget.spend(1, kPropertyObjectBytes + propertyStream.getSize());
        auto property = makeProperty(propertyType);
        // Each property reads only from the sub-stream that readBox cut out for it.
        property->parseBox(propertyStream);
        properties.push_back(property);
    }
}
