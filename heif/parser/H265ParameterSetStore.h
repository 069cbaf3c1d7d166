#pragma once

#include "heif/parser/H265ParameterSets.h"

#include <cstdint>
#include <memory>
#include <vector>

// The VPS, SPS and PPS records seen so far, at most one per identifier; a new
// set replaces the stored one with the same identifier.
class H265ParameterSetStore
{
public:
    void store(std::shared_ptr<const VideoParameterSet> vps);
    void store(std::shared_ptr<const SequenceParameterSet> sps);
    void store(std::shared_ptr<const PictureParameterSet> pps);

    std::shared_ptr<const VideoParameterSet> findVps(std::uint32_t id) const;
    std::shared_ptr<const SequenceParameterSet> findSps(std::uint32_t id) const;
    std::shared_ptr<const PictureParameterSet> findPps(std::uint32_t id) const;

    // True when any stored VPS has vps_extension_flag set.
    bool anyVpsExtension() const;

private:
    std::vector<std::shared_ptr<const VideoParameterSet>> vpsList;
    std::vector<std::shared_ptr<const SequenceParameterSet>> spsList;
    std::vector<std::shared_ptr<const PictureParameterSet>> ppsList;
};
