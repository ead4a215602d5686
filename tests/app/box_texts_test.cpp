// SPDX-License-Identifier: MIT
// The texts of the boxes the window shows, written out: the option toggles from both start
// states, the load of a container that yields no image, and no box for a container whose
// reserved block reaches past its image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "firmware/firmware_load.h"
#include "firmware/firmware_identity.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;

class BoxTexts : public test::FormTest {
protected:
    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (const auto& box : app_.Boxes) texts.push_back(box.Text);
        app_.Boxes.clear();
        return texts;
    }
};

// Each toggle shows the text of the state it leaves, then the other one.
TEST_F(BoxTexts, OptionTogglesFromBothStartStates)
{
    struct Toggle {
        ui::TMenuItem& (*Item)(TMainForm&);
        const char* FromSet;    // the settings' key at 1
        const char* FromClear;  // at 0
    };
    const Toggle toggles[] = {
        {[](TMainForm& f) -> ui::TMenuItem& { return f.Silent1; }, "Not Silent now", "Silent now"},
        {[](TMainForm& f) -> ui::TMenuItem& { return f.OverwriteReservedBlocks1; }, "Not Erase Reserved Blocks now", "Erase Resrved Blocks now"},
        // EraseUnusedBlocks is set when u is 0.
        {[](TMainForm& f) -> ui::TMenuItem& { return f.KeepUnusedBlocks1; }, "Erase Unused Blocks now", "Not Erase Unused Blocks now"},
        {[](TMainForm& f) -> ui::TMenuItem& { return f.RepeatIDEFlashTimes1; }, "Not repeat IDE flash time now", "repeat IDE flash time now"},
    };
    for (const bool set : {true, false}) {
        form_.reset();
        const std::string v = set ? "1" : "0";
        TMainForm& form = Create("[Argument default value]\r\ns=" + v + "\r\nk=" + v + "\r\nu=" + v + "\r\na=" + v + "\r\n");
        app_.Boxes.clear();
        for (const Toggle& t : toggles) {
            t.Item(form).Click();
            t.Item(form).Click();
            EXPECT_EQ(Shown(), (std::vector<std::string>{set ? t.FromSet : t.FromClear, set ? t.FromClear : t.FromSet}))
                << "start " << v;
        }
    }
}

// A YFS3 header with no banks yields no image: the load stops before parsing.
TEST_F(BoxTexts, ContainerWithoutBanksIsRefusedByLength)
{
    std::vector<std::uint8_t> header(0x38, 0);
    const char magic[] = "YOVA FILE SYSTEM";
    std::copy(magic, magic + 16, header.begin());
    header[0x18] = '3';
    header[0x28] = 0x00;  // MaxBankSize 0x10000, BankCount 0
    header[0x2A] = 0x01;
    const fs::path path = fs::path(runtime_.Path()) / "empty.yfs";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()),
                                                static_cast<std::streamsize>(header.size()));
    TMainForm& form = Create();
    app_.Boxes.clear();
    app_.DialogAnswers.push_back(path.string());
    form.BitBtn1.Click();
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "GetYFSLength");
    EXPECT_EQ(app_.Boxes[0].Caption, "Error");
    EXPECT_EQ(app_.Boxes[0].Flags, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_FALSE(form.BitBtn2.Enabled());
}

// A YFS3 reserved block reaching past the image loads like the older layout's fixed blocks: no
// box, and the block is cleared up to the image's end only.
TEST_F(BoxTexts, ReservedBlockPastTheImageLoadsWithoutABox)
{
    AddDrive().VendorHardwareId = "A3";
    const auto container = test::IdentityContainer({}, true, {{0x1FFF0, 0x100}});
    const fs::path path = fs::path(runtime_.Path()) / "past.yfs";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(container.data()),
                                                static_cast<std::streamsize>(container.size()));
    SFirmwareLoad expected = LoadFirmwareFile(container);
    ASSERT_TRUE(expected.Loaded()) << expected.Failure;
    ASSERT_EQ(expected.Image.size(), 0x20000u);
    std::fill(expected.Image.begin() + 0x1FFF0, expected.Image.end(), std::uint8_t{0});
    char sum[8];
    std::snprintf(sum, sizeof sum, "%04X", CheckSum16(expected.Image));

    TMainForm& form = Create();
    app_.Boxes.clear();
    app_.DialogAnswers.push_back(path.string());
    form.BitBtn1.Click();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(form.BitBtn2.Enabled());
    EXPECT_EQ(form.Edit2.Text(), sum);
}

}  // namespace
}  // namespace yfs
