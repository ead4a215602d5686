// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "firmware/cvt_image.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;

// Loads firmware files through the scripted open dialog and clicks menu items of the main form,
// then compares what the user would see with the form's firmware state. Tests describe their
// simulated drives first and then call Create with the settings text, so the window starts against
// a known set of drives. Load ties the parts together: it queues a path as the dialog's answer,
// clicks BitBtn1 and hands back the last message box, so an empty string means that none was
// shown. Boxes and dialog answers gather in app_ across the steps of a test and have to be cleared
// between comparisons.
class LoadAndMenu : public test::FormTest {
protected:
    void SetUp() override
    {
        dir_ = fs::path(runtime_.Path()) / "files";
        fs::create_directories(dir_);
    }
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the form can open the returned path. An empty vector still creates the file, with length
    // zero, which the empty.yfs case depends on.
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
        return (dir_ / name).string();
    }
    // Loads the file through the open dialog; the text of the box it showed, if any.
    std::string Load(TMainForm& form, const std::string& path)
    {
        // Boxes from earlier clicks would otherwise be taken for the result of this load. If one
        // load shows several boxes, the last one is returned.
        app_.Boxes.clear();
        app_.DialogAnswers.push_back(path);
        form.BitBtn1.Click();
        return app_.Boxes.empty() ? std::string() : app_.Boxes.back().Caption + ": " + app_.Boxes.back().Text;
    }
    fs::path dir_;
};

TEST_F(LoadAndMenu, LoadingContainersAndCvtImagesSwitchesTheMode)
{
    AddDrive().VendorHardwareId = "A3";
    TMainForm& form = Create(std::string("[Other settings]\r\nCheckSum=1\r\n"));
    const auto yfs = File("fw.yfs", test::IdentityContainer());
    const auto cvt = File("any-name.bin", test::CvtFile(3));

    EXPECT_EQ(Load(form, yfs), "");
    EXPECT_TRUE(form.BitBtn2.Enabled());
    EXPECT_TRUE(form.Edit1.Visible());
    // The revision shown here is the container's 1.08, while the selector line below keeps the
    // drive's own 1.07.
    EXPECT_EQ(form.Edit1.Text(), "YOVA    DVD-RW YD-1608   1.08 051201");
    EXPECT_EQ(form.Edit2.Text().size(), 4u);
    EXPECT_FALSE(form.Firmware.CvtMode);
    EXPECT_EQ(form.SelDevice.Items(), std::vector<std::string>{"YOVA    DVD-RW YD-1608   1.07 050728"});
    EXPECT_EQ(app_.Dialogs.back().Filter, "YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*");

    EXPECT_EQ(Load(form, cvt), "");  // "Philips" decides, not the name
    EXPECT_TRUE(form.Firmware.CvtMode);
    EXPECT_EQ(form.Edit1.Text(), "YOVA    XRW-7720K");
    // CvtFile(3) yields three blocks of 16384 bytes, so the length is 49152. Going back to the
    // container has to replace it with 0x20000, which is 131072.
    EXPECT_EQ(form.Firmware.FirmwareDataLength, 3u * 16384);

    // CvtMode is form state that outlives a load, so a container loaded after a CVT image has to
    // reset it.
    EXPECT_EQ(Load(form, yfs), "");
    EXPECT_FALSE(form.Firmware.CvtMode);
    EXPECT_EQ(form.Firmware.FirmwareDataLength, 0x20000u);
}

TEST_F(LoadAndMenu, LoadFailuresShowTheirTextAndLeaveStartDisabled)
{
    AddDrive().VendorHardwareId = "A3";
    TMainForm& form = Create(std::string("[Other settings]\r\nCheckSum=1\r\nModelName=1\r\n"));
    auto damaged = test::IdentityContainer();
    // Flipping one bit of the stored header checksum leaves length and magic valid, so the file
    // gets as far as the checksum test.
    damaged[0x20] ^= 1;
    auto truncated = test::IdentityContainer();
    // One missing byte is the smallest possible cut. A container of 1000 bytes would be logged as
    // cut short at byte 999 of 1000; whole adds the byte back to get the second number.
    truncated.resize(truncated.size() - 1);
    // A directory with the name of a firmware file exists but is no file, so the log has to tell
    // it apart from a missing and from an empty one.
    fs::create_directory(dir_ / "folder.yfs");
    struct Case {
        std::string Path;
        std::string Box;
        std::string Cause;  // what the log adds in plain words; none for the checks' own texts
    };
    const std::string whole = std::to_string(truncated.size() + 1);
    // The rows go from a bad length over an unknown or incomplete file to a failed checksum and a
    // drive that does not fit. tiny.cvt holds just the seven marker bytes: enough to be treated as
    // a CVT file, with no data behind them.
    const Case cases[] = {
        {(dir_ / "missing.yfs").string(), "Error: GetFileLength", "the file does not exist"},
        {File("empty.yfs", {}), "Error: GetFileLength", "the file is empty"},
        {(dir_ / "folder.yfs").string(), "Error: GetFileLength", "it is a folder"},
        {File("junk.yfs", std::vector<std::uint8_t>(100, 'j')), "Error: GetYFSLength",
         "no \"YOVA FILE SYSTEM\" magic with its zero byte at offset 0"},
        {File("short.cvt", test::CvtFile(0)), "Error: GetYFSLength", "the CVT file holds no firmware data"},
        {File("tiny.cvt", {'P', 'h', 'i', 'l', 'i', 'p', 's'}), "Error: GetYFSLength",
         "the CVT file holds no firmware data"},
        {File("cut.yfs", truncated), "Error: No YFS inside !",
         "it is cut short at byte " + std::to_string(truncated.size()) + " of " + whole},
        {File("damaged.yfs", damaged), "Error: Check sum error!", ""},
        {File("other.yfs", test::IdentityContainer({.Model = "YOVA    CD-RW YC-5232   "})),
         "Error: The drive and firmware file don't match!!", ""},
    };
    const auto good = File("good.yfs", test::IdentityContainer());
    for (const auto& c : cases) {
        // A good load before each row enables Start and fills the selector. Without it, the
        // disabled button could be left over from the row before and the checks below would prove
        // nothing.
        ASSERT_EQ(Load(form, good), "");
        ASSERT_TRUE(form.BitBtn2.Enabled());
        // Selector and log size are recorded after the good load, because that load may change
        // both itself.
        const std::vector<std::string> selector = form.SelDevice.Items();
        const std::size_t lines = form.ListBox1.Items().size();
        EXPECT_EQ(Load(form, c.Path), c.Box) << c.Path;
        EXPECT_FALSE(form.BitBtn2.Enabled()) << c.Path;
        EXPECT_EQ(form.LastLoadProblem, c.Cause) << c.Path;
        // The checksum and model rows explain themselves in the box, so the log must not grow for
        // them. The other rows add exactly one line.
        if (c.Cause.empty()) {
            EXPECT_EQ(form.ListBox1.Items().size(), lines) << c.Path;
        } else {
            ASSERT_EQ(form.ListBox1.Items().size(), lines + 1) << c.Path;
            EXPECT_EQ(form.ListBox1.Items().back(), "The firmware file " + c.Path + " cannot be loaded: " + c.Cause + ".");
        }
        // The selector is rebuilt only once drives fit: a failure leaves the lines it had.
        EXPECT_EQ(form.SelDevice.Items(), selector) << c.Path;
    }
    // A file refused for its length leaves the previous record and image in place, with no length
    // Start could write; a parse failure leaves no firmware loaded.
    ASSERT_EQ(Load(form, good), "");
    // Image and record are copied, not referenced, so that a change made by the next load shows up
    // in the comparison.
    const std::vector<std::uint8_t> previous = form.Firmware.FirmwareData;
    const SYFSParameter previousRecord = form.Firmware.CurrentFirmware;
    Load(form, (dir_ / "short.cvt").string());
    EXPECT_EQ(form.Firmware.FirmwareData, previous);
    EXPECT_EQ(form.Firmware.CurrentFirmware, previousRecord);
    // The mode has already switched when the length is refused, so CvtMode no longer describes the
    // container bytes still held. Code that needs the usable image has to go by CurrentImage,
    // which is empty here.
    EXPECT_TRUE(form.Firmware.CvtMode);
    EXPECT_TRUE(form.Firmware.CurrentImage().empty());
    Load(form, (dir_ / "cut.yfs").string());
    EXPECT_TRUE(form.Firmware.FirmwareData.empty());

    // Cancelling the dialog changes nothing.
    ASSERT_EQ(Load(form, good), "");
    // The nullopt plays a cancelled dialog. Load cannot be used for this, since it takes a path.
    app_.DialogAnswers.push_back(std::nullopt);
    form.BitBtn1.Click();
    EXPECT_TRUE(form.BitBtn2.Enabled());
}

// A model name is 24 characters: the vendor padded to 8 and the product padded to 16. The row that
// ends in two blanks matches, the same name cut to 22 characters does not, so rows must not be
// trimmed when the settings are read. AvailableModel=1 without a list refuses the drive as well.
TEST_F(LoadAndMenu, AvailableModelRowsAreComparedWithTheirBlanks)
{
    AddDrive().VendorHardwareId = "A3";
    const std::string withBlanks = "[Other settings]\r\nAvailableModel=1\r\n[AvailableModelNames]\r\nYOVA    DVD-RW YD-1608  \r\n";
    const std::string withoutBlanks = "[Other settings]\r\nAvailableModel=1\r\n[AvailableModelNames]\r\nYOVA    DVD-RW YD-1608\r\n";
    const std::string noRows = "[Other settings]\r\nAvailableModel=1\r\n";
    const auto yfs = File("fw.yfs", test::IdentityContainer());
    struct Case {
        // Points to one of the strings above, which have to outlive the loop.
        const std::string* Settings;
        std::string Box;
    };
    for (const Case& c : {Case{&withBlanks, ""}, Case{&withoutBlanks, "Error: This drive is unavailble!"},
                          Case{&noRows, "Error: This drive is unavailble!"}}) {
        // The old form is destroyed before the next is created, while drive and file stay, so the
        // settings are the one difference between the rounds.
        form_.reset();
        TMainForm& form = Create(*c.Settings);
        EXPECT_EQ(Load(form, yfs), c.Box) << *c.Settings;
    }
}

// With HardwareID=0 the second drive is accepted despite its other model, since ModelName is not
// set. With HardwareID=1 it drops out for want of an ID, and the load still succeeds because drive
// 0 remains.
TEST_F(LoadAndMenu, ChecksSwitchedOffLetEveryDriveThrough)
{
    AddDrive().VendorHardwareId = "A3";
    AddDrive("CD-RW YC-5232");  // other model, no hardware ID
    const auto yfs = File("fw.yfs", test::IdentityContainer());
    TMainForm& off = Create(std::string("[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\n"));
    EXPECT_EQ(Load(off, yfs), "");
    EXPECT_EQ(off.MatchedDrives, (std::vector<EDriveIndex>{0, 1}));
    // The reference off is dead from here on, as its form is destroyed.
    form_.reset();
    TMainForm& on = Create(std::string("[Other settings]\r\nHardwareID=1\r\n"));
    EXPECT_EQ(Load(on, yfs), "");
    EXPECT_EQ(on.MatchedDrives, std::vector<EDriveIndex>{0});
}

TEST_F(LoadAndMenu, OptionTogglesAndMessages)
{
    AddDrive().VendorHardwareId = "A3";
    TMainForm& form = Create(std::string("[Argument default value]\r\na=100\r\n"));
    // Returns the texts shown since the last call and empties the list, so each comparison covers
    // just the clicks before it.
    auto messages = [this] {
        std::vector<std::string> texts;
        for (const auto& box : app_.Boxes) texts.push_back(box.Text);
        app_.Boxes.clear();
        return texts;
    };
    form.Silent1.Click();
    form.Silent1.Click();
    EXPECT_EQ(messages(), (std::vector<std::string>{"Silent now", "Not Silent now"}));
    EXPECT_FALSE(form.Silent1.Checked);  // marks keep their start state
    form.OverwriteReservedBlocks1.Click();
    form.KeepUnusedBlocks1.Click();
    // Two clicks switch the option on and off again, which is why RepeatIdeFlashTimes has to be
    // back at 0 below.
    form.RepeatIDEFlashTimes1.Click();
    form.RepeatIDEFlashTimes1.Click();
    EXPECT_EQ(messages(), (std::vector<std::string>{"Erase Resrved Blocks now", "Not Erase Unused Blocks now",
                                                    "repeat IDE flash time now", "Not repeat IDE flash time now"}));
    EXPECT_EQ(form.RepeatIdeFlashTimes, 0);

    // Before a firmware is loaded the item reports -1 under the default wording, although a drive
    // is attached. After the load it names drive 0 as the selected one.
    form.Drive1.Click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Default Drive Index : -1"});
    app_.DialogAnswers.push_back(File("fw.yfs", test::IdentityContainer()));
    form.BitBtn1.Click();
    // Discards whatever the load showed, so that the next comparison sees the text from Drive1
    // alone.
    messages();
    form.Drive1.Click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Selected Drive Index : 0"});
    form.IDEFlash1.Click();
    form.EraseFlashROM1.Click();
    EXPECT_TRUE(messages().empty());

    // The two values are compared with each other, so the test holds whichever state the box
    // starts in.
    form.check_verify.Click();
    EXPECT_EQ(form.Verify, form.check_verify.Checked());
}

// Failed loads use the caption "Error"; a notice like this one is a simple box under the
// application's name.
TEST_F(LoadAndMenu, SimpleMessagesCarryTheApplicationTitle)
{
    TMainForm& form = Create();
    form.Silent1.Click();
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_TRUE(app_.Boxes[0].Simple);
    EXPECT_EQ(app_.Boxes[0].Caption, "yfs-updater");
}

TEST_F(LoadAndMenu, DefaultParameterFileThroughTheSaveDialog)
{
    TMainForm& form = Create();
    const auto path = (dir_ / "out.ini").string();
    app_.DialogAnswers.push_back(path);
    form.OutputDefaultParameterFile1.Click();
    std::string expected;
    for (const auto& line : BuiltInParameterLines()) expected += line + "\r\n";
    // Read in binary mode so that the CRLF after each line, the last one included, is compared
    // byte for byte.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    EXPECT_TRUE(app_.Boxes.empty());
    EXPECT_EQ(app_.Dialogs.back().Filter, "INI file(*.ini)|*.ini|All File (*.*)|*.*");
}

TEST_F(LoadAndMenu, SelectorChangeShowsTheModelInTheStatusBar)
{
    AddDrive();
    sim::TSimDrive& second = AddDrive("CD-RW YC-5232");
    second.Vendor = "PIONEER";
    TMainForm& form = Create();
    form.SelDevice.Choose(1);
    // The 7-letter vendor is padded to 8 characters and the 13-character product to 16, which
    // gives the three blanks at the end.
    EXPECT_EQ(form.StatusBar1.Panels()[0].Text, "PIONEER CD-RW YC-5232   ");
}

TEST_F(LoadAndMenu, ClickDuringTheDriveWaitIsNotDispatchedInsideTheLoad)
{
    sim::TSimDrive& slow = AddDrive();
    slow.VendorHardwareId = "A3";
    TMainForm& form = Create(std::string("[Other settings]\r\nCheckSum=1\r\n"));
    const auto yfs = File("fw.yfs", test::IdentityContainer());
    slow.BecomingReadyCount = 20;  // four seconds of waiting inside the load
    int nested = 0;
    // Plays a click that arrives during the wait. If the wait dispatched input, this would start a
    // second load inside the first, on the same form and buffers, and nested would count it.
    app_.PendingInput.push_back([&] {
        ++nested;
        Load(form, yfs);
    });
    const long pumps = app_.Pumps;
    EXPECT_EQ(Load(form, yfs), "");
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(app_.Pumps, pumps);  // the wait repainted without dispatching input
    // Shows that the wait did run, so the unchanged Pumps value cannot come from a load that never
    // waited.
    EXPECT_GT(app_.PaintPumps, 0);
    EXPECT_EQ(form.SelDevice.Items(), std::vector<std::string>{"YOVA    DVD-RW YD-1608   1.07 050728"});
}

// The drive is given no hardware ID, hence HardwareID=0. Vendor and product fill all 24
// characters, so they pass the model check exactly as they stand.
TEST_F(LoadAndMenu, PioneerFirmwareShowsNoVendorInfo)
{
    sim::TSimDrive& drive = AddDrive("DVD-RW  DVR-110D");
    drive.Vendor = "PIONEER";
    TMainForm& form = Create(std::string("[Other settings]\r\nModelName=1\r\nHardwareID=0\r\n"));
    const auto pioneer = File("pioneer.yfs", test::IdentityContainer({.Model = "PIONEER DVD-RW  DVR-110D"}));
    EXPECT_EQ(Load(form, pioneer), "");
    // Model, one space, revision, one space, and no vendor info.
    EXPECT_EQ(form.Edit1.Text(), "PIONEER DVD-RW  DVR-110D 1.08 ");
    EXPECT_EQ(form.SelDevice.Items(), std::vector<std::string>{"PIONEER DVD-RW  DVR-110D 1.07 "});
}

// Both checks are off so that the second drive, of another model, is offered too. A count of 2
// means two refusals and then a success, so three tests; a count of 3 means four. Each refusal
// costs one pause, and 2 + 3 pauses of 200 ms make the 1000 ms on the simulated clock.
TEST_F(LoadAndMenu, EveryDriveIsWaitedForBeforeItIsQueried)
{
    sim::TSimDrive& first = AddDrive();
    sim::TSimDrive& second = AddDrive("CD-RW YC-5232");
    TMainForm& form = Create(std::string("[Other settings]\r\nModelName=0\r\nHardwareID=0\r\n"));
    const auto yfs = File("fw.yfs", test::IdentityContainer());
    first.BecomingReadyCount = 2;
    second.BecomingReadyCount = 3;
    // The tests are counted as differences, since Create may already have sent the same command.
    const int firstTests = first.CommandCount(0x00), secondTests = second.CommandCount(0x00);
    const auto start = Sim.Clock.NowMs();
    EXPECT_EQ(Load(form, yfs), "");
    // Three and four readiness tests, five pauses of 200 ms, and both drives offered.
    EXPECT_EQ(first.CommandCount(0x00) - firstTests, 3);
    EXPECT_EQ(second.CommandCount(0x00) - secondTests, 4);
    EXPECT_EQ(Sim.Clock.NowMs() - start, 1000u);
    EXPECT_EQ(form.SelDevice.Items().size(), 2u);
}

// The container's reserved range reads as zero once loaded. The CVT pattern at 0x180 is 0x180 * 3
// = 0x480, cut to 0x80, so a range carried over from the container would show up as a wrong zero.
// The ranges therefore must not outlive the switch to a CVT image.
TEST_F(LoadAndMenu, CvtImageKeepsTheBytesAContainerReservedBefore)
{
    AddDrive().VendorHardwareId = "A3";
    TMainForm& form = Create();
    // A container whose reserved block covers 0x100..0x1FF, then a CVT image with bytes there.
    EXPECT_EQ(Load(form, File("reserved.yfs", test::IdentityContainer({}, true, {{0x100, 0x100}}))), "");
    EXPECT_EQ(form.Firmware.FirmwareData[0x180], 0);
    EXPECT_EQ(Load(form, File("image.cvt", test::CvtFile(2))), "");
    ASSERT_TRUE(form.Firmware.CvtMode);
    for (std::size_t i = 0x100; i < 0x200; ++i)
        ASSERT_EQ(form.Firmware.FirmwareData[i], static_cast<std::uint8_t>(i * 3)) << i;  // nothing cleared
}

}  // namespace
}  // namespace yfs
