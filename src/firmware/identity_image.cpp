// SPDX-License-Identifier: MIT
#include "firmware/identity_image.h"

#include <algorithm>
#include <stdexcept>

namespace yfs {

namespace {

void PutField(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text, std::size_t width)
{
    // The full width must fit, even when the text is shorter. The check comes before any write, so
    // a refused field changes nothing.
    if (at + width > image.size()) throw std::invalid_argument("identity field outside the image");
    // Clearing the whole width first keeps filler bytes from showing behind a short text.
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), width, std::uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), width), image.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutTemplate(std::vector<std::uint8_t>& image, std::size_t t, const std::string& model, const std::string& revision,
                 const std::string& hardwareId, const std::string& vendorInfo)
{
    // The length is given because the bytes contain zeros; without it the string would end after
    // the second byte.
    PutField(image, t, std::string("\x05\x80\x00\x32\x5B\x00\x00\x00", 8), 8);
    PutField(image, t + 8, model, 24);
    PutField(image, t + 32, revision, 4);
    // These two bytes between revision and hardware ID would otherwise keep filler. A whole
    // template covers 46 bytes.
    PutField(image, t + 36, std::string(2, '\0'), 2);
    PutField(image, t + 38, hardwareId, 2);
    PutField(image, t + 40, vendorInfo, 6);
}

void PutDcBlock(std::vector<std::uint8_t>& image, std::size_t t, const std::string& vendorInfo)
{
    // The offset is unsigned, so a smaller one would wrap round in the subtractions below.
    if (t < 12) throw std::invalid_argument("a \"DC\" block needs 12 bytes in front of its template");
    PutField(image, t - 12, "DC", 2);
    // The block ends at t - 5, which leaves the last four bytes before the template free for the
    // "HW" field.
    PutField(image, t - 10, vendorInfo, 6);
}

}  // namespace

std::vector<std::uint8_t> MakeIdentityImage(const SIdentityImageRecipe& recipe)
{
    std::vector<std::uint8_t> image(recipe.Size);
    // A state of zero would stay zero through the shifts and XORs, so seed 0 is replaced and gives
    // the same image as seed 1.
    std::uint32_t state = recipe.Seed == 0 ? 1 : recipe.Seed;
    for (auto& byte : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        auto b = static_cast<std::uint8_t>(state >> 24);
        // Flipping this bit turns 0x05 into 0x45 and 'Y' (0x59) into 0x19, neither of which is an
        // excluded value.
        if (b == 0x05 || b == 'Y') b ^= 0x40;
        byte = b;
    }
    const std::size_t t = recipe.TemplateOffset;
    if (t < 12) throw std::invalid_argument("the template needs 12 bytes in front of it");
    PutTemplate(image, t, recipe.Model, recipe.Revision, recipe.TemplateHardwareId, recipe.VendorInfo);
    if (recipe.DcVendorInfo) PutDcBlock(image, t, *recipe.DcVendorInfo);
    if (recipe.HwFieldId) {
        PutField(image, t - 4, "HW", 2);
        PutField(image, t - 2, *recipe.HwFieldId, 2);
    }
    if (recipe.SecondRevision) {
        // The second template repeats the model and hardware ID. Its vendor settings have no
        // effect unless a second revision is given.
        PutTemplate(image, recipe.SecondTemplateOffset, recipe.Model, *recipe.SecondRevision, recipe.TemplateHardwareId,
                    recipe.SecondVendorInfo.value_or(recipe.VendorInfo));
        if (recipe.SecondDcVendorInfo) PutDcBlock(image, recipe.SecondTemplateOffset, *recipe.SecondDcVendorInfo);
    }
    if (recipe.HardwareIdBlockId) {
        const std::size_t b = recipe.HardwareIdBlockOffset;
        PutField(image, b, "YOVA", 4);
        PutField(image, b + 4, std::string(12, '\0'), 12);
        PutField(image, b + 16, "HW", 2);
        PutField(image, b + 18, *recipe.HardwareIdBlockId, 2);
    }
    return image;
}

}  // namespace yfs
