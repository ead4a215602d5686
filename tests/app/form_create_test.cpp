// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "firmware/error_messages.h"
#include "platform/single_instance.h"
#include "support/form_fixture.h"

namespace yfs {
namespace {

using test::FormTest;

// The caption is put together from parts that bring their own trailing space: name, then version,
// then date. Hiding the date therefore leaves "Flasher v5.04f " with a space at the end, and
// hiding both leaves "Flasher ". ShowCaption=0 empties the whole caption. A Show key that is
// missing from the text counts as on, as the second row shows for the version.
TEST_F(FormTest, CaptionFromTheMainSettings)
{
    struct Case {
        const char* Text;
        const char* Caption;
    };
    const Case cases[] = {
        {"[Main]\r\nShowCaption=0", ""},
        {"[Main]\r\nProgramName=Flasher\r\nShowDate=0", "Flasher v5.04f "},
        {"[Main]\r\nProgramName=Flasher\r\nShowVersion=0", "Flasher 2005/07/28"},
        {"[Main]\r\nProgramName=Flasher\r\nShowVersion=0\r\nShowDate=0", "Flasher "},
    };
    for (const auto& c : cases) {
        // The previous form has to go before the next Create: while one is alive, another form
        // ends without showing its window, as the second-instance test below checks.
        form_.reset();
        EXPECT_EQ(Create(std::string(c.Text)).Caption(), c.Caption) << c.Text;
    }
    // With no text given, Create uses the built-in settings, which bring their own program name.
    form_.reset();
    EXPECT_EQ(Create().Caption(), "Yova Flash YFS3 Utility v5.04f 2005/07/28");
}

TEST_F(FormTest, BuiltInSettingsShowEveryMenuCommand)
{
    TMainForm& form = Create();
    // The position matters as well as the name: the native window numbers a menu command
    // FirstMenuCommand plus the item's index, so Silent1 is 1000 and the last item 1017.
    const char* order[] = {"Silent1",
                           "CheckYFSFile1",
                           "CheckYFSBuffer1",
                           "Help1",
                           "VersionInformation1",
                           "EraseFlashROM1",
                           "IDEFlash1",
                           "Drive1",
                           "OverwriteReservedBlocks1",
                           "KeepUnusedBlocks1",
                           "RepeatIDEFlashTimes1",
                           "OutputDefaultParameterFile1",
                           "OutputParameterBuffer1",
                           "OutputYFSBuffer1",
                           "GetFixDataCheckSum1",
                           "GetTestParameterFile1",
                           "IgnoreAskingQuestions1",
                           "Disable98MEAutoDetectDrive1"};
    // An ASSERT, because the loop below indexes 18 items and would read past the end of a shorter
    // list.
    ASSERT_EQ(form.Menu.Items().size(), 18u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(form.Menu.Items()[i]->Name, order[i]);
        EXPECT_TRUE(form.Menu.Items()[i]->Visible) << order[i];
    }
    EXPECT_TRUE(form.Disable98MEAutoDetectDrive1.Checked);
    EXPECT_FALSE(form.Silent1.Checked);
    EXPECT_EQ(form.Drive1.Tag, -1);
    EXPECT_EQ(form.RepeatIDEFlashTimes1.Tag, 1);
    EXPECT_FALSE(form.CheckSum);
    // The built-in settings turn this off themselves; a settings text that lacks the key gives
    // true, as the next test checks.
    EXPECT_FALSE(form.HardwareID);
    EXPECT_TRUE(form.check_verify.Checked());
    EXPECT_EQ(form.AvailableModels.size(), 2u);
}

// "Argument default value" sets check marks, tags and flags, while "Argument enabled" decides
// which items are visible. An item without a key in the second section, such as CheckYFSBuffer1,
// stays visible.
TEST_F(FormTest, PackedSettingsSetVisibilityMarksTagsAndFlags)
{
    TMainForm& form = Create(std::string(
        "[Argument default value]\r\ns=0\r\nk=1\r\nu=1\r\ni=1\r\nn=3\r\na=100\r\ny=1\r\nd=0\r\n"
        "Disable98AutoInsertNotification=0\r\n"
        "[Argument enabled]\r\ns=0\r\nc=0\r\nh=0\r\np=0\r\nDisable98AutoInsertNotification=0\r\n"
        "[Other settings]\r\nCheckSum=0\r\nModelName=1\r\nVerify=0\r\n"
        "[AvailableModelNames]\r\nYOVA    DVD-RW YD-1608  \r\n"));
    EXPECT_FALSE(form.Silent1.Visible);
    EXPECT_FALSE(form.CheckYFSFile1.Visible);
    EXPECT_TRUE(form.CheckYFSBuffer1.Visible);
    EXPECT_FALSE(form.Help1.Visible);
    EXPECT_FALSE(form.OutputDefaultParameterFile1.Visible);
    EXPECT_FALSE(form.Disable98MEAutoDetectDrive1.Visible);
    EXPECT_TRUE(form.OverwriteReservedBlocks1.Checked);
    EXPECT_TRUE(form.KeepUnusedBlocks1.Checked);
    EXPECT_TRUE(form.IDEFlash1.Checked);
    EXPECT_TRUE(form.IgnoreAskingQuestions1.Checked);
    EXPECT_FALSE(form.Disable98MEAutoDetectDrive1.Checked);
    EXPECT_EQ(form.Drive1.Tag, 3);
    // The value of a is kept twice, in the item's tag and in the form's field, and the two must
    // agree.
    EXPECT_EQ(form.RepeatIDEFlashTimes1.Tag, 100);
    EXPECT_EQ(form.RepeatIdeFlashTimes, 100);
    EXPECT_TRUE(form.EraseReservedBlocks);
    // The flag is the inverse of its menu item: u=1 checks KeepUnusedBlocks1 and clears
    // EraseUnusedBlocks, whereas k=1 sets both OverwriteReservedBlocks1 and EraseReservedBlocks.
    EXPECT_FALSE(form.EraseUnusedBlocks);
    EXPECT_FALSE(form.CheckSum);
    EXPECT_TRUE(form.HardwareID);  // code default: the key is missing
    EXPECT_TRUE(form.ModelName);
    EXPECT_FALSE(form.Verify);
    EXPECT_FALSE(form.check_verify.Checked());
    // Model lines are kept whole, with the inner run of spaces and the two trailing ones.
    EXPECT_EQ(form.AvailableModels, TLines{"YOVA    DVD-RW YD-1608  "});
}

TEST_F(FormTest, UpdaterModeIsLowerByTheFilePanel)
{
    TMainForm& file = Create(std::string("[Main]\r\nUpdater=0"));
    EXPECT_EQ(file.ClientHeight(), 554);
    EXPECT_TRUE(file.Panel2.Visible());
    EXPECT_EQ(file.Panel1.Top(), 193);
    EXPECT_EQ(file.ListBox1.Top(), 257);
    EXPECT_EQ(file.StatusBar1.Top(), 533);

    form_.reset();
    TMainForm& updater = Create(std::string("[Main]\r\nUpdater=1"));
    EXPECT_TRUE(updater.UpdaterMode);
    // Without Panel2 everything below it moves up by the same 113: Panel1 from 193 to 80, ListBox1
    // from 257 to 144, StatusBar1 from 533 to 420. The status bar thus stays 21 above the bottom
    // edge in both modes (554 - 533 and 441 - 420).
    EXPECT_EQ(updater.ClientHeight(), 554 - 113);
    EXPECT_FALSE(updater.Panel2.Visible());
    EXPECT_EQ(updater.Panel1.Top(), 80);
    EXPECT_EQ(updater.ListBox1.Top(), 144);
    EXPECT_EQ(updater.StatusBar1.Top(), 420);
}

TEST_F(FormTest, NoticeUnlessSilent)
{
    TMainForm& loud = Create();
    EXPECT_EQ(loud.ListBox1.Items(),
              (std::vector<std::string>{"Important Notice:", "Do not restart or shutdown your system",
                                        " until it prompts you to do so.", "Violating the aformentioned principle",
                                        " will damage your drive!"}));
    // Only a lower bound: the list must have been repainted during creation, but the exact number
    // of repaints is left open.
    EXPECT_GE(loud.ListBox1.RepaintCount(), 1);
    EXPECT_TRUE(loud.Label1.Visible());
    EXPECT_TRUE(loud.Edit2.Visible());
    EXPECT_FALSE(loud.BitBtn2.Enabled());  // file mode: Start waits for a firmware file
    EXPECT_TRUE(loud.SelDevice.Enabled());
    EXPECT_EQ(loud.SelDevice.Items(), std::vector<std::string>{"YOVA    DVD-RW YD-1608   1.07 050728"});

    form_.reset();
    TMainForm& silent = Create(std::string("[Argument default value]\r\ns=1"));
    EXPECT_TRUE(silent.Silent);
    EXPECT_TRUE(silent.Silent1.Checked);
    EXPECT_TRUE(silent.ListBox1.Items().empty());
    EXPECT_FALSE(silent.Label1.Visible());
    EXPECT_TRUE(app_.Boxes.empty());
    // The error table is selected with silent off at start-up, whatever the Silent setting.
    EXPECT_EQ(ErrorMessages[ErrCheckSum], "Check sum error!");
}

TEST_F(FormTest, SecondInstanceRaisesTheFirstAndShowsNothing)
{
    TMainForm& first = Create();
    ASSERT_TRUE(app_.ShowMainForm);

    // A separate application object keeps the second form's boxes, activations and termination
    // apart from those of the first.
    ui::TScriptedApplication secondApp;
    secondApp.Title = app_.Title;
    secondApp.RunningInstances = {app_.Title};
    // These settings ask for s=1 so that Silent staying false below proves they were never
    // applied.
    TMainForm second(secondApp, [] { return test::SettingsFromText("[Argument default value]\r\ns=1"); });
    second.FormCreate();
    EXPECT_FALSE(secondApp.ShowMainForm);
    EXPECT_TRUE(secondApp.Terminated);
    EXPECT_EQ(secondApp.Activated, std::vector<std::string>{app_.Title});
    EXPECT_TRUE(secondApp.Boxes.empty());
    EXPECT_FALSE(second.Silent);  // it ends before reading any settings
    EXPECT_EQ(second.TextBuffer, nullptr);

    // A different title is a different program, not brought to the front; but the drives are
    // the first one's: it ends with the reason, before any drive command.
    ui::TScriptedApplication otherApp;
    // RunningInstances stays empty here, so no title can match and the refusal has to come from
    // the drives the first form holds.
    otherApp.Title = "other-updater";
    TMainForm other(otherApp, [] { return LoadParametersFromText(nullptr, 0); });
    other.FormCreate();
    EXPECT_FALSE(otherApp.ShowMainForm);
    EXPECT_TRUE(otherApp.Activated.empty());
    // The reason is left with the platform layer instead of being shown in a box by the form.
    EXPECT_EQ(platform::LastLockRefusal(), platform::DrivesInUseText);
    EXPECT_TRUE(otherApp.Boxes.empty());
    // The first window is untouched by either.
    EXPECT_TRUE(app_.ShowMainForm);
    EXPECT_FALSE(app_.Terminated);
    EXPECT_EQ(first.Caption(), "Yova Flash YFS3 Utility v5.04f 2005/07/28");
    EXPECT_NE(first.TextBuffer, nullptr);
}

TEST_F(FormTest, ExitClosesAndReleases)
{
    TMainForm& form = Create();
    // Checks that the buffer exists first; otherwise the null pointer after the click would not
    // prove a release.
    ASSERT_NE(form.TextBuffer, nullptr);
    form.BitBtn4.Click();
    EXPECT_TRUE(app_.Terminated);
    EXPECT_EQ(form.TextBuffer, nullptr);
    EXPECT_TRUE(form.Firmware.FirmwareData.empty());
    form.FormClose();  // closing again releases nothing twice
    EXPECT_EQ(form.TextBuffer, nullptr);
    EXPECT_TRUE(form.Firmware.FirmwareData.empty());
}

}  // namespace
}  // namespace yfs
