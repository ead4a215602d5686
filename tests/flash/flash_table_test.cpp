#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/flash_window.h"

namespace yfs {
namespace {

using namespace yfs::test;

TEST(FlashTableTest, EveryFlashTypeMeetsItsProcedure)
{
    const std::pair<std::uint8_t, TAtapiFlashProcedure> cases[] = {
        {0, nullptr},        {1, AtapiFlashMtk},  {2, AtapiFlashAli},  {3, AtapiFlashMtk},   {4, AtapiFlashMtk3},
        {5, AtapiFlashMtk},  {6, AtapiFlashMtk5}, {7, AtapiFlashMtk6}, {8, nullptr},         {255, nullptr},
    };
    for (const auto& [type, procedure] : cases) EXPECT_EQ(FindAtapiFlashProcedure(type), procedure) << int{type};
    EXPECT_EQ(AtapiFlashTable().size(), 7u);
}

class FlashWindowTest : public FlashTest {};

TEST_F(FlashWindowTest, LogLinesAndTheBanner)
{
    ListBox1.AddItem("Flashing the drive...");
    const long pumps = App.Pumps;
    ShowWarningBanner(Context);
    EXPECT_EQ(App.Pumps - pumps, 1);
    const std::vector<std::string> lines = {"Flashing the drive...", "WARNING !!!", "Please wait for at least one minute!",
                                            "Flashing is processing..."};
    EXPECT_EQ(Log(), lines);
    EXPECT_EQ(ListBox1.ItemIndex(), 3);
    EXPECT_EQ(ListBox1.RepaintCount(), 3);

    DeleteFirstLogLine(Context);
    EXPECT_EQ(Log(), std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_EQ(ListBox1.ItemIndex(), 2);
}

}  // namespace
}  // namespace yfs
