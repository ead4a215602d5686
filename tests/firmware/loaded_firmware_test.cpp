// SPDX-License-Identifier: MIT
#include "firmware/loaded_firmware.h"

#include <gtest/gtest.h>

namespace yfs {
namespace {

// Checks that promoting a candidate copies its record and hands its image to the loaded firmware,
// leaving the slot's image empty.
TEST(LoadedFirmware, PromoteCandidateCopiesRecordAndImageAndReleasesTheSlot)
{
    SLoadedFirmware state;
    // Six old bytes against a four-byte image: a copy that only overwrote the front would leave
    // two behind.
    state.FirmwareData = {9, 9, 9, 9, 9, 9};
    SFirmwareCandidate& slot = state.Candidates[1];
    slot.Record.AtapiFlashType = 4;
    slot.Record.BankSizes = {3};
    slot.Record.IdentText = "kept";
    slot.Image = {1, 2, 3, 4};
    slot.ImageLength = 4;
    slot.Valid = false;

    state.PromoteCandidate(1);
    // The slot must still hold its record.
    EXPECT_EQ(state.CurrentFirmware, state.Candidates[1].Record);
    EXPECT_EQ(state.FirmwareData, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(state.FirmwareDataLength, 4u);
    EXPECT_TRUE(slot.Image.empty());
    EXPECT_FALSE(slot.Valid);  // the valid flag is not changed
}

}  // namespace
}  // namespace yfs
