// SPDX-License-Identifier: MIT
#pragma once
// A simulated drive of one flash family behind the built-in adapter, on the virtual clock, its
// flash holding an old firmware, and the window and loaded firmware a flash procedure works
// with. Every way of flashing is listed: the families of the shared list, each with its procedure.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/drive_wait.h"
#include "firmware/firmware_identity.h"
#include "firmware/identity_image.h"
#include "sim/flash/sim_flash_protocol.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/verify.h"
#include "support/flash_families.h"
#include "support/sim_transport.h"
#include "support/flash_window.h"
#include "ui/scripted_application.h"

namespace yfs::test {

// One way of flashing a drive: a family of the shared list with the procedure that flashes it.
struct SFlashFamily {
    std::string Name;     // "MTK3", "CVT"
    std::string SimType;  // the flash type of a drive that takes it: "1" to "7" or "cvt"
    std::uint8_t Type = 0;  // the firmware's flash type; 0 for a CVT image
    std::function<TFlashResult(SFlashContext&, EDriveIndex)> Flash;
};

inline void PrintTo(const SFlashFamily& family, std::ostream* out)
{
    *out << family.Name;
}

inline TFlashResult FlashLoadedCvtImage(SFlashContext& context, EDriveIndex drive)
{
    const SLoadedFirmware& f = context.Firmware;
    return FlashCvtImage(context, drive, {f.FirmwareData.data(), f.FirmwareDataLength},
                         CvtBlockCount(f.FirmwareDataLength), f.CurrentFirmware.HeaderCheckSum,
                         f.CurrentFirmware.SecondCheckWord);
}

// The procedure the flash table gives an ATAPI flash type, or the CVT image procedure for type 0.
// A type the table lacks gets a procedure that says so, for the test to fail on.
inline SFlashFamily FlashFamilyOfType(std::string name, std::string simType, std::uint8_t type)
{
    SFlashFamily family{std::move(name), std::move(simType), type, FlashLoadedCvtImage};
    if (type != 0) {
        family.Flash = [procedure = FindAtapiFlashProcedure(type)](SFlashContext& c, EDriveIndex d) -> TFlashResult {
            if (procedure == nullptr) return "the flash table has no procedure for this type";
            return procedure(c, d);
        };
    }
    return family;
}

// Every family of the shared list, each with its procedure.
inline std::vector<SFlashFamily> FlashFamilies()
{
    std::vector<SFlashFamily> families;
    for (const SFamily& family : Families()) families.push_back(FlashFamilyOfType(family.Name, family.SimType, family.Type));
    return families;
}

// Two banks: what every family's commands carry. The MTK bank-size layout sends 65 533 bytes
// (one pad byte) of bank 0 and 65 534 of bank 1, so the image holds zero bytes after them, as
// the drive's zero-filled download buffer does; the ALI and CVT blocks are whole.
inline constexpr std::uint32_t ImageBytes = 131072;
inline const std::vector<std::uint32_t> BankSizes = {65533, 65534};
// The drive's calibration data, which no download overwrites; the firmware's reserve block.
inline constexpr sim::SFlashRange Calibration{0x9000, 0x200};

inline bool IsCalibration(std::size_t address)
{
    return address >= Calibration.Address && address < Calibration.Address + Calibration.Length;
}

// A firmware with this revision in its first INQUIRY template and `secondRevision` in its second
// (where flash type 7 firmware keeps it).
inline std::vector<std::uint8_t> FirmwareImage(const std::string& revision, const std::string& secondRevision,
                                               std::uint32_t seed)
{
    SIdentityImageRecipe recipe;
    recipe.Size = ImageBytes;
    recipe.Model = "YOVA    DVD-RW YD-1608  ";
    recipe.Revision = revision;
    recipe.SecondRevision = secondRevision;
    recipe.Seed = seed;
    std::vector<std::uint8_t> image = MakeIdentityImage(recipe);
    for (std::uint32_t bank = 0; bank < BankSizes.size(); ++bank)
        for (std::uint32_t i = bank * 65536 + BankSizes[bank]; i < (bank + 1) * 65536; ++i) image[i] = 0;
    // As the firmware summary clears them.
    for (std::size_t i = Calibration.Address; i < Calibration.Address + Calibration.Length; ++i) image[i] = 0;
    return image;
}

inline const std::vector<std::uint8_t>& OldFirmware()
{
    static const auto image = [] {
        auto old = FirmwareImage("1.00", "1.07", 11);
        for (std::size_t i = Calibration.Address; i < Calibration.Address + Calibration.Length; ++i)
            old[i] = static_cast<std::uint8_t>(0xC0 + i % 7);  // the drive's own calibration
        return old;
    }();
    return image;
}
inline const std::vector<std::uint8_t>& NewFirmware()
{
    static const auto image = FirmwareImage("2.00", "2.07", 22);
    return image;
}

// The revision a drive of the family reports for the old and the new firmware.
inline std::string OldRevision(const SFlashFamily& f)
{
    return f.Type == AtapiMtk6 ? "1.07" : "1.00";
}
inline std::string NewRevision(const SFlashFamily& f)
{
    return f.Type == AtapiMtk6 ? "2.07" : "2.00";
}

enum class EFlashHolds { Old, New, Mixed };

// What the flash holds outside the calibration, which must keep the drive's own bytes.
inline EFlashHolds FlashHolds(const std::vector<std::uint8_t>& flash)
{
    bool old = true, fresh = true;
    for (std::size_t i = 0; i < flash.size(); ++i) {
        if (IsCalibration(i)) {
            if (flash[i] != OldFirmware()[i]) old = fresh = false;
            continue;
        }
        old = old && flash[i] == OldFirmware()[i];
        fresh = fresh && flash[i] == NewFirmware()[i];
    }
    return old ? EFlashHolds::Old : fresh ? EFlashHolds::New : EFlashHolds::Mixed;
}

inline const char* ToText(EFlashHolds holds)
{
    return holds == EFlashHolds::Old ? "old" : holds == EFlashHolds::New ? "new" : "mixed";
}

// One drive (index 0) with a flash of `driveType` holding the old firmware, the new firmware
// loaded for `family`.
class TFlashRig : public TFlashWindow {
public:
    TFlashRig(const SFlashFamily& family, const std::string& driveType) : family_(family)
    {
        Drive = &Sim.PassThrough.AddDrive(2);
        Drive->DiscInTray = true;
        sim::SFlashSetup setup;
        setup.Size = ImageBytes;
        setup.Reserved = {Calibration};
        setup.InitImage = OldFirmware();
        EXPECT_EQ(Drive->SetUpFlash(driveType, setup), "");
        Drive->Protocol()->CheckImageSum = true;
        Sim.StartBuiltIn();

        Firmware.FirmwareData = NewFirmware();
        Firmware.FirmwareDataLength = ImageBytes;
        Firmware.CvtMode = family.Type == 0;
        SYFSParameter& p = Firmware.CurrentFirmware;
        p.AtapiFlashType = family.Type;
        p.MaxBankSize = 65536;
        p.BankSizes = BankSizes;
        p.HeaderCheckSum = CheckSum16(NewFirmware());
        p.SecondCheckWord = 0x5AA5;
        p.ReserveBlocks = {{Calibration.Address, Calibration.Length}};
    }

    // Runs the family's procedure; the drive's commands from then on are the trace's newest.
    TFlashResult Flash()
    {
        StartCommand = Drive->TotalCommands();
        return family_.Flash(Context, 0);
    }

    // The commands the drive received since the procedure started, oldest first.
    std::vector<sim::STraceRecord> Sent() const
    {
        auto records = Drive->Trace.Records();
        const std::size_t count = static_cast<std::size_t>(Drive->TotalCommands() - StartCommand);
        return {records.end() - static_cast<std::ptrdiff_t>(std::min(count, records.size())), records.end()};
    }

    // The revision the drive reports once it has written its flash and reported its reset.
    std::string RevisionAfterRestart()
    {
        Sim.Clock.Advance(Drive->BusyMs);
        (void)IsDriveReady(0);
        return ReadDriveRevision(0);
    }

    bool Verify()
    {
        return VerifyFlash(Context, 0, CheckSum16(NewFirmware()));
    }

    TSimTransport Sim;
    sim::TSimDrive* Drive = nullptr;
    std::uint64_t StartCommand = 0;

private:
    SFlashFamily family_;
};

}  // namespace yfs::test
