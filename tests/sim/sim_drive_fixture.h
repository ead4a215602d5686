// SPDX-License-Identifier: MIT
#pragma once
// A simulated drive with a flash, on the virtual clock, and the steps of a download sent to it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/flash/sim_flash_protocol.h"
#include "sim/sim_drive.h"

namespace yfs::test {

using Cdb = std::array<std::uint8_t, 12>;

// One command of a download: its block, its direction, its byte count and, for data out, the
// image offset the data comes from.
struct SStep {
    Cdb Block;
    sim::EDataDirection Direction = sim::EDataDirection::Out;
    std::uint32_t Length = 0;
    std::uint32_t ImageOffset = 0;
};

// A change to one step of a good download that the drive must refuse.
struct SBreak {
    const char* Name;
    std::size_t Step;
    int Byte;              // the block byte to change, or -1
    std::uint8_t Value;
    int LengthChange = 0;  // added to the step's byte count
    sim::SSense Sense{0x05, 0x24, 0x00};
    std::uint32_t OffsetChange = 0;  // added to the image offset of the step's data
};

class TSimDriveFixture : public ::testing::Test {
protected:
    // A drive of flash `type` whose flash holds `old` at address 0 and FFh after it.
    sim::TSimDrive& MakeDrive(const std::string& type, std::uint32_t size, std::vector<std::uint8_t> old,
                              std::vector<sim::SFlashRange> reserved = {})
    {
        sim::SFlashSetup setup;
        setup.Size = size;
        setup.InitImage = std::move(old);
        setup.Reserved = std::move(reserved);
        const std::string error = drive_.SetUpFlash(type, setup);
        EXPECT_EQ(error, "");
        // The MTK commits of these tests are written by hand and carry no header checksum; the
        // commit's sum check has tests of its own. The ALI blocks carry their image sum.
        if (drive_.Protocol() != nullptr && type != "2") drive_.Protocol()->CheckImageSum = false;
        drive_.DiscInTray = true;
        return drive_;
    }

    sim::SCommandOutcome Send(const Cdb& cdb, sim::EDataDirection direction = sim::EDataDirection::None,
                              std::uint8_t* data = nullptr, std::uint32_t length = 0)
    {
        return drive_.Execute(cdb.data(), data, length, direction);
    }

    // Sends the steps; the outcome of each.
    std::vector<sim::SCommandOutcome> Run(const std::vector<SStep>& steps, std::vector<std::uint8_t> image)
    {
        std::vector<sim::SCommandOutcome> outcomes;
        for (const SStep& step : steps) {
            std::vector<std::uint8_t> buffer(std::max<std::size_t>(step.Length, 1), 0);
            if (step.Direction == sim::EDataDirection::Out)
                for (std::uint32_t i = 0; i < step.Length && step.ImageOffset + i < image.size(); ++i)
                    buffer[i] = image[step.ImageOffset + i];
            outcomes.push_back(Send(step.Block, step.Direction, step.Length > 0 ? buffer.data() : nullptr, step.Length));
        }
        return outcomes;
    }

    // Every step GOOD.
    static void ExpectAllGood(const std::vector<sim::SCommandOutcome>& outcomes)
    {
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            EXPECT_TRUE(outcomes[i].Good) << "step " << i << " sense " << int(outcomes[i].Sense.Key) << "/"
                                          << std::hex << int(outcomes[i].Sense.Asc);
    }

    // Each break of a good download is refused at its step and leaves the old flash.
    void ExpectBreaksRefused(const std::string& type, std::uint32_t size, const std::vector<SStep>& good,
                             const std::vector<std::uint8_t>& image, const std::vector<SBreak>& breaks)
    {
        for (const SBreak& b : breaks) {
            SCOPED_TRACE(b.Name);
            drive_ = sim::TSimDrive();
            const std::vector<std::uint8_t> old(size, 0x11);
            MakeDrive(type, size, old);
            std::vector<SStep> steps = good;
            if (b.Byte >= 0) steps[b.Step].Block[static_cast<std::size_t>(b.Byte)] = b.Value;
            steps[b.Step].Length = static_cast<std::uint32_t>(static_cast<int>(steps[b.Step].Length) + b.LengthChange);
            steps[b.Step].ImageOffset += b.OffsetChange;
            const auto outcomes = Run(steps, image);
            ASSERT_FALSE(outcomes[b.Step].Good);
            EXPECT_EQ(outcomes[b.Step].Sense.Key, b.Sense.Key);
            EXPECT_EQ(outcomes[b.Step].Sense.Asc, b.Sense.Asc);
            EXPECT_EQ(drive_.Flash()->Bytes(), old);
            EXPECT_FALSE(drive_.Busy());
        }
    }

    platform::TVirtualClock clock_;
    platform::TScopedClock useClock_{clock_};
    sim::TSimDrive drive_;
};

// An image of `size` bytes, byte i = (i * 7 + i / 251) mod 256 with no zero run.
inline std::vector<std::uint8_t> PatternImage(std::uint32_t size)
{
    std::vector<std::uint8_t> image(size);
    for (std::uint32_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
    return image;
}

}  // namespace yfs::test
