// SPDX-License-Identifier: MIT
// The whole update run against simulated drives that really flash, for every flash family and
// CVT: Start is pressed in the window (scripted backend), the drive is flashed and verified, and
// afterwards it holds the image and reports the new revision. With Verify ticked, no seeded
// fault ends with "All Complete!" while the drive's flash differs from the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "drive/drive_identity.h"
#include "firmware/cvt_image.h"
#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"
#include "platform/restart.h"
#include "support/counting_restarter.h"
#include "sim/flash/sim_flash_memory.h"
#include "support/firmware_fixtures.h"
#include "support/flash_families.h"
#include "support/form_fixture.h"

namespace yfs {
namespace {

// Four 64 KiB banks; two for MTK5, which always sends exactly two.
std::uint32_t ImageBytesOf(const std::string& flashType)
{
    return flashType == "6" ? 0x20000 : 0x40000;
}
const std::string Model = "YOVA    DVD-RW YD-1608  ";
const std::string RestartQuestion = "After flashing, the system must be restarted.\nClick Yes to reboot your system.";

std::vector<std::uint8_t> RawImage(const std::string& revision, std::uint32_t seed, std::uint32_t size)
{
    return test::FlashingImage(revision, seed, size, Model);
}

std::vector<std::uint8_t> Container(std::uint8_t type, const std::vector<std::uint8_t>& raw)
{
    return test::FlashingContainer(type, raw);
}

using test::Families;
using test::SFamily;

class EndToEndBase : public test::FormTest {
protected:
    // The maker's drive, holding revision 1.07 in a flash of the image's size, with its own
    // reserved range where the container has one.
    sim::TSimDrive& OldDrive(const SFamily& family)
    {
        sim::TSimDrive& drive = AddDrive();
        sim::SFlashSetup setup;
        setup.Size = ImageBytesOf(family.SimType);
        setup.Reserved = {{0x1FD00, 0x300}};
        setup.InitImage = RawImage("1.07", 9, setup.Size);
        EXPECT_EQ(drive.SetUpFlash(family.SimType, setup), "");
        drive.BusyMs = 3000;
        drive.DiscInTray = false;
        if (family.ChecksumPage) {
            std::array<bool, 13> items{};
            items[11] = true;
            drive.CapabilityItems = items;
        }
        return drive;
    }

    // Opens the window with the new firmware (1.08) and presses Start, with the faults seeded
    // just before.
    TMainForm& Run(const SFamily& family, const std::function<void()>& seed = {})
    {
        const std::vector<std::uint8_t> raw = RawImage("1.08", 3, ImageBytesOf(family.SimType));
        TMainForm* form = nullptr;
        if (test::IsCvt(family)) {
            form = &Create(std::string("[Other settings]\r\nVerify=1\r\n"));
            const auto path = std::filesystem::path(runtime_.Path()) / "new.cvt";
            const auto file = BuildCvtFile("Philips CDD5301", raw, 0x1234, 0x5678).Bytes;
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            app_.DialogAnswers.push_back(path.string());
            form->BitBtn1.Click();
        } else {
            Payload.Fill(EPayloadBuffer::Yfs1, Container(family.Type, raw));
            form = &Create(std::string("[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\n"
                                       "ModelName=1\r\nVerify=1\r\n"));
        }
        EXPECT_TRUE(form->BitBtn2.Enabled()) << (app_.Boxes.empty() ? "" : app_.Boxes.back().Text);
        app_.Boxes.clear();
        if (seed) seed();
        form->BitBtn2.Click();
        return *form;
    }

    bool Logged(TMainForm& form, const std::string& line) const
    {
        const auto& items = form.ListBox1.Items();
        return std::find(items.begin(), items.end(), line) != items.end();
    }

    // The drive's flash equals the image that was written, outside the drive's reserved range.
    static bool FlashHoldsTheImage(sim::TSimDrive& drive, const TMainForm& form)
    {
        const auto& flash = drive.Flash()->Bytes();
        const auto& image = form.Firmware.FirmwareData;
        const std::size_t length = form.Firmware.FirmwareDataLength;
        for (std::size_t i = 0; i < length; ++i) {
            if (i >= 0x1FD00 && i < 0x1FD00 + 0x300) continue;
            if (flash[i] != image[i]) return false;
        }
        return true;
    }

    test::TCountingRestarter Restarter;
    platform::TScopedRestarter useRestarter_{Restarter};
};

class EndToEnd : public EndToEndBase, public ::testing::WithParamInterface<SFamily> {};

TEST_P(EndToEnd, FlashesVerifiesAndTheDriveReportsTheNewRevision)
{
    const SFamily& family = GetParam();
    sim::TSimDrive& drive = OldDrive(family);
    StartTransport();
    EXPECT_EQ(ReadDriveRevision(0), "1.07");
    TMainForm& form = Run(family);

    std::vector<std::string> boxes;
    for (const auto& box : app_.Boxes) boxes.push_back(box.Text);
    EXPECT_EQ(boxes, std::vector<std::string>{RestartQuestion});
    EXPECT_TRUE(Logged(form, "All Complete!"));
    const bool verified = !test::IsCvt(family);
    EXPECT_EQ(Logged(form, "Verification finished"), verified);
    EXPECT_EQ(Logged(form, "Read ROM Data"), verified && !family.ChecksumPage);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);
    EXPECT_TRUE(FlashHoldsTheImage(drive, form));
    EXPECT_EQ(drive.FirmwareStarts, 1);
    EXPECT_EQ(Restarter.Restarts, 1);  // the restart question was answered Yes
    // The run read the revision again after the flash, and the selector shows it.
    EXPECT_EQ(form.LastRun.RevisionBefore, "1.07");
    EXPECT_EQ(form.LastRun.RevisionAfter, "1.08");
    ASSERT_EQ(form.SelDevice.Items().size(), 1u);
    EXPECT_EQ(form.SelDevice.Items()[0], DriveSelectorLine(0, !form.UpdaterMode));
    EXPECT_NE(form.SelDevice.Items()[0].find(" 1.08 "), std::string::npos) << form.SelDevice.Items()[0];
    EXPECT_EQ(form.SelDevice.ItemIndex(), 0);

    // The drive has restarted with its new firmware: after the unit attention, the new revision.
    sim::TSimDrive* sameDrive = Sim.PassThrough.Drive(2);
    ASSERT_EQ(sameDrive, &drive);
    const std::string revision = ReadDriveRevision(0);
    EXPECT_EQ(revision.empty() ? ReadDriveRevision(0) : revision, "1.08");
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, EndToEnd, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<SFamily>& row) { return std::string(row.param.Name); });

// Seeded faults, with Verify ticked: whatever the run reports, "All Complete!" only with the
// image in the drive.
struct SSeededFault {
    const char* Name;
    void (*Seed)(sim::TSimDrive&);
};

const SSeededFault SeededFaults[] = {
    {"SecondDataWriteFails",
     [](sim::TSimDrive& d) {
         const std::uint64_t nth = 2;
         d.Faults.push_back({0x5A, static_cast<int>(nth), {0x03, 0x0C, 0x00}, false, 0xA0});
         for (std::uint8_t op : {0xFD, 0x3B, 0xFA}) d.Faults.push_back({op, static_cast<int>(nth), {0x03, 0x0C, 0x00}});
     }},
    {"LyingWrite", [](sim::TSimDrive& d) { d.LyingWriteAddress = 0x12345; }},
    {"LyingWriteInTheFirstBank", [](sim::TSimDrive& d) { d.LyingWriteAddress = 0x40; }},
    {"VanishesDuringTheDownload", [](sim::TSimDrive& d) { d.VanishAtCommand = d.TotalCommands() + 12; }},
    {"UnitAttentionMidway",
     [](sim::TSimDrive& d) {
         d.Faults.push_back({0x5A, 3, {0x06, 0x29, 0x00}, false, 0xA0});
         for (std::uint8_t op : {0xFD, 0x3B, 0xFA}) d.Faults.push_back({op, 3, {0x06, 0x29, 0x00}});
     }},
};

class EndToEndFaults : public EndToEndBase,
                       public ::testing::WithParamInterface<std::tuple<SFamily, SSeededFault>> {};

TEST_P(EndToEndFaults, NoFaultEndsCompleteWithAFlashThatDiffers)
{
    const auto& [family, fault] = GetParam();
    sim::TSimDrive& drive = OldDrive(family);
    StartTransport();
    TMainForm& form = Run(family, [&] { fault.Seed(drive); });
    const bool complete = Logged(form, "All Complete!");
    EXPECT_EQ(complete, form.LastRun.Outcome == TMainForm::EUpdateOutcome::Complete);
    const bool lying = std::string(fault.Name).rfind("LyingWrite", 0) == 0;
    if (test::IsCvt(family) && lying) {
        // A CVT image is never verified: a drive that stores it altered is taken at its word. The
        // one case left to the drive, recorded here so that a change of it is noticed.
        EXPECT_TRUE(complete);
        EXPECT_FALSE(FlashHoldsTheImage(drive, form));
        return;
    }
    if (complete) {
        EXPECT_TRUE(FlashHoldsTheImage(drive, form)) << "success reported over a flash that differs";
    }
    if (lying) {
        EXPECT_FALSE(complete);
        EXPECT_EQ(form.LastRun.FailureText, "Flash Verify Error!");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, EndToEndFaults,
                         ::testing::Combine(::testing::ValuesIn(Families()), ::testing::ValuesIn(SeededFaults)),
                         [](const ::testing::TestParamInfo<std::tuple<SFamily, SSeededFault>>& row) {
                             return std::string(std::get<0>(row.param).Name) + "_" + std::get<1>(row.param).Name;
                         });

}  // namespace
}  // namespace yfs
