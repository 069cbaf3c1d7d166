/*
 * Picks a hardware Ethernet address from a sysfs-style network directory and reports the OS name
 * and version through QSysInfo. candidateAt filters each interface directory by reading its small
 * attribute files. The interfaces that pass are ranked wired before wireless, then by name, and
 * the chosen address or a fixed failure message is printed to standard output.
 */
#include "platform/MachineInfo.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr int kEthernetType = 1;  // ARPHRD_ETHER

struct Candidate {
    bool wireless = false;
    QString name;
    MachineInfo::MacAddress address{};
};

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256).trimmed();
}

std::optional<MachineInfo::MacAddress> parseAddress(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 6)
        return std::nullopt;
    MachineInfo::MacAddress address{};
    for (size_t i = 0; i < address.size(); ++i) {
        bool ok = false;
        const uint value = parts[static_cast<qsizetype>(i)].toUInt(&ok, 16);
        // Each part must be exactly two hex digits, so a part such as "a" or "0a0" is rejected, as
        // is any count of parts other than six.
        if (!ok || parts[static_cast<qsizetype>(i)].size() != 2 || value > 0xff)
            return std::nullopt;
        address[i] = static_cast<std::uint8_t>(value);
    }
    return address;
}

std::optional<Candidate> candidateAt(const QDir& net, const QString& name)
{
    const QString base = net.filePath(name);
    if (!QFile::exists(base + QStringLiteral("/device")))
        return std::nullopt;  // virtual: bridges, tunnels, containers
    // A missing or non-numeric type file reads as 0 and is rejected.
    if (readSmallFile(base + QStringLiteral("/type")).toInt() != kEthernetType)
        return std::nullopt;
    const auto address = parseAddress(readSmallFile(base + QStringLiteral("/address")));
    // An address of all zero bytes is not taken as a real one.
    if (!address || *address == MachineInfo::MacAddress{})
        return std::nullopt;
    Candidate candidate;
    candidate.wireless = QFile::exists(base + QStringLiteral("/wireless"))
        || QFile::exists(base + QStringLiteral("/phy80211"));
    candidate.name = name;
    candidate.address = *address;
    return candidate;
}

} // namespace

MachineInfo::MacAddress MachineInfo::primaryEthernetAddress(const QString& sysClassNet)
{
    const QDir net(sysClassNet);
    std::vector<Candidate> candidates;
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (auto candidate = candidateAt(net, name))
            candidates.push_back(*candidate);
    }
    // With no candidate, the address returned is all zeros.
    if (candidates.empty()) {
        std::printf("GetMACAddress returned 0x%08x\n", 5u);
        return {};
    }
    const Candidate& best = *std::min_element(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) {
            // false sorts before true, so wired interfaces win, and names then compare in QString
            // order: wired eth0 and eth1 with wireless wlan0 gives eth0.
            return std::tie(a.wireless, a.name) < std::tie(b.wireless, b.name);
        });
    const MacAddress& m = best.address;
    std::printf("This system's built-in MAC address is %02x:%02x:%02x:%02x:%02x:%02x.\n",
                m[0], m[1], m[2], m[3], m[4], m[5]);
    return m;
}

QString MachineInfo::osName()
{
    return QSysInfo::prettyProductName();
}

QString MachineInfo::osVersion()
{
    return QSysInfo::productVersion();
}
