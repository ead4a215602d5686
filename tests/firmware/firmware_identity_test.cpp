// SPDX-License-Identifier: MIT
#include "firmware/firmware_identity.h"

#include <gtest/gtest.h>

#include <functional>

#include "firmware/error_messages.h"
#include "firmware/identity_image.h"

namespace yfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 24 characters, with the padding blanks inside and at the end. The blanks are part of the name,
// and comparisons depend on them.
const std::string Model = "YOVA    DVD-RW YD-1608  ";

// The plain starting point: one template with its own revision, vendor info and hardware ID, and
// none of the optional structures. Tests add to a fresh copy what they want to examine.
SIdentityImageRecipe DemoRecipe()
{
    SIdentityImageRecipe recipe;
    recipe.Size = 0x8000;
    recipe.Model = Model;
    recipe.Revision = "1.07";
    recipe.VendorInfo = "050728";
    recipe.TemplateHardwareId = "T1";
    return recipe;
}

TEST(CheckSum16, WrapsAt65536)
{
    // 0xFF + 0xFF + 0x02 = 0x200, a sum that still fits in 16 bits.
    EXPECT_EQ(CheckSum16(Bytes{0xFF, 0xFF, 0x02}), 0x0200);
    // 258 x 255 = 65790, and 65790 - 65536 = 254 = 0xFE: the carry out of 16 bits is dropped.
    EXPECT_EQ(CheckSum16(Bytes(258, 0xFF)), 0x00FE);
    EXPECT_EQ(CheckSum16(Bytes(0x30000, 0xFF)), static_cast<std::uint16_t>(0x30000u * 0xFF));
    EXPECT_EQ(CheckSum16(Bytes{}), 0);
}

TEST(FindInquiryTemplates, ListsEveryMatchInOrder)
{
    // The pattern 05 80 00 stands at 0 and at 3. The 05 80 at offset 6 ends the image without its
    // third byte and does not count.
    const Bytes image{0x05, 0x80, 0x00, 0x05, 0x80, 0x00, 0x05, 0x80};
    EXPECT_EQ(FindInquiryTemplates(image), (std::vector<std::size_t>{0, 3}));
    EXPECT_TRUE(FindInquiryTemplates(Bytes{0x05, 0x80}).empty());
}

TEST(FirmwareIdentity, ReadsTheFieldsTheStructuresSelect)
{
    struct Case {
        const char* What;
        // Changes the demo recipe for one case; the fields below it are what the getters must then
        // return.
        std::function<void(SIdentityImageRecipe&)> Shape;
        std::uint8_t FlashType;
        std::string Revision, VendorInfo, HardwareId;
    };
    const Case cases[] = {
        {"template only", [](SIdentityImageRecipe&) {}, 1, "1.07", "050728", "T1"},
        {"DC block", [](SIdentityImageRecipe& s) { s.DcVendorInfo = "DCINFO"; }, 1, "1.07", "DCINFO", "T1"},
        {"HW field", [](SIdentityImageRecipe& s) { s.HwFieldId = "H2"; }, 1, "1.07", "050728", "H2"},
        {"block beats HW field",
         [](SIdentityImageRecipe& s) {
             // Both places hold an ID, so the result shows which one is preferred: B3 from the
             // block, not H2 from the field.
             s.HwFieldId = "H2";
             s.HardwareIdBlockId = "B3";
         },
         1, "1.07", "050728", "B3"},
        {"MTK6 reads the second template",
         [](SIdentityImageRecipe& s) {
             // Flash type 7 takes the revision and vendor info from the second template, while the
             // hardware ID still comes from the first, T1.
             s.SecondRevision = "2.00";
             s.SecondVendorInfo = "SECOND";
         },
         7, "2.00", "SECOND", "T1"},
        // The "DC" test looks in front of the first template, the vendor info in front of the second.
        {"MTK6 with DC blocks",
         [](SIdentityImageRecipe& s) {
             s.DcVendorInfo = "DCINFO";
             s.SecondRevision = "2.00";
             s.SecondDcVendorInfo = "DC2NDV";
         },
         7, "2.00", "DC2NDV", "T1"},
        {"MTK6 with a DC block only in front of the second template",
         [](SIdentityImageRecipe& s) {
             // With no "DC" in front of the first template, the block in front of the second is
             // ignored and that template's own vendor info, SECOND, is returned.
             s.SecondRevision = "2.00";
             s.SecondVendorInfo = "SECOND";
             s.SecondDcVendorInfo = "DC2NDV";
         },
         7, "2.00", "SECOND", "T1"},
        {"MTK6 without a second template", [](SIdentityImageRecipe&) {}, 7, std::string(MissingFirmwareIdentity),
         std::string(MissingFirmwareIdentity), "T1"},
    };
    for (const auto& c : cases) {
        // A new recipe for each case, so that one case's additions do not leak into the next.
        SIdentityImageRecipe recipe = DemoRecipe();
        c.Shape(recipe);
        const Bytes image = MakeIdentityImage(recipe);
        // The model name takes no flash type, and even the cases with a second template expect the
        // same name.
        EXPECT_EQ(GetFirmwareModelName(image), Model) << c.What;
        EXPECT_EQ(GetFirmwareVersion(image, c.FlashType), c.Revision) << c.What;
        EXPECT_EQ(GetFirmwareVendorInfo(image, c.FlashType), c.VendorInfo) << c.What;
        EXPECT_EQ(GetFirmwareHardwareId(image), c.HardwareId) << c.What;
    }
}

TEST(FirmwareIdentity, TextsEndAtTheFirstZeroByte)
{
    SIdentityImageRecipe recipe = DemoRecipe();
    // The zero byte is appended as a character, because inside a literal it would end the
    // std::string there. The name read back stops after ten characters.
    recipe.Model = std::string("YOVA    DV") + '\0' + "D-RW YD-1608  ";
    EXPECT_EQ(GetFirmwareModelName(MakeIdentityImage(recipe)), "YOVA    DV");
}

TEST(FirmwareIdentity, MissingOrCutOffStructuresMatchNoDrive)
{
    // An image filled with 0x11 cannot contain 05 80 00, so no template is found.
    const Bytes noTemplate(0x100, 0x11);
    for (const std::string& text : {GetFirmwareModelName(noTemplate), GetFirmwareVersion(noTemplate, 1),
                                    GetFirmwareVendorInfo(noTemplate, 1), GetFirmwareHardwareId(noTemplate)})
        EXPECT_EQ(text, MissingFirmwareIdentity);
    // Longer than the 24-character model field, so the placeholder can never equal a text read
    // from a full field.
    EXPECT_GT(MissingFirmwareIdentity.size(), 24u);

    // A template so close to the end that its fields leave the image.
    Bytes nearEnd(0x40, 0x11);
    // Only 16 bytes remain from offset 0x30 to the end, while the template's hardware ID alone
    // lies 38 bytes into it.
    nearEnd[0x30] = 0x05;
    nearEnd[0x31] = 0x80;
    nearEnd[0x32] = 0x00;
    EXPECT_EQ(GetFirmwareModelName(nearEnd), MissingFirmwareIdentity);
    EXPECT_EQ(GetFirmwareHardwareId(nearEnd), MissingFirmwareIdentity);
    // A template at the very start cannot carry a "DC" or "HW" prefix.
    Bytes atStart(0x40, 0x11);
    atStart[0] = 0x05;
    atStart[1] = 0x80;
    atStart[2] = 0x00;
    // Lengths of 6 and 2 show that the template's own fields were read; nothing in front of offset
    // 0 may be touched to look for a prefix.
    EXPECT_EQ(GetFirmwareVendorInfo(atStart, 1).size(), 6u);
    EXPECT_EQ(GetFirmwareHardwareId(atStart).size(), 2u);
    // A hardware-ID block is known by "YOVA" and "HW" alone. When the end of the image cuts its
    // ID field, the block still wins over the template's ID, and the ID matches no drive.
    struct Cut {
        std::size_t Yova;  // offset of "YOVA" from the end of the image
        bool IsBlock;
        std::string Id;
    };
    const Cut cuts[] = {
        {20, true, "Q7"},                                   // whole block
        {19, true, std::string(MissingFirmwareIdentity)},   // one ID byte inside
        {18, true, std::string(MissingFirmwareIdentity)},   // "HW" the last two bytes
        {17, false, "T9"},                                  // "H" the last byte: no block, template's ID
    };
    for (const Cut& c : cuts) {
        Bytes image(0x80, 0x11);
        image[0x10] = 0x05;  // a template whose own ID is "T9"
        image[0x11] = 0x80;
        image[0x12] = 0x00;
        // The template keeps its own hardware ID at offsets 38 and 39.
        image[0x10 + 38] = 'T';
        image[0x10 + 39] = '9';
        // Counting from the end moves the block towards the edge: with 19, b is 109, "HW" lies at
        // 125 and 126, 'Q' at 127, and '7' falls outside.
        const std::size_t b = image.size() - c.Yova;
        std::copy_n("YOVA", 4, image.begin() + static_cast<std::ptrdiff_t>(b));
        const char tail[] = {'H', 'W', 'Q', '7'};
        // "HW" belongs 16 bytes after "YOVA", with the ID right behind it. The second condition
        // drops whatever would lie past the end, which produces the cut.
        for (std::size_t i = 0; i < 4 && b + 16 + i < image.size(); ++i) image[b + 16 + i] = static_cast<std::uint8_t>(tail[i]);
        EXPECT_EQ(FindHardwareIdBlocks(image), c.IsBlock ? std::vector<std::size_t>{b} : std::vector<std::size_t>{})
            << c.Yova;
        EXPECT_EQ(GetFirmwareHardwareId(image), c.Id) << c.Yova;
    }
}

TEST(CheckFirmwareData, ChecksumAndAvailableModels)
{
    SelectErrorMessages(false);
    const Bytes image = MakeIdentityImage(DemoRecipe());
    SYFSParameter good;
    good.HeaderCheckSum = CheckSum16(image);
    SYFSParameter damaged = good;
    // Flipping the lowest bit guarantees a value other than the real checksum.
    damaged.HeaderCheckSum ^= 1;
    const TLines rows{"YOVA    CD-RW YC-5232   ", Model};
    // The same model without its two trailing blanks; rows are compared exactly, so it must not
    // match.
    const TLines rowsWithoutBlanks{"YOVA    DVD-RW YD-1608"};

    // The empty list does no harm here because the model check is switched off; with the check on,
    // the same list refuses the image below.
    EXPECT_EQ(CheckFirmwareData(image, good, true, false, {}), std::nullopt);
    EXPECT_EQ(CheckFirmwareData(image, damaged, true, true, rows), "Check sum error!");
    // With the checksum test off, the damaged record passes and only the model list decides.
    EXPECT_EQ(CheckFirmwareData(image, damaged, false, true, rows), std::nullopt);
    EXPECT_EQ(CheckFirmwareData(image, good, true, true, rowsWithoutBlanks), "This drive is unavailble!");
    EXPECT_EQ(CheckFirmwareData(image, good, true, true, {}), "This drive is unavailble!");

    // Silent mode empties the texts; an empty text still fails.
    SelectErrorMessages(true);
    // The result holds an empty string, which differs from std::nullopt: a caller must ask whether
    // there is a value, not whether the text is empty.
    EXPECT_EQ(CheckFirmwareData(image, damaged, true, false, {}), "");
    for (auto entry : ErrorMessages) EXPECT_TRUE(entry.empty());
    SelectErrorMessages(false);
    for (std::size_t i = 0; i < ErrorMessageCount; ++i) EXPECT_EQ(ErrorMessages[i], DefaultErrorMessages[i]);
}

}  // namespace
}  // namespace yfs
