// SPDX-License-Identifier: MIT
#include "firmware/error_messages.h"

#include <gtest/gtest.h>

namespace yfs {
namespace {

// The twelve texts, written out, odd spelling included.
TEST(ErrorMessages, DefaultTextsAndSilentMode)
{
    const char* const texts[ErrorMessageCount] = {
        "Load file error!",
        "Check sum error!",
        "Hardware ID error!",
        "Model name error!",
        "Drive firmware version is new!",
        "This drive is unavailble!",
        "Atapi error!",
        "New firmware error!",
        "Atapi Flash not support!",
        "IDE Flash not support!",
        "Flash Verify Error!",
        "\n\nUnable to update firmware! The action might be corrupt by other ODD drives.\n"
        "Please disconnect other ODD drives and then execute again.\n",
    };
    // The selected texts are state shared by the whole process, so the test first sets the mode it
    // expects instead of relying on what ran before.
    SelectErrorMessages(false);
    for (std::size_t i = 0; i < ErrorMessageCount; ++i) EXPECT_EQ(ErrorMessages[i], texts[i]) << i;
    // Silent mode empties the entries but keeps their number, so each index stays usable.
    SelectErrorMessages(true);
    for (std::size_t i = 0; i < ErrorMessageCount; ++i) EXPECT_EQ(ErrorMessages[i], "") << i;
    // Switching back must restore every text, and it also leaves the shared table in its normal
    // state for tests that run later.
    SelectErrorMessages(false);
    for (std::size_t i = 0; i < ErrorMessageCount; ++i) EXPECT_EQ(ErrorMessages[i], texts[i]) << i;
    // The indices the checks return.
    EXPECT_EQ(ErrorMessages[ErrLoadFile], texts[0]);
    // Callers pick a text by these named indices, so reordering the table without them would
    // report the wrong error.
    EXPECT_EQ(ErrorMessages[ErrCheckSum], texts[1]);
    EXPECT_EQ(ErrorMessages[ErrDriveUnavailable], texts[5]);
}

}  // namespace
}  // namespace yfs
