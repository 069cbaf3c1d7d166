/*
 * Maps a property box's four-character code to its PropertyType through one lookup table that both
 * overloads of getPropertyType share.
 */
#include "heif/common/PropertyType.h"

#include <map>

namespace {

const std::map<FourCCInt, PropertyType>& propertyTypes()
{
    // As a function-local static, the table is built on the first call and reused after that;
    // codes not listed here give Unknown.
    static const std::map<FourCCInt, PropertyType> table = {
        {FourCCInt("auxC"), PropertyType::AuxC}, {FourCCInt("avcC"), PropertyType::AvcC},
        {FourCCInt("clap"), PropertyType::Clap}, {FourCCInt("hvcC"), PropertyType::HvcC},
        {FourCCInt("imir"), PropertyType::Imir}, {FourCCInt("irot"), PropertyType::Irot},
        {FourCCInt("ispe"), PropertyType::Ispe}, {FourCCInt("lhvC"), PropertyType::LhvC},
        {FourCCInt("lsel"), PropertyType::Lsel}, {FourCCInt("oinf"), PropertyType::Oinf},
        {FourCCInt("rloc"), PropertyType::Rloc}, {FourCCInt("tols"), PropertyType::Tols},
    };
    return table;
}

}  // namespace

PropertyType getPropertyType(const Box* property)
{
    // A null box gives Unknown instead of being dereferenced.
    if (property == nullptr) {
        return PropertyType::Unknown;
    }
    const auto found = propertyTypes().find(property->getType());
    return found == propertyTypes().end() ? PropertyType::Unknown : found->second;
}

PropertyType getPropertyType(const std::shared_ptr<Box>& property)
{
    return getPropertyType(property.get());
}
