// SPDX-License-Identifier: MIT
// Which revision is newer, as drives print them: digit by digit, and no answer where the two
// texts are not written the same way.

#include <gtest/gtest.h>

#include "firmware/revision_order.h"

namespace yfs {
namespace {

TEST(RevisionOrder, DigitByDigitAsText)
{
    using O = ERevisionOrder;
    struct Case {
        const char* Drive;
        const char* Firmware;
        O Order;
    };
    const Case cases[] = {
        {"1.08", "1.08", O::Same},
        {"1.07", "1.08", O::Older},
        {"1.09", "1.08", O::Newer},
        {"1.10", "1.09", O::Newer},   // not 1.1 against 1.09 as numbers
        {"2.00", "1.99", O::Newer},
        {"0.99", "1.00", O::Older},
        {"B1.3", "B1.4", O::Older},   // the same letter where both have one
        {"1.0A", "1.0A", O::Same},
        {"1.08 ", "1.08 ", O::Same},
        {"1.0A", "1.0B", O::Unknown}, // a letter that differs: no order
        {"1.09", "1.0A", O::Unknown}, // a digit against a letter
        {"1.1A", "1.0B", O::Unknown}, // a later letter differs: the shapes are not the same
        {"1.8", "1.10", O::Unknown},  // different lengths
        {"1.08", "1.08 ", O::Unknown},
        {"1.08", "1,08", O::Unknown},
        {"", "1.08", O::Unknown},     // the drive did not answer
        {"1.08", "", O::Unknown},     // the firmware carries no revision
        {"", "", O::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareRevisions(c.Drive, c.Firmware), c.Order) << c.Drive << " against " << c.Firmware;
}

}  // namespace
}  // namespace yfs
