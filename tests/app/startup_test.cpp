// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>

#include "config/bytes.h"
#include "firmware/cvt_image.h"
#include "firmware/firmware_identity.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"

namespace yfs {
namespace {

using test::IdentityContainer;
using test::SFirmwareIdentity;

// Checks the state of the main form right after it is created, either with firmware carried in the
// payload buffers or as a file loader that lists the drives. Drives and payload have to be ready
// before Create, because matching the drives, choosing a candidate and reporting errors happen
// inside it. The outcome is read from the boxes, MatchedDrives, the controls and the log. The
// settings text here selects updater mode; tests that need more append a further section, which
// works because the text ends with a line break.
const std::string Updater = "[Main]\r\nUpdater=1\r\n";

// Pads to four uppercase digits, so 0xA3 becomes "00A3". A 16-bit value never needs more, so the
// buffer has room to spare.
std::string Hex4(std::uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

class Startup : public test::FormTest {
protected:
    // An error reads like "Error: No CVT inside !". Tests stream BoxTexts()[0] after checking that
    // there are no boxes; GoogleTest evaluates that text just when the check has failed, so
    // element 0 exists then.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : app_.Boxes) texts.push_back(box.Caption + ": " + box.Text);
        return texts;
    }
};

TEST_F(Startup, UpdaterModeWithOneCandidate)
{
    sim::TSimDrive& fits = AddDrive();
    fits.VendorHardwareId = "A3";
    AddDrive().VendorHardwareId = "Z9";  // same model, other hardware
    const auto container = IdentityContainer();
    // The container goes into the second buffer to show that a single firmware need not lie in the
    // first.
    Payload.Fill(EPayloadBuffer::Yfs2, container);
    TMainForm& form = Create(Updater);

    EXPECT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    EXPECT_TRUE(form.Firmware.FirmwareChosen);
    // FirmwareChosen is set although slot 0 is not valid, so Valid must not be used as the sign
    // that a firmware is present.
    EXPECT_FALSE(form.Firmware.Candidates[0].Valid);
    EXPECT_EQ(form.MatchedDrives, std::vector<EDriveIndex>{0});
    // In updater mode the line stops after the revision and a blank; in file mode the same drive
    // also shows 050728.
    EXPECT_EQ(form.SelDevice.Items(), std::vector<std::string>{"YOVA    DVD-RW YD-1608   1.07 "});
    EXPECT_EQ(form.StatusBar1.Panels()[0].Text, "YOVA    DVD-RW YD-1608  ");
    EXPECT_EQ(form.Edit1.Text(), "YOVA    DVD-RW YD-1608   1.08 051201");
    EXPECT_EQ(form.Edit2.Text(), Hex4(CheckSum16(form.Firmware.FirmwareData)));
    EXPECT_TRUE(form.BitBtn2.Enabled());
    EXPECT_EQ(form.ListBox1.Items().size(), 5u);
}

// Drive 0 has the ID B4, so revision 2.00 from the third buffer wins over 1.08 from the first. The
// order of the buffers does not decide.
TEST_F(Startup, UpdaterModeChoosesACandidateByHardwareId)
{
    AddDrive().VendorHardwareId = "B4";
    AddDrive().VendorHardwareId = "A3";
    Payload.Fill(EPayloadBuffer::Yfs1, IdentityContainer({.HardwareId = "A3"}));
    Payload.Fill(EPayloadBuffer::Yfs3, IdentityContainer({.Revision = "2.00", .HardwareId = "B4"}));
    TMainForm& form = Create(Updater);
    ASSERT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    // Both drives fit one candidate each; the selected drive (the first) settles the choice.
    EXPECT_EQ(form.MatchedDrives, (std::vector<EDriveIndex>{0, 1}));
    EXPECT_EQ(form.Edit1.Text(), "YOVA    DVD-RW YD-1608   2.00 051201");
    EXPECT_FALSE(form.Firmware.Candidates[0].Valid);
    EXPECT_EQ(form.Firmware.CandidateCount, 1);
}

// The three containers differ in model but share the default hardware ID, so the model has to
// settle the choice. Revision 1.70 is given to one of them alone, which makes the chosen one
// visible in Edit1.
TEST_F(Startup, UpdaterModeChoosesAmongThreeByModel)
{
    AddDrive("DVD-RW YD-1700").VendorHardwareId = "A3";
    Payload.Fill(EPayloadBuffer::Yfs1, IdentityContainer({.Model = "YOVA    DVD-RW YD-1600  "}));
    Payload.Fill(EPayloadBuffer::Yfs2, IdentityContainer({.Model = "YOVA    DVD-RW YD-1700  ", .Revision = "1.70"}));
    Payload.Fill(EPayloadBuffer::Yfs3, IdentityContainer({.Model = "YOVA    DVD-RW YD-1800  "}));
    TMainForm& form = Create(Updater + "[Other settings]\r\nModelName=1\r\n");
    ASSERT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    EXPECT_EQ(form.Edit1.Text(), "YOVA    DVD-RW YD-1700   1.70 051201");
}

TEST_F(Startup, UpdaterModeFailures)
{
    struct Case {
        const char* What;
        std::function<void(test::TTestPayload&)> Fill;
        std::string Settings;
        std::string Box;
    };
    // The rows' functions capture this container and the two CVT buffers by reference, so all
    // three have to live until the loop ends.
    const auto twin = IdentityContainer();
    std::vector<std::uint8_t> zeroCvt = MakeLengthPrefixedCvt(test::CvtFile());
    // The length is a four-byte prefix, highest byte first. Overwriting it leaves the image behind
    // it intact, so the rows test the length alone: first zero, then 0x200000, which is 2 MiB and
    // more than the buffer holds.
    WriteBe32(zeroCvt.data(), 0);
    std::vector<std::uint8_t> longCvt = MakeLengthPrefixedCvt(test::CvtFile());
    WriteBe32(longCvt.data(), 0x200000);
    const Case cases[] = {
        {"empty buffers", [](test::TTestPayload&) {}, Updater, "No YFS inside !"},
        {"two identical candidates",
         [&](test::TTestPayload& p) {
             // Both copies fit the drive equally well, so nothing can settle the choice, and the
             // start is refused rather than taking the first.
             p.Fill(EPayloadBuffer::Yfs1, twin);
             p.Fill(EPayloadBuffer::Yfs2, twin);
         },
         Updater, "The number of conforming YFS are more than one.\n"},
        {"no candidate for the selected drive",
         [](test::TTestPayload& p) {
             // Neither ID is the drive's A3. HardwareID=0 lets the drive through the matching, but
             // the choice between two candidates still compares IDs and finds none.
             p.Fill(EPayloadBuffer::Yfs1, IdentityContainer({.HardwareId = "C5"}));
             p.Fill(EPayloadBuffer::Yfs2, IdentityContainer({.HardwareId = "D6"}));
         },
         Updater + "[Other settings]\r\nHardwareID=0\r\n", "No conforming YFS"},
        {"every candidate damaged",
         [](test::TTestPayload& p) {
             auto damaged = IdentityContainer();
             damaged[0x20] ^= 1;  // header checksum
             p.Fill(EPayloadBuffer::Yfs1, damaged);
             p.Fill(EPayloadBuffer::Yfs3, damaged);
         },
         Updater, "No YFS matching in CheckFirmare"},
        {"CVT length zero", [&](test::TTestPayload& p) { p.Fill(EPayloadBuffer::Cvt, zeroCvt); }, Updater,
         "Get CVT Length fail !"},
        {"CVT longer than its buffer", [&](test::TTestPayload& p) { p.Fill(EPayloadBuffer::Cvt, longCvt); }, Updater,
         "No CVT inside !"},
    };
    AddDrive().VendorHardwareId = "A3";
    for (const auto& c : cases) {
        // A new payload for each row keeps the images of the row before from taking part.
        test::TTestPayload payload;
        c.Fill(payload);
        Payload = payload;
        app_.Boxes.clear();
        form_.reset();
        TMainForm& form = Create(c.Settings);
        // Has to stop the test on a wrong count, because the next line reads element 0.
        ASSERT_EQ(BoxTexts().size(), 1u) << c.What;
        EXPECT_EQ(BoxTexts()[0], "Error: " + c.Box) << c.What;
        EXPECT_FALSE(form.BitBtn2.Enabled()) << c.What;
        EXPECT_TRUE(form.ListBox1.Items().empty()) << c.What;  // no notice after a failed start
    }
}

// The same damage in two buffers ends with the text about no matching YFS in the table above. With
// one buffer filled there is nothing to choose from, and the plain checksum error is shown.
TEST_F(Startup, DamagedSingleCandidateIsCheckedAsSingleFirmware)
{
    auto damaged = IdentityContainer();
    damaged[0x20] ^= 1;
    Payload.Fill(EPayloadBuffer::Yfs1, damaged);
    Create(Updater);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: Check sum error!"});
}

// Neither drive is given the container's hardware ID and one is of another model, yet both end up
// in MatchedDrives: a CVT payload skips the checks for a fitting drive.
TEST_F(Startup, CvtPayloadTakesPrecedenceAndQueriesNoDrive)
{
    sim::TSimDrive& a = AddDrive();
    sim::TSimDrive& b = AddDrive("Other");
    // Started before the traces are measured, so that commands sent by the start itself do not
    // count towards the growth checked at the end.
    StartTransport();
    Payload.Fill(EPayloadBuffer::Cvt, MakeLengthPrefixedCvt(test::CvtFile()));
    Payload.Fill(EPayloadBuffer::Yfs1, IdentityContainer());
    const std::size_t before = a.Trace.size() + b.Trace.size();
    TMainForm& form = Create(Updater);
    ASSERT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    EXPECT_TRUE(form.Firmware.CvtMode);
    EXPECT_EQ(form.MatchedDrives, (std::vector<EDriveIndex>{0, 1}));
    EXPECT_EQ(form.Edit1.Text(), "YOVA    XRW-7720K");
    EXPECT_EQ(form.Edit2.Text(), Hex4(CheckSum16(form.Firmware.FirmwareData)));
    // CvtFile() without an argument yields two blocks, so 32768 bytes.
    EXPECT_EQ(form.Firmware.FirmwareDataLength, 2u * 16384);
    EXPECT_EQ(form.Firmware.CurrentFirmware.HeaderCheckSum, 0x1234);
    // Only the selector lines asked the drives; no readiness or identity check ran.
    EXPECT_EQ(a.CommandCount(0x00) + b.CommandCount(0x00), 0);
    EXPECT_GT(a.Trace.size() + b.Trace.size(), before);
}

// Without a payload the drives are listed but not matched, so MatchedDrives stays empty and Start
// stays disabled until a file has been loaded.
TEST_F(Startup, FileModeListsEveryDrive)
{
    AddDrive();
    sim::TSimDrive& pioneer = AddDrive("DVD-RW  DVR-110D");
    pioneer.Vendor = "PIONEER";
    pioneer.Revision = "1.41";
    TMainForm& form = Create();
    EXPECT_EQ(form.SelDevice.Items(),
              (std::vector<std::string>{"YOVA    DVD-RW YD-1608   1.07 050728", "PIONEER DVD-RW  DVR-110D 1.41 "}));
    EXPECT_EQ(form.SelDevice.ItemIndex(), 0);
    EXPECT_TRUE(form.MatchedDrives.empty());
    EXPECT_FALSE(form.BitBtn2.Enabled());
}

// No drive at all is not a drive of another model: the boxes stay, and the log says which it is.
struct SNoDrive {
    // Becomes part of the GoogleTest name, so it has to be unique in the table and free of blanks
    // and punctuation.
    const char* Name;
    const char* Product;  // the one drive attached; none when null
    bool UpdaterMode;
    // Text without the "Error: " prefix, which the test adds. The pointer does not own the text.
    const char* Box;
    // The exact contents of the log; an empty list means that nothing may be logged.
    std::vector<std::string> Log;
    TMainForm::EDriveSearch Search;
};

class StartupWithoutAFittingDrive : public Startup, public ::testing::WithParamInterface<SNoDrive> {};

// Both updater rows expect the same box, so the box cannot tell a missing drive from an unsuitable
// one. The log and LastDriveSearch have to make that difference.
TEST_P(StartupWithoutAFittingDrive, TheBoxStaysAndTheLogSaysWhetherThereIsADrive)
{
    const SNoDrive& c = GetParam();
    // The drive gets the container's hardware ID, which leaves the model as the one thing that
    // does not fit.
    if (c.Product != nullptr) AddDrive(c.Product).VendorHardwareId = "A3";
    StartTransport();
    Payload.Fill(EPayloadBuffer::Yfs1, IdentityContainer());
    TMainForm& form = c.UpdaterMode ? Create(Updater + "[Other settings]\r\nModelName=1\r\n") : Create();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("Error: ") + c.Box});
    EXPECT_EQ(form.ListBox1.Items(), c.Log);
    EXPECT_EQ(form.LastDriveSearch, c.Search);
    EXPECT_FALSE(form.BitBtn2.Enabled());
}

// The table keeps c_str() pointers into this string, so it needs static lifetime; a temporary
// would leave them dangling.
const std::string Mismatch = "The drive and firmware file don't match!!";
INSTANTIATE_TEST_SUITE_P(
    Table, StartupWithoutAFittingDrive,
    ::testing::Values(
        SNoDrive{"UpdaterNoDrive", nullptr, true, Mismatch.c_str(), {NoCdDriveText}, TMainForm::EDriveSearch::NoDrive},
        SNoDrive{"UpdaterAnotherModel", "CD-ROM YC-48", true, Mismatch.c_str(), {}, TMainForm::EDriveSearch::NoneFits},
        SNoDrive{"FileModeNoDrive", nullptr, false, "No Drive found !", {NoCdDriveText}, TMainForm::EDriveSearch::NoDrive}),
    [](const ::testing::TestParamInfo<SNoDrive>& row) { return std::string(row.param.Name); });

TEST_F(Startup, ReservedBlocksAreClearedBeforeTheChecksum)
{
    AddDrive().VendorHardwareId = "A3";
    auto container = IdentityContainer({}, false, {{0x100, 3}});
    // Put the bytes 1, 2, 3 into the reserved block and keep the header checksum consistent.
    SContainerRecipe recipe;
    SIdentityImageRecipe image;
    image.Size = 0x20000;
    image.Model = "YOVA    DVD-RW YD-1608  ";
    image.Revision = "1.08";
    image.HardwareIdBlockId = "A3";
    auto raw = MakeIdentityImage(image);
    raw[0x100] = 1;
    raw[0x101] = 2;
    raw[0x102] = 3;
    // The split has to follow the changes to raw, since the banks are built from it. The 0x20000
    // bytes make two banks of 0x10000.
    recipe.Banks = SplitIntoBanks(raw, 0x10000);
    recipe.ReserveBlocks = {{0x100, 3}};
    const auto file = BuildContainer(recipe).Bytes;
    // Taken while the bytes 1, 2 and 3 are still in place, so clearing them lowers the sum by 6.
    // The casts below keep the result at 16 bits: a header of 0x0003 would give 0xFFFD.
    const std::uint16_t header = CheckSum16(raw);
    Payload.Fill(EPayloadBuffer::Yfs1, file);
    TMainForm& form = Create(Updater);
    // The start has to succeed although the sum shown is 6 below the header's, so cleared reserved
    // bytes must not be reported as damage.
    ASSERT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    EXPECT_EQ(form.ImageCheckSum, static_cast<std::uint16_t>(header - 6));
    EXPECT_EQ(form.Edit2.Text(), Hex4(static_cast<std::uint16_t>(header - 6)));
}

TEST_F(Startup, OlderLayoutReservedBlocksPastASmallImageAreClearedOnlyInside)
{
    AddDrive().VendorHardwareId = "A3";
    SIdentityImageRecipe image;
    image.Size = 0xFFFF;  // one bank: the fixed reserved blocks lie past its end
    image.Model = "YOVA    DVD-RW YD-1608  ";
    image.Revision = "1.08";
    image.HardwareIdBlockId = "A3";
    auto raw = MakeIdentityImage(image);
    SContainerRecipe recipe;
    // The recipe names no reserved blocks of its own; with this format version their places are
    // fixed.
    recipe.FormatVersion = '1';
    recipe.Banks = {raw};
    Payload.Fill(EPayloadBuffer::Yfs1, BuildContainer(recipe).Bytes);
    TMainForm& form = Create(Updater);
    ASSERT_TRUE(app_.Boxes.empty()) << BoxTexts()[0];
    // Equal sums show that no byte inside the image changed. Clearing has to respect the image
    // length of 0xFFFF, or it would write beyond the buffer.
    EXPECT_EQ(form.ImageCheckSum, CheckSum16(raw));
}

}  // namespace
}  // namespace yfs
