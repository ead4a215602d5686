// SPDX-License-Identifier: MIT
// Feeds arbitrary executable files to the payload locator and the packer: the input itself, and
// for some inputs the updater's own payload layout with the input written over it at an offset
// the input picks, so that damaged headers, capacity words and end markers of full-size buffers
// are reached too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "config/parameters.h"
#include "config/payload_image.h"
#include "config/payload_locator.h"
#include "config/payload_packer.h"

namespace {

// The updater's own payload layout, megabytes long: copied once, and after every input only the
// bytes the input or the packer changed are put back, so an input costs what it touches.
class TLayout {
public:
    TLayout()
    {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(&yfs::PayloadImage);
        pristine_.assign(begin, begin + sizeof yfs::PayloadImage);
        file_ = pristine_;
    }

    // The layout with the input's bytes written over it at an offset the input picks.
    std::vector<std::uint8_t>& With(const std::uint8_t* data, std::size_t size)
    {
        patch_ = {};
        if (size < 4) return file_;
        std::uint32_t at = 0;
        std::memcpy(&at, data, 4);
        at %= static_cast<std::uint32_t>(file_.size());
        const std::size_t n = std::min(size - 4, file_.size() - at);
        std::memcpy(file_.data() + at, data + 4, n);
        patch_ = {data + 4, at, n};
        Touched(at, n);
        return file_;
    }

    // True when the file is still the layout with the input written over it, compared in place.
    bool Unchanged() const
    {
        const std::uint8_t* file = file_.data();
        const std::uint8_t* pristine = pristine_.data();
        const std::size_t end = patch_.At + patch_.Count;
        return std::memcmp(file, pristine, patch_.At) == 0 &&
               (patch_.Count == 0 || std::memcmp(file + patch_.At, patch_.Data, patch_.Count) == 0) &&
               std::memcmp(file + end, pristine + end, file_.size() - end) == 0;
    }

    void Touched(std::size_t offset, std::size_t count) { touched_.push_back({offset, count}); }

    void Restore()
    {
        for (const auto& [offset, count] : touched_)
            std::memcpy(file_.data() + offset, pristine_.data() + offset, std::min(count, file_.size() - offset));
        touched_.clear();
    }

private:
    std::vector<std::uint8_t> pristine_;
    std::vector<std::uint8_t> file_;
    std::vector<std::pair<std::size_t, std::size_t>> touched_;
    struct SPatch {
        const std::uint8_t* Data = nullptr;
        std::size_t At = 0;
        std::size_t Count = 0;
    } patch_;
};

// Packs the content into the buffers the first content byte picks; a refused packing must leave
// the file as it was (`unchanged` says whether it did). `touched` hears every range a successful
// packing may have written.
template <typename TUnchanged, typename TTouched>
void Exercise(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> content, TUnchanged&& unchanged,
              TTouched&& touched)
{
    const yfs::SLocateResult located = yfs::LocatePayloadBuffers(file);
    if (located.Payload) {
        if (auto text = yfs::LocatedParameterText(file, *located.Payload))
            (void)yfs::LoadParametersFromText(text->data(), text->size());
    }
    yfs::TPayloadContents contents;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (!content.empty() && (content[0] >> i & 1) != 0) contents[i] = std::vector<std::uint8_t>(content.begin(), content.end());
    const std::string error = yfs::PackPayload(file, contents);
    if (!error.empty()) {
        if (!unchanged()) __builtin_trap();
        return;
    }
    if (located.Payload)
        for (const yfs::SLocatedBuffer& buffer : located.Payload->Buffers) touched(buffer.ContentOffset, buffer.Capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TLayout layout;
    const std::span<const std::uint8_t> input(data, size);
    const std::span<const std::uint8_t> content = input.subspan(0, std::min<std::size_t>(size, 64));
    static std::vector<std::uint8_t> file;
    file.assign(data, data + size);
    Exercise(file, content, [&] { return std::equal(file.begin(), file.end(), data, data + size); },
             [](std::size_t, std::size_t) {});
    // One input in sixteen (low four bits of the first byte clear) damages the full layout; the
    // others are files of their own.
    if (size > 0 && (data[0] & 0x0F) == 0) {
        std::vector<std::uint8_t>& full = layout.With(data, size);
        Exercise(full, content, [] { return layout.Unchanged(); },
                 [](std::size_t offset, std::size_t count) { layout.Touched(offset, count); });
        layout.Restore();
    }
    return 0;
}
