// Feeds arbitrary executable files to the payload locator and the packer: the input itself, and
// the updater's own payload layout with the input written over it at an offset the input picks,
// so that damaged headers, capacity words and end markers of full-size buffers are reached too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "config/parameters.h"
#include "config/payload_image.h"
#include "config/payload_locator.h"
#include "config/payload_packer.h"

namespace {

std::vector<std::uint8_t> PayloadLayoutWith(const std::uint8_t* data, std::size_t size)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&yfs::PayloadImage);
    std::vector<std::uint8_t> file(begin, begin + sizeof yfs::PayloadImage);
    if (size < 4) return file;
    std::uint32_t at = 0;
    std::memcpy(&at, data, 4);
    at %= static_cast<std::uint32_t>(file.size());
    const std::size_t n = std::min(size - 4, file.size() - at);
    std::memcpy(file.data() + at, data + 4, n);
    return file;
}

void Exercise(std::vector<std::uint8_t> file, std::span<const std::uint8_t> content)
{
    const yfs::SLocateResult located = yfs::LocatePayloadBuffers(file);
    if (located.Payload) {
        if (auto text = yfs::LocatedParameterText(file, *located.Payload))
            (void)yfs::LoadParametersFromText(text->data(), text->size());
    }
    yfs::TPayloadContents contents;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (!content.empty() && (content[0] >> i & 1) != 0) contents[i] = std::vector<std::uint8_t>(content.begin(), content.end());
    const std::vector<std::uint8_t> before = file;
    const std::string error = yfs::PackPayload(file, contents);
    // A refused packing leaves the file as it was.
    if (!error.empty() && file != before) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    Exercise(std::vector<std::uint8_t>(data, data + size), input.subspan(0, std::min<std::size_t>(size, 64)));
    Exercise(PayloadLayoutWith(data, size), input.subspan(0, std::min<std::size_t>(size, 64)));
    return 0;
}
