// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/error_messages.h"
#include "firmware/firmware_identity.h"
#include "firmware/firmware_matching.h"
#include "firmware/identity_image.h"

namespace yfs {
namespace {

// A candidate slot holding an image with this identity; its header checksum agrees with the
// image unless `damaged`.
SFirmwareCandidate Candidate(const std::string& model, const std::string& hardwareId, bool damaged = false,
                             std::uint32_t seed = 1)
{
    SIdentityImageRecipe recipe;
    recipe.Size = 0x8000;
    recipe.Model = model;
    recipe.Revision = "1.08";
    recipe.HardwareIdBlockId = hardwareId;
    // The seed lets images of the same identity differ in content, so a test can tell by the bytes
    // which slot was taken.
    recipe.Seed = seed;
    SFirmwareCandidate slot;
    slot.Image = MakeIdentityImage(recipe);
    slot.ImageLength = static_cast<std::uint32_t>(slot.Image.size());
    // Adding 1 gives a wrong value even when the sum is 0xFFFF, since the cast then wraps to 0.
    slot.Record.HeaderCheckSum = static_cast<std::uint16_t>(CheckSum16(slot.Image) + (damaged ? 1 : 0));
    slot.Record.AtapiFlashType = 4;
    return slot;
}

// The two models differ only in their last two digits, so a comparison of just the beginning would
// confuse them.
const std::string ModelA = "YOVA    DVD-RW YD-1608  ";
const std::string ModelB = "YOVA    DVD-RW YD-1610  ";

// Resets the shared error texts before each test, because the tests compare them word for word,
// and owns the model list that the checks point to.
class FirmwareMatching : public ::testing::Test {
protected:
    void SetUp() override { SelectErrorMessages(false); }
    SFirmwareChecks Checks(bool model, bool hardwareId)
    {
        // The hardware ID flag comes before the model flag here, the reverse of the parameters.
        // Both are bool, so a swap would compile unnoticed. The fourth flag, the available-model
        // list, stays off; models_ is passed by address and must outlive the checks.
        return {true, hardwareId, model, false, &models_};
    }
    TLines models_;
};

TEST_F(FirmwareMatching, DamagedCandidateIsDroppedAndNeverPromoted)
{
    // Slot 1 damaged, slot 2 good: the good one is promoted, the damaged one can never be flashed.
    SLoadedFirmware f;
    f.Candidates[0] = Candidate(ModelA, "A3", true, 1);
    f.Candidates[1] = Candidate(ModelA, "A3", false, 2);
    // Candidate() leaves Valid alone, so an unused slot has to be switched off by hand or it would
    // take part in the check.
    f.Candidates[2].Valid = false;
    // Copied before the call, because vetting changes the slots and FirmwareData.
    const std::vector<std::uint8_t> good = f.Candidates[1].Image;
    // The second argument says that the firmware comes as candidates. Dropping slot 1 leaves a
    // single one, which needs no drive to decide and becomes the chosen firmware at once.
    EXPECT_EQ(VetLoadedFirmware(f, true, Checks(true, true)), std::nullopt);
    EXPECT_FALSE(f.Candidates[0].Valid);
    EXPECT_TRUE(f.Candidates[0].Image.empty());
    EXPECT_TRUE(f.FirmwareChosen);
    EXPECT_EQ(f.CandidateCount, 1);
    EXPECT_EQ(f.FirmwareData, good);

    // Three candidates, one damaged: two stay open, nothing is promoted yet.
    SLoadedFirmware three;
    three.Candidates[0] = Candidate(ModelA, "A3", false, 1);
    three.Candidates[1] = Candidate(ModelB, "B1", true, 2);
    three.Candidates[2] = Candidate(ModelB, "B1", false, 3);
    EXPECT_EQ(VetLoadedFirmware(three, true, Checks(true, true)), std::nullopt);
    // Two good candidates remain, so FirmwareData stays empty until a drive's model and ID decide
    // between them.
    EXPECT_EQ(three.CandidateCount, 2);
    EXPECT_FALSE(three.FirmwareChosen);
    EXPECT_FALSE(three.Candidates[1].Valid);
    EXPECT_TRUE(three.FirmwareData.empty());

    // All damaged.
    SLoadedFirmware none;
    for (auto& slot : none.Candidates) slot = Candidate(ModelA, "A3", true);
    EXPECT_EQ(VetLoadedFirmware(none, true, Checks(true, true)), "No YFS matching in CheckFirmare");
}

TEST_F(FirmwareMatching, SingleFirmwareAndCvtAndNothingLoaded)
{
    SLoadedFirmware empty;
    // With false as the second argument the slots are not consulted; FirmwareData is empty, which
    // counts as a failed load.
    EXPECT_EQ(VetLoadedFirmware(empty, false, Checks(true, true)), "Load file error!");

    SLoadedFirmware damaged;
    SFirmwareCandidate slot = Candidate(ModelA, "A3", true);
    // A single firmware lives in FirmwareData and CurrentFirmware instead of a slot, so the parts
    // of the candidate are copied there by hand.
    damaged.FirmwareData = slot.Image;
    damaged.FirmwareDataLength = slot.ImageLength;
    damaged.CurrentFirmware = slot.Record;
    EXPECT_EQ(VetLoadedFirmware(damaged, false, Checks(true, true)), "Check sum error!");
    damaged.CvtMode = true;  // a CVT image is not checked
    EXPECT_EQ(VetLoadedFirmware(damaged, false, Checks(true, true)), std::nullopt);
}

TEST_F(FirmwareMatching, DriveFilterOverIdentityTexts)
{
    SLoadedFirmware open;
    open.Candidates[0] = Candidate(ModelA, "A3", false, 1);
    open.Candidates[1] = Candidate(ModelB, "B1", false, 2);
    open.Candidates[2].Valid = false;

    // Besides the verdict, each case fixes how often the drive is asked for its texts, since the
    // filter should ask for no more than it needs.
    struct SCase {
        const char* name;
        bool model, hardwareId;
        std::string driveModel, driveId;
        bool fits;
        int modelReads, idReads;
    };
    // Model and ID are looked up separately over all open candidates, so ModelA with B1 passes
    // although no single candidate has both. This filter only narrows down the drives;
    // ChooseCandidateForDrive demands the pair.
    const SCase cases[] = {
        {"both checks off: every drive", false, false, ModelB, "ZZ", true, 0, 0},
        {"model of one candidate", true, false, ModelB, "ZZ", true, 1, 0},
        {"model of none: the ID is not read", true, true, "OTHER", "A3", false, 1, 0},
        {"model of one, ID of the other", true, true, ModelA, "B1", true, 1, 1},
        {"ID of none", true, true, ModelA, "C7", false, 1, 1},
        {"empty texts of a silent drive", true, true, "", "", false, 1, 0},
    };
    for (const SCase& c : cases) {
        int modelReads = 0, idReads = 0;
        // The texts are functions called on demand, which lets the counters show that a model that
        // fits no candidate ends the test before the ID is read.
        const SDriveTexts texts{[&] { ++modelReads; return c.driveModel; }, [&] { ++idReads; return c.driveId; }};
        EXPECT_EQ(DriveFitsFirmware(open, true, Checks(c.model, c.hardwareId), texts), c.fits) << c.name;
        EXPECT_EQ(modelReads, c.modelReads) << c.name;
        EXPECT_EQ(idReads, c.idReads) << c.name;
    }

    // The available-model list reads the model again and needs an exact row.
    models_ = {ModelA};
    // The identity checks are off and only the list is on. The ID reader is null, so this path
    // must not call it.
    SFirmwareChecks listed{false, false, false, true, &models_};
    int reads = 0;
    EXPECT_TRUE(DriveFitsFirmware(open, true, listed, {[&] { ++reads; return ModelA; }, nullptr}));
    // 23 of the 24 characters: one missing trailing blank is enough to miss the row.
    EXPECT_FALSE(DriveFitsFirmware(open, true, listed, {[&] { ++reads; return ModelA.substr(0, 23); }, nullptr}));
    EXPECT_EQ(reads, 2);
}

TEST_F(FirmwareMatching, CandidateForTheDriveNeedsModelAndIdentifierTogether)
{
    // Slot 0 shares only the model with the drive asked for and slot 2 only the ID, so matching on
    // either one alone would be ambiguous.
    SLoadedFirmware f;
    f.Candidates[0] = Candidate(ModelA, "A3", false, 1);
    f.Candidates[1] = Candidate(ModelA, "B1", false, 2);
    f.Candidates[2] = Candidate(ModelB, "B1", false, 3);
    // Kept as a copy, since the choice alters the slots.
    const std::vector<std::uint8_t> chosen = f.Candidates[1].Image;
    EXPECT_EQ(ChooseCandidateForDrive(f, ModelA, "B1"), std::nullopt);
    EXPECT_EQ(f.FirmwareData, chosen);
    EXPECT_FALSE(f.Candidates[0].Valid);
    EXPECT_FALSE(f.Candidates[2].Valid);
    // The choice holds for drives of that model and identifier only; the other candidates' drives
    // would get a firmware that is not theirs.
    auto drive = [](const std::string& model, const std::string& id) {
        // The texts are captured by value because the returned functions run after this lambda's
        // parameters are gone.
        return SDriveTexts{[model] { return model; }, [id] { return id; }};
    };
    EXPECT_TRUE(ChosenFirmwareFitsDrive(f, true, drive(ModelA, "B1")));
    EXPECT_FALSE(ChosenFirmwareFitsDrive(f, true, drive(ModelA, "A3")));
    EXPECT_FALSE(ChosenFirmwareFitsDrive(f, true, drive(ModelB, "B1")));
    // One firmware from the start, or a loaded file: no choice was made, every offered drive fits.
    f.FirmwareChosen = true;
    // The same firmware refused ModelB above; setting the flag switches the comparison with the
    // drive off.
    EXPECT_TRUE(ChosenFirmwareFitsDrive(f, true, drive(ModelB, "C1")));
    // Cleared again so that the next result can only come from the second argument, false for
    // firmware that did not come as candidates.
    f.FirmwareChosen = false;
    EXPECT_TRUE(ChosenFirmwareFitsDrive(f, false, drive(ModelB, "C1")));

    // Two different images with one identity: nothing says which one is right, so the choice is
    // refused instead of taking the first.
    SLoadedFirmware twins;
    twins.Candidates[0] = Candidate(ModelA, "A3", false, 1);
    twins.Candidates[1] = Candidate(ModelA, "A3", false, 2);
    twins.Candidates[2].Valid = false;
    EXPECT_EQ(ChooseCandidateForDrive(twins, ModelA, "A3"), "The number of conforming YFS are more than one.\n");
    EXPECT_EQ(ChooseCandidateForDrive(twins, ModelB, "A3"), "No conforming YFS");
}

TEST_F(FirmwareMatching, ReservedBlocksAreClearedInsideTheImageOnly)
{
    SLoadedFirmware f;
    f.FirmwareData.assign(16, 0xEE);
    f.FirmwareDataLength = 16;
    // Each pair is an address and a length: {2, 3} clears 2 to 4, {14, 100} is clipped to 14 and
    // 15, and {40, 4} starts past the 16 bytes and clears nothing.
    f.CurrentFirmware.ReserveBlocks = {{2, 3}, {14, 100}, {40, 4}};
    ClearReservedBlocks(f);
    // The 0xEE fill makes every cleared byte visible, and the unchanged size shows that a block
    // reaching past the end does not enlarge the image.
    const std::vector<std::uint8_t> expected{0xEE, 0xEE, 0, 0, 0, 0xEE, 0xEE, 0xEE,
                                             0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0};
    EXPECT_EQ(f.FirmwareData, expected);
}

}  // namespace
}  // namespace yfs
