// SPDX-License-Identifier: MIT
// Whether a backup belongs to the drive: the firmware in it goes through the drive matching, and
// the description beside it must name the same drive and flash type.

#include "firmware/backup_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "firmware/identity_image.h"

namespace yfs {
namespace {

// Checks when a backup is refused for a drive. Each case builds a firmware image from a recipe,
// optionally adds a description, and compares the refusal text with the expected one. The image
// and the description are judged separately, and either can cause the refusal. Model names are
// padded to 24 characters, and the messages quote them with the padding.
const std::string Model = "YOVA    DVD-RW YD-1608  ";
const std::string OtherModel = "YOVA    CD-RW YC-5232   ";

std::vector<std::uint8_t> Image(const std::string& model, const std::string& hardwareId)
{
    SIdentityImageRecipe recipe;
    recipe.Model = model;
    recipe.Revision = "1.07";
    recipe.VendorInfo = "050728";
    recipe.HardwareIdBlockId = hardwareId;
    return MakeIdentityImage(recipe);
}

SBackupDescription Description(const std::string& model, const std::string& hardwareId,
                               std::optional<std::string> flashType)
{
    SBackupDescription d;
    d.Model = model;
    d.Revision = "1.07";
    d.HardwareId = hardwareId;
    // Left empty when the description names no flash type, which must not count as a mismatch.
    d.FlashType = std::move(flashType);
    return d;
}

TEST(BackupIdentity, TheBackupAndItsDescriptionMustNameTheDrive)
{
    // The messages name the drive this way only when hardware IDs are compared; otherwise the ID
    // is left out on both sides.
    const std::string driveA3 = "the drive \"" + Model + "\" with hardware ID \"A3\"";
    struct Case {
        const char* What;
        std::vector<std::uint8_t> Backup;
        std::optional<SBackupDescription> Description;
        // Turns off the hardware ID comparison for the image and the description alike. The model
        // is still compared.
        bool CompareHardwareId;
        std::string Refusal;  // empty: it is the drive's
    };
    // Rows with a wrong description carry a matching image, so the refusal can come only from the
    // description. In the other refused rows there is none, and the image alone decides. The row
    // without firmware is 20000h bytes (128 KiB) of FFh, in which no INQUIRY data can be found.
    // "B7" against the drive's "A3" is refused when IDs are compared and accepted when they are
    // not.
    const Case cases[] = {
        {"the drive's, bare", Image(Model, "A3"), std::nullopt, true, ""},
        {"the drive's, described", Image(Model, "A3"), Description(Model, "A3", "MTK3 Type"), true, ""},
        {"described by yfs-tool, without a flash type", Image(Model, "A3"), Description(Model, "A3", std::nullopt), true,
         ""},
        {"another model", Image(OtherModel, "A3"), std::nullopt, true,
         "the backup holds firmware for \"" + OtherModel + "\" with hardware ID \"A3\", not for " + driveA3},
        {"another model, no hardware ID compared", Image(OtherModel, "A3"), std::nullopt, false,
         "the backup holds firmware for \"" + OtherModel + "\", not for the drive \"" + Model + "\""},
        {"another hardware ID", Image(Model, "B7"), std::nullopt, true,
         "the backup holds firmware for \"" + Model + "\" with hardware ID \"B7\", not for " + driveA3},
        {"another hardware ID, not compared", Image(Model, "B7"), std::nullopt, false, ""},
        {"no firmware in it", std::vector<std::uint8_t>(0x20000, 0xFF), std::nullopt, true,
         "the backup holds no firmware identity (no INQUIRY data): it is not a firmware of " + driveA3},
        {"described as another model", Image(Model, "A3"), Description(OtherModel, "A3", "MTK3 Type"), true,
         "the backup's description says it was read from \"" + OtherModel + "\" with hardware ID \"A3\", not from " +
             driveA3},
        {"described with another hardware ID", Image(Model, "A3"), Description(Model, "B7", "MTK3 Type"), true,
         "the backup's description says it was read from \"" + Model + "\" with hardware ID \"B7\", not from " +
             driveA3},
        {"described with another hardware ID, not compared", Image(Model, "A3"), Description(Model, "B7", "MTK3 Type"),
         false, ""},
        {"described as another flash type", Image(Model, "A3"), Description(Model, "A3", "MTK6 Type"), true,
         "the backup's description says it was read from a drive of \"MTK6 Type\", and this updater flashes \"MTK3 "
         "Type\""},
    };
    SDriveTexts drive;
    // The drive supplies its texts through functions, so fixed answers stand in for a device here.
    drive.ModelName = [] { return Model; };
    drive.HardwareId = [] { return std::string("A3"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto refusal =
            BackupIdentityRefusal(c.Backup, c.Description, drive, SBackupCheck{c.CompareHardwareId, "MTK3 Type"});
        // No refusal is turned into an empty string, which is how the table marks a backup that
        // belongs to the drive.
        EXPECT_EQ(refusal.value_or(""), c.Refusal);
    }
}

}  // namespace
}  // namespace yfs
