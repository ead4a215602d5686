// SPDX-License-Identifier: MIT
#include "drive/command_names.h"

#include <cstdio>

namespace yfs {

// Turns the numeric codes of a packet command and its outcome into text for traces and failure
// messages. Each table lookup scans from the top and takes the first match. A code without a row
// falls back to its number, except an additional sense code, which comes back as an empty string.
// A command block is tested for the vendor signature first and looked up by opcode only after
// that. Nothing is kept between calls.
std::string HexCode(std::uint8_t value)
{
    // Two digits, the "h" and the terminating NUL take four of the eight bytes; 0x0C becomes
    // "0Ch", with its leading zero kept.
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

namespace {

struct SCodeName {
    std::uint8_t Code;
    const char* Name;
};

// N is deduced from the table, so rows can be added without a count to update. The result is null
// for a code without a row, and callers must test for that before they build a std::string from
// it.
template <std::size_t N>
const char* Find(const SCodeName (&table)[N], std::uint8_t code)
{
    for (const SCodeName& entry : table)
        if (entry.Code == code) return entry.Name;
    return nullptr;
}

// 5Ah stands here under its standard name; CommandName takes out the vendor commands that share
// this opcode before it looks here.
constexpr SCodeName Opcodes[] = {
    {0x00, "TEST UNIT READY"}, {0x03, "REQUEST SENSE"},  {0x12, "INQUIRY"},
    {0x1B, "START STOP UNIT"}, {0x25, "READ CAPACITY"},  {0x28, "READ(10)"},
    {0x3B, "WRITE BUFFER"},    {0x3C, "READ BUFFER"},    {0x4A, "GET EVENT STATUS NOTIFICATION"},
    {0x5A, "MODE SENSE(10)"},  {0xFA, "CVT BLOCK WRITE"}, {0xFD, "ALI BLOCK WRITE"},
};

// Keys 0Ch and 0Fh have no row, so SenseKeyName shows them as "0Ch" and "0Fh".
constexpr SCodeName SenseKeys[] = {
    {0x0, "NO SENSE"},        {0x1, "RECOVERED ERROR"}, {0x2, "NOT READY"},       {0x3, "MEDIUM ERROR"},
    {0x4, "HARDWARE ERROR"},  {0x5, "ILLEGAL REQUEST"}, {0x6, "UNIT ATTENTION"},  {0x7, "DATA PROTECT"},
    {0x8, "BLANK CHECK"},     {0x9, "VENDOR SPECIFIC"}, {0xA, "COPY ABORTED"},    {0xB, "ABORTED COMMAND"},
    {0xD, "VOLUME OVERFLOW"}, {0xE, "MISCOMPARE"},
};

// Ascq is an int because every value from 0 to 255 can be a real qualifier; -1 lies outside that
// range.
struct SAdditionalSense {
    std::uint8_t Asc;
    int Ascq;  // -1: any qualifier
    const char* Name;
};

// Order matters for code 04h: its -1 row must stay below the exact ones, or it would hide them.
// 04/08 stops at the long write row, while 04/03 passes all the exact rows and gets the plain
// "LOGICAL UNIT NOT READY".
constexpr SAdditionalSense AdditionalSenses[] = {
    {0x04, 0x00, "LOGICAL UNIT NOT READY, CAUSE NOT REPORTABLE"},
    {0x04, 0x01, "LOGICAL UNIT IS IN PROCESS OF BECOMING READY"},
    {0x04, 0x02, "LOGICAL UNIT NOT READY, INITIALIZING COMMAND REQUIRED"},
    {0x04, 0x07, "LOGICAL UNIT NOT READY, OPERATION IN PROGRESS"},
    {0x04, 0x08, "LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS"},
    {0x04, -1, "LOGICAL UNIT NOT READY"},
    {0x0C, 0x00, "WRITE ERROR"},
    {0x11, 0x00, "UNRECOVERED READ ERROR"},
    {0x1A, 0x00, "PARAMETER LIST LENGTH ERROR"},
    {0x20, 0x00, "INVALID COMMAND OPERATION CODE"},
    {0x21, 0x00, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
    {0x24, 0x00, "INVALID FIELD IN CDB"},
    {0x25, 0x00, "LOGICAL UNIT NOT SUPPORTED"},
    {0x26, 0x00, "INVALID FIELD IN PARAMETER LIST"},
    {0x28, 0x00, "NOT READY TO READY CHANGE, MEDIUM MAY HAVE CHANGED"},
    {0x29, -1, "POWER ON, RESET, OR BUS DEVICE RESET OCCURRED"},
    {0x2C, 0x00, "COMMAND SEQUENCE ERROR"},
    {0x3A, -1, "MEDIUM NOT PRESENT"},
    {0x3E, -1, "LOGICAL UNIT HAS NOT SELF-CONFIGURED YET"},
    {0x44, 0x00, "INTERNAL TARGET FAILURE"},
    {0x53, 0x02, "MEDIUM REMOVAL PREVENTED"},
};

// The three status bytes have a table each because the same number differs between them: 02h is
// SS_ABORTED as a request status but CHECK CONDITION as a target status.
constexpr SCodeName SrbStatuses[] = {
    {0x00, "SS_PENDING"},    {0x01, "SS_COMP"},      {0x02, "SS_ABORTED"},     {0x04, "SS_ERR"},
    {0x80, "SS_INVALID_CMD"}, {0x81, "SS_INVALID_HA"}, {0x82, "SS_NO_DEVICE"}, {0xE8, "SS_NO_ADAPTERS"},
};

constexpr SCodeName HostStatuses[] = {
    {0x00, "HASTAT_OK"},          {0x09, "HASTAT_TIMEOUT"},       {0x0B, "HASTAT_COMMAND_TIMEOUT"},
    {0x0D, "HASTAT_MESSAGE_REJECT"}, {0x0E, "HASTAT_BUS_RESET"},  {0x0F, "HASTAT_PARITY_ERROR"},
    {0x10, "HASTAT_REQUEST_SENSE_FAILED"}, {0x11, "HASTAT_SEL_TO"}, {0x12, "HASTAT_DO_DU"},
    {0x13, "HASTAT_BUS_FREE"},    {0x14, "HASTAT_PHASE_ERR"},
};

constexpr SCodeName TargetStatuses[] = {
    {0x00, "GOOD"}, {0x02, "CHECK CONDITION"}, {0x08, "BUSY"}, {0x18, "RESERVATION CONFLICT"},
    {0x28, "TASK SET FULL"},
};

std::string NameOr(const char* name, std::uint8_t code)
{
    return name != nullptr ? std::string(name) : HexCode(code);
}

}  // namespace

// The signature alone is not enough: the opcode must be 5Ah as well. For 5A 00 38 59 4F A0 the
// bytes 59h and 4Fh are 'Y' and 'O', so the result is A0h.
std::optional<std::uint8_t> VendorFunctionByte(const std::uint8_t cdb[12])
{
    if (cdb[0] == 0x5A && cdb[3] == 'Y' && cdb[4] == 'O') return cdb[5];
    return std::nullopt;
}

std::string CommandName(const std::uint8_t cdb[12])
{
    // The test is for a present value, not a non-zero one, so function 00h is still named as a
    // vendor command. It must come before the opcode lookup, which would call these commands MODE
    // SENSE(10).
    if (const auto function = VendorFunctionByte(cdb)) return "vendor YO class " + HexCode(cdb[2]) + " function " + HexCode(*function);
    const char* name = Find(Opcodes, cdb[0]);
    return name != nullptr ? std::string(name) : "opcode " + HexCode(cdb[0]);
}

std::string SenseKeyName(std::uint8_t key)
{
    return NameOr(Find(SenseKeys, key), key);
}

std::string AdditionalSenseName(std::uint8_t asc, std::uint8_t ascq)
{
    for (const SAdditionalSense& entry : AdditionalSenses)
        if (entry.Asc == asc && (entry.Ascq < 0 || entry.Ascq == ascq)) return entry.Name;
    // Empty rather than a hex value, so that a caller which already prints both codes can leave
    // the name out.
    return {};
}

std::string SrbStatusName(std::uint8_t status)
{
    return NameOr(Find(SrbStatuses, status), status);
}

std::string HostStatusName(std::uint8_t status)
{
    return NameOr(Find(HostStatuses, status), status);
}

std::string TargetStatusName(std::uint8_t status)
{
    return NameOr(Find(TargetStatuses, status), status);
}

// Has its own row type because these codes are 32 bits wide: 1460 would not fit the 8-bit Code of
// SCodeName.
std::string PlatformErrorName(std::uint32_t error)
{
    struct SErrorName {
        std::uint32_t Code;
        const char* Name;
    };
    // The errors a drive's open or pass-through call meets, with the values the system gives them.
    static constexpr SErrorName Errors[] = {
        {1, "ERROR_INVALID_FUNCTION"},      {2, "ERROR_FILE_NOT_FOUND"},        {3, "ERROR_PATH_NOT_FOUND"},
        {5, "ERROR_ACCESS_DENIED"},         {6, "ERROR_INVALID_HANDLE"},        {8, "ERROR_NOT_ENOUGH_MEMORY"},
        {21, "ERROR_NOT_READY"},            {23, "ERROR_CRC"},                  {27, "ERROR_SECTOR_NOT_FOUND"},
        {29, "ERROR_WRITE_FAULT"},          {30, "ERROR_READ_FAULT"},           {31, "ERROR_GEN_FAILURE"},
        {32, "ERROR_SHARING_VIOLATION"},    {50, "ERROR_NOT_SUPPORTED"},        {87, "ERROR_INVALID_PARAMETER"},
        {121, "ERROR_SEM_TIMEOUT"},         {122, "ERROR_INSUFFICIENT_BUFFER"}, {170, "ERROR_BUSY"},
        {995, "ERROR_OPERATION_ABORTED"},   {1110, "ERROR_MEDIA_CHANGED"},      {1112, "ERROR_NO_MEDIA_IN_DRIVE"},
        {1117, "ERROR_IO_DEVICE"},          {1167, "ERROR_DEVICE_NOT_CONNECTED"}, {1460, "ERROR_TIMEOUT"},
        {1617, "ERROR_DEVICE_REMOVED"},     {1784, "ERROR_INVALID_USER_BUFFER"},
    };
    for (const SErrorName& entry : Errors)
        if (entry.Code == error) return entry.Name;
    // Unlike the byte codes, an unlisted error is shown in decimal, so 1234 gives "error 1234".
    return "error " + std::to_string(error);
}

}  // namespace yfs
