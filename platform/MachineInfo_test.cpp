/*
 * Checks which hardware address primaryEthernetAddress picks. Each case builds a fake interface
 * folder tree in a fresh temporary folder and passes that folder in place of the system one. An
 * interface counts as physical when it has a "device" subfolder and as wireless when it has a
 * "wireless" subfolder. Its "type" and "address" files hold text.
 */
#include "platform/MachineInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Interface {
    const char* name;
    const char* type;
    const char* address;
    bool physical;
    bool wireless;
};

// Creates root/name with the marker subfolders the flags ask for, then the type and address files.
void makeInterface(const QString& root, const Interface& i)
{
    const QString base = root + '/' + i.name;
    QDir().mkpath(base);
    if (i.physical)
        QDir().mkpath(base + "/device");
    if (i.wireless)
        QDir().mkpath(base + "/wireless");
    // Each file gets its text plus a trailing newline, so the parser has to cope with the line
    // ending.
    for (auto [file, text] : {std::pair{"/type", i.type}, std::pair{"/address", i.address}}) {
        QFile out(base + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(text) + '\n');
    }
}

TEST(MachineInfoTest, PrimaryEthernetAddress)
{
    // Only the loopback and infiniband entries have a type other than "1". The bridge has type "1"
    // but no "device" folder, so it is not physical.
    const Interface loopback{"lo", "772", "00:00:00:00:00:00", false, false};
    const Interface bridge{"docker0", "1", "02:42:ac:11:00:01", false, false};
    const Interface wired{"enp3s0", "1", "00:1c:42:ab:cd:ef", true, false};
    const Interface laterWired{"eth1", "1", "00:00:00:00:00:09", true, false};
    const Interface wifi{"eth0", "1", "a4:5e:60:01:02:03", true, true};
    const Interface broken{"eno1", "1", "00:1c:42:ab:cd", true, false};
    const Interface zero{"eno0", "1", "00:00:00:00:00:00", true, false};
    const Interface infiniband{"ib0", "32", "00:00:00:00:00:00:00:00", true, false};
    // "first wired by name" expects enp3s0 over eth1 because "enp3s0" sorts first ('n' before
    // 't'). In the last case, eno1 has only five bytes, eno0 is all zero and ib0 has another type
    // and eight bytes, so eth1's 00:..:09 is the only one left.
    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        MachineInfo::MacAddress expected;
    } cases[] = {
        {"no interfaces", {}, {0, 0, 0, 0, 0, 0}},
        {"only virtual ones", {loopback, bridge}, {0, 0, 0, 0, 0, 0}},
        {"wired beside virtual", {loopback, bridge, wired}, {0x00, 0x1c, 0x42, 0xab, 0xcd, 0xef}},
        {"wired before wireless", {wifi, wired}, {0x00, 0x1c, 0x42, 0xab, 0xcd, 0xef}},
        {"wireless alone", {wifi, loopback}, {0xa4, 0x5e, 0x60, 0x01, 0x02, 0x03}},
        {"first wired by name", {laterWired, wired}, {0x00, 0x1c, 0x42, 0xab, 0xcd, 0xef}},
        {"malformed, zero and other types skipped", {broken, zero, infiniband, laterWired},
         {0, 0, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary folder per case keeps interfaces from earlier cases out. It is deleted
        // at the end of each iteration.
        QTemporaryDir root;
        for (const Interface& i : c.interfaces)
            makeInterface(root.path(), i);
        EXPECT_EQ(MachineInfo::primaryEthernetAddress(root.path()), c.expected);
    }
}

// A folder that cannot be read gives the all-zero address rather than an error.
TEST(MachineInfoTest, MissingFolderGivesZeroAddress)
{
    EXPECT_EQ(MachineInfo::primaryEthernetAddress("/nonexistent/sys/class/net"), MachineInfo::MacAddress{});
}

} // namespace
