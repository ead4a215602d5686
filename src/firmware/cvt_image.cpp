// SPDX-License-Identifier: MIT
#include "firmware/cvt_image.h"

#include <algorithm>
#include <cstring>

#include "config/bytes.h"

namespace yfs {

namespace {

// Recognises a Philips CVT image by its signature, checks its lengths and splits it into record
// fields and data. A file starts with the signature, while the parser works on the length-prefixed
// form, where everything lies four bytes further on. ParseCvtImage lets DescribeCvtProblem reject
// a bad buffer before it reads a field, so a refusal leaves its outputs untouched.
bool HasSignatureAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes.size() >= offset + CvtSignature.size() &&
           std::memcmp(bytes.data() + offset, CvtSignature.data(), CvtSignature.size()) == 0;
}

}  // namespace

bool IsCvtImage(std::span<const std::uint8_t> buffer)
{
    return HasSignatureAt(buffer, 4);
}

bool IsCvtFile(std::span<const std::uint8_t> file)
{
    return HasSignatureAt(file, 0);
}

std::vector<std::uint8_t> MakeLengthPrefixedCvt(std::span<const std::uint8_t> file)
{
    std::vector<std::uint8_t> buffer(4 + file.size());
    WriteBe32(buffer.data(), static_cast<std::uint32_t>(file.size()));
    std::copy(file.begin(), file.end(), buffer.begin() + 4);
    return buffer;
}

std::string DescribeCvtProblem(std::span<const std::uint8_t> buffer)
{
    if (!IsCvtImage(buffer)) return "no \"Philips\" at bytes 4 to 10";
    // The signature test has shown at least 11 bytes, so the prefix can be read and size() - 4
    // cannot wrap.
    const std::uint32_t length = ReadBe32(buffer.data());
    if (length < CvtOverhead)
        return "the length prefix " + std::to_string(length) + " is below the 40 bytes of text and trailer";
    // Added in 64 bits: a prefix of 0xFFFFFFFF would otherwise wrap to 3 and pass.
    if (std::uint64_t{length} + 4 > buffer.size())
        return "the length prefix " + std::to_string(length) + " announces more than the " +
               std::to_string(buffer.size() - 4) + " bytes that follow it";
    return {};
}

bool IsWellFormedCvtLength(std::uint64_t fileLength)
{
    // The strict comparison rejects 40 itself, where the remainder would be 0; 16424 passes and
    // 16425 does not.
    return fileLength > CvtOverhead && (fileLength - CvtOverhead) % CvtBlockSize == 0;
}

std::string CvtLengthProblem(std::uint64_t fileLength)
{
    if (IsWellFormedCvtLength(fileLength)) return {};
    return "The CVT image is " + std::to_string(fileLength) +
           " bytes long, but a whole CVT image is 40 + 16384 x n bytes (n = 1, 2, ...): this one is cut short "
           "or has bytes added, and is not flashed.";
}

bool ParseCvtImage(std::span<const std::uint8_t> buffer, SYFSParameter& record, std::span<std::uint8_t> data)
{
    if (!DescribeCvtProblem(buffer).empty()) return false;
    const std::uint32_t length = ReadBe32(buffer.data());
    const std::size_t dataLength = length - CvtOverhead;
    if (data.size() < dataLength) return false;
    // The prefix shifts the file by 4, so the trailer starts at index L: for L = 16424 the data
    // fills 40 to 16423 and the words stand at 16424 and 16426.
    record.HeaderCheckSum = ReadBe16(&buffer[length]);
    record.SecondCheckWord = ReadBe16(&buffer[length + 2]);
    const auto* ident = reinterpret_cast<const char*>(&buffer[4]);
    record.IdentText.assign(ident, std::find(ident, ident + CvtIdentLength - 1, '\0'));
    if (dataLength > 0) std::memcpy(data.data(), &buffer[CvtOverhead], dataLength);
    return true;
}

}  // namespace yfs
