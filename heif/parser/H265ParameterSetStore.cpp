/*
 * Keeps the newest VPS, SPS and PPS for each identifier in three vectors of shared pointers to
 * const, so a record stays alive while a caller still holds it after being replaced. Each store
 * overload first removes any entry with the same identifier and then appends the new record.
 * Lookups scan linearly and return null when no entry matches.
 */
#include "heif/parser/H265ParameterSetStore.h"

#include <algorithm>

namespace {

// Erase-remove followed by push_back keeps at most one record per identifier, with the newest at
// the back: storing SPS 0 twice leaves one entry, the second.
template <typename Record, typename Id>
void replace(std::vector<std::shared_ptr<const Record>>& list, std::shared_ptr<const Record> record, Id id)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& stored) { return id(*stored) == id(*record); }),
               list.end());
    list.push_back(std::move(record));
}

// Because replace allows one match per identifier, the first hit is the only one; null means that
// identifier was never stored.
template <typename Record, typename Id>
std::shared_ptr<const Record> find(const std::vector<std::shared_ptr<const Record>>& list, std::uint32_t wanted, Id id)
{
    for (const auto& record : list) {
        if (id(*record) == wanted) {
            return record;
        }
    }
    return nullptr;
}

std::uint32_t vpsId(const VideoParameterSet& vps)
{
    return vps.vps_video_parameter_set_id;
}

std::uint32_t spsId(const SequenceParameterSet& sps)
{
    return sps.sps_seq_parameter_set_id;
}

std::uint32_t ppsId(const PictureParameterSet& pps)
{
    return pps.pps_pic_parameter_set_id;
}

}  // namespace

void H265ParameterSetStore::store(std::shared_ptr<const VideoParameterSet> vps)
{
    replace(vpsList, std::move(vps), vpsId);
}

void H265ParameterSetStore::store(std::shared_ptr<const SequenceParameterSet> sps)
{
    replace(spsList, std::move(sps), spsId);
}

void H265ParameterSetStore::store(std::shared_ptr<const PictureParameterSet> pps)
{
    replace(ppsList, std::move(pps), ppsId);
}

std::shared_ptr<const VideoParameterSet> H265ParameterSetStore::findVps(std::uint32_t id) const
{
    return find(vpsList, id, vpsId);
}

std::shared_ptr<const SequenceParameterSet> H265ParameterSetStore::findSps(std::uint32_t id) const
{
    return find(spsList, id, spsId);
}

std::shared_ptr<const PictureParameterSet> H265ParameterSetStore::findPps(std::uint32_t id) const
{
    return find(ppsList, id, ppsId);
}

// The parser asks this after every NAL unit, so one VPS with an extension switches it to layered
// handling.
bool H265ParameterSetStore::anyVpsExtension() const
{
    return std::any_of(vpsList.begin(), vpsList.end(),
                       [](const auto& vps) { return vps->vps_extension_flag != 0; });
}
