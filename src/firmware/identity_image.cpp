#include "firmware/identity_image.h"

#include <algorithm>
#include <stdexcept>

namespace yfs {

namespace {

void PutField(std::vector<std::uint8_t>& image, std::size_t at, const std::string& text, std::size_t width)
{
    if (at + width > image.size()) throw std::invalid_argument("identity field outside the image");
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), width, std::uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), width), image.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutTemplate(std::vector<std::uint8_t>& image, std::size_t t, const std::string& model, const std::string& revision,
                 const std::string& hardwareId, const std::string& vendorInfo)
{
    PutField(image, t, std::string("\x05\x80\x00\x32\x5B\x00\x00\x00", 8), 8);
    PutField(image, t + 8, model, 24);
    PutField(image, t + 32, revision, 4);
    PutField(image, t + 36, std::string(2, '\0'), 2);
    PutField(image, t + 38, hardwareId, 2);
    PutField(image, t + 40, vendorInfo, 6);
}

void PutDcBlock(std::vector<std::uint8_t>& image, std::size_t t, const std::string& vendorInfo)
{
    if (t < 12) throw std::invalid_argument("a \"DC\" block needs 12 bytes in front of its template");
    PutField(image, t - 12, "DC", 2);
    PutField(image, t - 10, vendorInfo, 6);
}

}  // namespace

std::vector<std::uint8_t> MakeIdentityImage(const SIdentityImageSpec& spec)
{
    std::vector<std::uint8_t> image(spec.Size);
    std::uint32_t state = spec.Seed == 0 ? 1 : spec.Seed;
    for (auto& byte : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        auto b = static_cast<std::uint8_t>(state >> 24);
        if (b == 0x05 || b == 'Y') b ^= 0x40;
        byte = b;
    }
    const std::size_t t = spec.TemplateOffset;
    if (t < 12) throw std::invalid_argument("the template needs 12 bytes in front of it");
    PutTemplate(image, t, spec.Model, spec.Revision, spec.TemplateHardwareId, spec.VendorInfo);
    if (spec.DcVendorInfo) PutDcBlock(image, t, *spec.DcVendorInfo);
    if (spec.HwFieldId) {
        PutField(image, t - 4, "HW", 2);
        PutField(image, t - 2, *spec.HwFieldId, 2);
    }
    if (spec.SecondRevision) {
        PutTemplate(image, spec.SecondTemplateOffset, spec.Model, *spec.SecondRevision, spec.TemplateHardwareId,
                    spec.SecondVendorInfo.value_or(spec.VendorInfo));
        if (spec.SecondDcVendorInfo) PutDcBlock(image, spec.SecondTemplateOffset, *spec.SecondDcVendorInfo);
    }
    if (spec.HardwareIdBlockId) {
        const std::size_t b = spec.HardwareIdBlockOffset;
        PutField(image, b, "YOVA", 4);
        PutField(image, b + 4, std::string(12, '\0'), 12);
        PutField(image, b + 16, "HW", 2);
        PutField(image, b + 18, *spec.HardwareIdBlockId, 2);
    }
    return image;
}

}  // namespace yfs
