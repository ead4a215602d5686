// Feeds arbitrary executable files to the payload locator and the packer: the input itself, and
// for some inputs the updater's own payload layout with the input written over it at an offset
// the input picks, so that damaged headers, capacity words and end markers of full-size buffers
// are reached too.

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

// The buffers are reused from run to run: the layout is megabytes, and allocating it anew for
// every input would leave the fuzzer waiting on the allocator.
std::vector<std::uint8_t>& Scratch(int which)
{
    static std::vector<std::uint8_t> buffers[2];
    return buffers[which];
}

void PayloadLayoutWith(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& file)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&yfs::PayloadImage);
    file.assign(begin, begin + sizeof yfs::PayloadImage);
    if (size < 4) return;
    std::uint32_t at = 0;
    std::memcpy(&at, data, 4);
    at %= static_cast<std::uint32_t>(file.size());
    const std::size_t n = std::min(size - 4, file.size() - at);
    std::memcpy(file.data() + at, data + 4, n);
}

void Exercise(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> content)
{
    const yfs::SLocateResult located = yfs::LocatePayloadBuffers(file);
    if (located.Payload) {
        if (auto text = yfs::LocatedParameterText(file, *located.Payload))
            (void)yfs::LoadParametersFromText(text->data(), text->size());
    }
    yfs::TPayloadContents contents;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (!content.empty() && (content[0] >> i & 1) != 0) contents[i] = std::vector<std::uint8_t>(content.begin(), content.end());
    std::vector<std::uint8_t>& before = Scratch(1);
    before.assign(file.begin(), file.end());
    const std::string error = yfs::PackPayload(file, contents);
    // A refused packing leaves the file as it was.
    if (!error.empty() && file != before) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const std::span<const std::uint8_t> content = input.subspan(0, std::min<std::size_t>(size, 64));
    std::vector<std::uint8_t>& file = Scratch(0);
    file.assign(data, data + size);
    Exercise(file, content);
    // The full layout is megabytes and slow to search under the sanitizers: one input in sixteen
    // (low four bits of the first byte clear) damages it, the others are files of their own.
    if (size > 0 && (data[0] & 0x0F) == 0) {
        PayloadLayoutWith(data, size, file);
        Exercise(file, content);
    }
    return 0;
}
