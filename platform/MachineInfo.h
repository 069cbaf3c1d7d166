#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Facts about the computer the application runs on.
class MachineInfo {
public:
    using MacAddress = std::array<std::uint8_t, 6>;

    // Hardware address of the primary Ethernet interface: a physical
    // interface of Ethernet type, wired before wireless, then by name. All
    // zero when there is none.
    static MacAddress primaryEthernetAddress(const QString& sysClassNet = QStringLiteral("/sys/class/net"));

    // Name and version of the operating system, e.g. "Debian GNU/Linux 12 (bookworm)" and "12".
    static QString osName();
    static QString osVersion();
};
