// SPDX-License-Identifier: MIT
// A backup made into the image a family's procedure writes: which bytes each layout carries from
// the backup (written out per case from the families' command sets), what becomes of the rest,
// the checksum the commit and the verification take, and the backups that are refused.

#include "flash/restore_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/yfs_parameter.h"

namespace yfs {
namespace {

using TBytes = std::vector<std::uint8_t>;
using TRanges = std::vector<SYFSReserveBlock>;

// A backup whose every byte is non-zero and differs from its neighbours.
TBytes Backup(std::size_t length)
{
    TBytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 255 + 1);
    return bytes;
}

SLoadedFirmware Firmware(std::uint8_t type, std::uint32_t length, std::uint32_t maxBankSize,
                         std::vector<std::uint32_t> bankSizes, TRanges reserved = {})
{
    SLoadedFirmware f;
    f.CurrentFirmware.AtapiFlashType = type;
    f.CurrentFirmware.MaxBankSize = maxBankSize;
    f.CurrentFirmware.BankSizes = std::move(bankSizes);
    f.CurrentFirmware.ReserveBlocks = std::move(reserved);
    f.CurrentFirmware.HeaderCheckSum = 0x1234;
    f.FirmwareData.assign(length, 0xEE);
    f.FirmwareDataLength = length;
    return f;
}

bool Inside(const TRanges& ranges, std::size_t at)
{
    for (const SYFSReserveBlock& r : ranges)
        if (at >= r.Address && at < std::size_t{r.Address} + r.Length) return true;
    return false;
}

struct SLayoutCase {
    const char* What;
    SLoadedFirmware Firmware;
    std::size_t BackupLength;
    TRanges Carried;              // what the family's writes carry, as its command set says
    std::uint64_t NotWrittenBack;  // the reserved blocks, which the drive keeps, not counted
    std::uint64_t ReservedBytes;
};

TEST(RestoreImage, EachLayoutCarriesItsBytesFromTheBackupAndMasksTheRest)
{
    const SLayoutCase cases[] = {
        // The MTK write carries at most 65 534 bytes: the last two of each bank stay behind.
        {"MTK, two banks of 65 534", Firmware(AtapiMtk, 0x20000, 0x10000, {65534, 65534}), 0x20000,
         {{0, 65534}, {0x10000, 65534}}, 4, 0},
        // An odd bank: its pad byte goes out as zero, not as the backup's byte.
        {"MTK2, one odd bank", Firmware(AtapiMtk2, 0x10000, 0x10000, {40001}), 0x10000, {{0, 40001}}, 65536 - 40001, 0},
        {"MTK4, stride layout", Firmware(AtapiMtk4, 150000, 0x8000, {}), 150000,
         {{0, 65534}, {0x10000, 65534}, {0x20000, 150000 - 0x20000}}, 4, 0},
        {"MTK3, with a reserved block over the end of bank 1",
         Firmware(AtapiMtk3, 0x20000, 0x10000, {65534, 65534}, {{0x1FD00, 0x300}}), 0x20000,
         {{0, 65534}, {0x10000, 65534}}, 2, 0x300},
        // MTK5 sends the first two banks of any image.
        {"MTK5, three banks", Firmware(AtapiMtk5, 0x30000, 0x10000, {}), 0x30000, {{0, 0x20000}}, 0x10000, 0},
        {"MTK5, a backup that ends after the two banks", Firmware(AtapiMtk5, 0x30000, 0x10000, {}), 0x20000,
         {{0, 0x20000}}, 0, 0},
        // MTK6 sends whole banks: every byte of the image.
        {"MTK6, not whole banks", Firmware(AtapiMtk6, 100000, 0x10000, {}), 100000, {{0, 100000}}, 0, 0},
    };
    for (const SLayoutCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TBytes backup = Backup(c.BackupLength);
        const SRestoreImage restore = MakeRestoreImage(c.Firmware, backup);
        ASSERT_EQ(restore.Refusal, "");
        EXPECT_EQ(CarriedRanges(c.Firmware), c.Carried);
        EXPECT_EQ(restore.NotWrittenBack, c.NotWrittenBack);
        EXPECT_EQ(restore.NotWrittenBackNonZero, c.NotWrittenBack);  // no byte of the backup is zero
        EXPECT_EQ(restore.ReservedBytes, c.ReservedBytes);

        const SLoadedFirmware& f = restore.Firmware;
        const std::size_t length = c.Firmware.FirmwareDataLength;
        ASSERT_EQ(f.FirmwareDataLength, length);
        ASSERT_EQ(f.FirmwareData.size(), length);
        const TRanges& reserved = c.Firmware.CurrentFirmware.ReserveBlocks;
        std::uint32_t sum = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t expected = Inside(c.Carried, i) && !Inside(reserved, i) ? backup[i] : 0;
            if (f.FirmwareData[i] != expected) ++differing;
            sum += expected;
        }
        EXPECT_EQ(differing, 0u);
        // The commit carries the sum of what is sent, and the verification expects it.
        EXPECT_EQ(f.CurrentFirmware.HeaderCheckSum, static_cast<std::uint16_t>(sum));
        EXPECT_EQ(restore.ImageCheckSum, static_cast<std::uint16_t>(sum));
        // The verification leaves out the reserved blocks and every byte not sent, and nothing else.
        const TRanges& masked = f.CurrentFirmware.ReserveBlocks;
        ASSERT_GE(masked.size(), reserved.size());
        EXPECT_EQ(TRanges(masked.begin(), masked.begin() + static_cast<std::ptrdiff_t>(reserved.size())), reserved);
        std::size_t wronglyMasked = 0;
        for (std::size_t i = 0; i < length; ++i)
            if (Inside(masked, i) != (Inside(reserved, i) || !Inside(c.Carried, i))) ++wronglyMasked;
        EXPECT_EQ(wronglyMasked, 0u);
        // The rest of the record is the updater's.
        EXPECT_EQ(f.CurrentFirmware.BankSizes, c.Firmware.CurrentFirmware.BankSizes);
        EXPECT_EQ(f.CurrentFirmware.MaxBankSize, c.Firmware.CurrentFirmware.MaxBankSize);
        EXPECT_EQ(f.CurrentFirmware.AtapiFlashType, c.Firmware.CurrentFirmware.AtapiFlashType);
    }
}

TEST(RestoreImage, BackupsThatCannotBeRestoredWithThisFirmware)
{
    SLoadedFirmware cvt = Firmware(AtapiNotSupported, 0x20000, 0, {});
    cvt.CvtMode = true;
    struct Case {
        const char* What;
        SLoadedFirmware Firmware;
        std::size_t BackupLength;
        std::string Refusal;
    };
    const Case cases[] = {
        {"CVT", cvt, 0x20000, "a CVT drive has no command to read its flash: no backup can be taken"},
        {"ALI", Firmware(AtapiAli, 0x20000, 0x10000, {}), 0x20000,
         "an ALI drive has no command to read its flash: no backup can be taken"},
        {"MTK3, the second bank cut", Firmware(AtapiMtk3, 0x20000, 0x10000, {65534, 65534}), 0x10000 + 100,
         "the backup holds 65636 bytes, but the MTK3 Type writes of this updater take 131070 bytes from it: bank 1 is "
         "not whole (a cut file, or one read with a shorter --length)"},
        {"MTK3, the second bank missing", Firmware(AtapiMtk3, 0x20000, 0x10000, {65534, 65534}), 65535,
         "the backup holds 65535 bytes, but the MTK3 Type writes of this updater take 131070 bytes from it: bank 1 is "
         "not whole (a cut file, or one read with a shorter --length)"},
        {"MTK6, one byte short", Firmware(AtapiMtk6, 100000, 0x10000, {}), 99999,
         "the backup holds 99999 bytes, but the MTK6 Type writes of this updater take 100000 bytes from it: bank 1 is "
         "not whole (a cut file, or one read with a shorter --length)"},
        {"MTK5, one bank", Firmware(AtapiMtk5, 0x20000, 0x10000, {}), 0x10000,
         "the backup holds 65536 bytes, but the MTK5 Type writes of this updater take 131072 bytes from it: bank 1 is "
         "not whole (a cut file, or one read with a shorter --length)"},
        {"MTK, one byte longer", Firmware(AtapiMtk, 0x20000, 0x10000, {65534, 65534}), 0x20001,
         "the backup holds 131073 bytes, more than the 131072 bytes of flash this updater writes: the bytes past them "
         "could not be written back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(MakeRestoreImage(c.Firmware, Backup(c.BackupLength)).Refusal, c.Refusal);
    }
}

// The plan says how many of the bytes left behind are not zero: a zero left behind counts among
// the bytes not written back, but not among those that are not zero.
TEST(RestoreImage, ZerosLeftBehindAreNotCountedAsNonZero)
{
    // MTK: the last two bytes of each bank of 65 536 are not carried; three of the four are zero.
    TBytes backup = Backup(0x20000);
    backup[0xFFFE] = 0;
    backup[0xFFFF] = 0;
    backup[0x1FFFF] = 0;
    const SRestoreImage restore = MakeRestoreImage(Firmware(AtapiMtk, 0x20000, 0x10000, {65534, 65534}), backup);
    ASSERT_EQ(restore.Refusal, "");
    EXPECT_EQ(restore.NotWrittenBack, 4u);
    EXPECT_EQ(restore.NotWrittenBackNonZero, 1u);
}

}  // namespace
}  // namespace yfs
