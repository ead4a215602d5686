// SPDX-License-Identifier: MIT
// The Windows platform layer against the system itself (Wine in these tests): the registry, the
// instance mutex, loading the provider library, the drive letters, the version and the console.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "drive/aspi.h"
#include "platform/dynamic_library.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/scsi_pass_through.h"
#include "platform/single_instance.h"
#include "platform/terminal.h"
#include "platform/windows/provider_trust.h"
#include "support/temp_directory.h"

namespace yfs::platform {
namespace {

// A key of our own under HKEY_LOCAL_MACHINE, with the shape of a 9x drive's instance key.
TEST(WindowsRegistry, ValuesAndSubkeysGoToTheSystemsRegistry)
{
    IRegistry& registry = Registry();
    const std::string root = "Software\\yfs-updater-test";
    HKEY key = 0;
    // Created through the system, as our interface only opens keys that exist.
    TMemoryRegistry memory;
    ASSERT_NE(&registry, static_cast<IRegistry*>(&memory));
    const std::string instance = root + "\\YOVA____DVD-RW_YD-1608__1.07";
    // Our interface opens keys; the test makes its own through the tool Windows ships.
    ASSERT_EQ(std::system(("reg add \"HKLM\\" + instance + "\" /f >NUL 2>&1").c_str()), 0);
    ASSERT_EQ(registry.RegOpenKeyEx(HKEY_LOCAL_MACHINE, instance, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
    const std::uint8_t on[] = {1};
    EXPECT_EQ(registry.RegSetValueEx(key, "AutoInsertNotification", REG_BINARY, on, 1), ERROR_SUCCESS);
    std::uint32_t type = 0;
    std::uint8_t data[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    std::uint32_t size = sizeof data;
    EXPECT_EQ(registry.RegQueryValueEx(key, "AutoInsertNotification", type, data, size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 1);
    // Too little room: the length needed, and more data to come.
    const std::uint8_t text[] = "abcdef";
    EXPECT_EQ(registry.RegSetValueEx(key, "Text", REG_SZ, text, sizeof text), ERROR_SUCCESS);
    size = 2;
    EXPECT_EQ(registry.RegQueryValueEx(key, "Text", type, data, size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(registry.RegQueryValueEx(key, "Missing", type, data, size), ERROR_REG_FILE_NOT_FOUND);
    EXPECT_EQ(registry.RegCloseKey(key), ERROR_SUCCESS);

    // The parent lists the instance key by name; past the last one there are no more items.
    HKEY parent = 0;
    ASSERT_EQ(registry.RegOpenKeyEx(HKEY_LOCAL_MACHINE, root, KEY_ALL_ACCESS, parent), ERROR_SUCCESS);
    std::string name;
    EXPECT_EQ(registry.RegEnumKeyEx(parent, 0, name, 256), ERROR_SUCCESS);
    EXPECT_EQ(name, "YOVA____DVD-RW_YD-1608__1.07");
    EXPECT_EQ(registry.RegEnumKeyEx(parent, 1, name, 256), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(registry.RegCloseKey(parent), ERROR_SUCCESS);
    EXPECT_EQ(registry.RegOpenKeyEx(HKEY_LOCAL_MACHINE, root + "\\Missing", KEY_ALL_ACCESS, parent),
              ERROR_REG_FILE_NOT_FOUND);
    std::system("reg delete \"HKLM\\Software\\yfs-updater-test\" /f >NUL 2>&1");
}

// One holder of a title at a time, across the system: the mutex of that name.
TEST(WindowsSingleInstance, TheNamedMutexAdmitsOneHolderPerTitle)
{
    TSingleInstanceLock first, second, other;
    EXPECT_TRUE(first.Acquire("yfs-updater windows test"));
    EXPECT_FALSE(second.Acquire("yfs-updater windows test"));
    EXPECT_FALSE(second.Refused());  // another instance runs: that is no refusal
    EXPECT_TRUE(other.Acquire("yfs-updater windows test 2"));
    first.Release();
    EXPECT_TRUE(second.Acquire("yfs-updater windows test"));
    // A title with a backslash names no object namespace.
    EXPECT_EQ(TitleFileName("Yova\\Demo"), "Yova_Demo");
    TSingleInstanceLock slashed;
    EXPECT_TRUE(slashed.Acquire("Yova\\Demo"));
    EXPECT_FALSE(slashed.Refused());
    // No window of that class and title: nothing to bring to the front.
    EXPECT_FALSE(BringRunningInstanceToFront("yfs-updater windows test"));
}

// The provider is taken from a full path in the executable's folder (or the one given), with its
// entry points under their plain names.
TEST(WindowsDynamicLibrary, TheSimulatedProviderLoadsWithUndecoratedEntryPoints)
{
    TDynamicLibrary library;
    std::string reason;
    ASSERT_EQ(library.LoadTrusted(SIM_PROVIDER_DIR, "WNASPI32.DLL", reason), TDynamicLibrary::ELoad::Loaded) << reason;
    EXPECT_NE(library.Symbol("GetASPI32SupportInfo"), nullptr);
    EXPECT_NE(library.Symbol("SendASPI32Command"), nullptr);
    EXPECT_EQ(library.Symbol("_SendASPI32Command"), nullptr);
    // The library reads its settings beside itself: its folder is the one it was loaded from.
    const std::string folder = ModuleDirectoryOf(library.Symbol("SendASPI32Command"));
    EXPECT_TRUE(std::filesystem::equivalent(folder, SIM_PROVIDER_DIR)) << folder;

    EXPECT_EQ(library.LoadTrusted(SIM_PROVIDER_DIR, "MISSING.DLL", reason), TDynamicLibrary::ELoad::Absent);
    EXPECT_FALSE(library.IsLoaded());
    // A bare name would go through the system's search order (the working directory among it).
    EXPECT_FALSE(library.Load("WNASPI32.DLL"));
    EXPECT_EQ(library.LoadTrusted("relative\\folder", "WNASPI32.DLL", reason), TDynamicLibrary::ELoad::Refused);

    // A file that is no library is found, checked, and fails to load, with the system's reason.
    test::TTempDirectory temp;
    { std::FILE* file = std::fopen((temp.Root() / "WNASPI32.DLL").string().c_str(), "wb"); std::fputs("no library", file); std::fclose(file); }
    EXPECT_EQ(library.LoadTrusted(temp.Root().string(), "WNASPI32.DLL", reason), TDynamicLibrary::ELoad::Failed);
    EXPECT_EQ(reason.rfind("it cannot be loaded (", 0), 0u) << reason;
    // A folder in place of the file is no library either.
    std::filesystem::create_directory(temp.Root() / "FOLDER.DLL");
    EXPECT_EQ(library.LoadTrusted(temp.Root().string(), "FOLDER.DLL", reason), TDynamicLibrary::ELoad::Refused);
}

// The provider's folder as an installation leaves it. Program Files' descriptor: owned by the
// installer service, which with the system and the administrators may change it; the users may
// read and run; the creator-owner entry and the others marked inherit-only (IO) pass on to what
// is made inside and grant nothing on the folder itself.
constexpr const char* TrustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::string ProgramFilesLike(const std::string& extra)
{
    const std::string ti = TrustedInstaller;
    return "O:" + ti + "G:" + ti + "D:PAI(A;;FA;;;" + ti + ")(A;CIIO;GA;;;" + ti +
           ")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)"
           "(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)" +
           extra;
}

TEST(WindowsProviderTrust, AnInstallationFolderPassesAndAWritableOneDoesNot)
{
    struct SCase {
        const char* Name;
        std::string Sddl;
        bool Trusted;
    };
    const SCase cases[] = {
        {"Program Files", ProgramFilesLike(""), true},
        {"users may write", ProgramFilesLike("(A;OICI;0x1301bf;;;BU)"), false},
        {"everyone may write", ProgramFilesLike("(A;;FA;;;WD)"), false},
        {"users may write what is made inside only", ProgramFilesLike("(A;OICIIO;GA;;;BU)"), true},
        {"owned by the users", "O:BUD:(A;;FA;;;SY)", false},
        {"no access list", "O:BA", false},
    };
    for (const SCase& c : cases) {
        const std::string reason = UntrustedDescriptorBecause(c.Sddl, "folder");
        EXPECT_EQ(reason.empty(), c.Trusted) << c.Name << ": " << reason;
    }
}

TEST(WindowsDynamicLibrary, TheExecutablesOwnFolderAndTitle)
{
    const std::string folder = ExecutableDirectory();
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder[1], ':') << folder;
    EXPECT_NE(folder.back(), '\\');
    EXPECT_EQ(ExecutableTitle(), "windows_platform_tests");
    EXPECT_EQ(ExecutablePath(), folder + "\\windows_platform_tests.exe");
}

TEST(WindowsVersion, TheSystemReportsTheNtFamily)
{
    SOsVersionInfo info{};
    info.dwPlatformId = 0;
    ASSERT_TRUE(GetVersionEx(info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

// Letters as the system has them: C is a fixed disk in every Wine prefix, A is no drive, and a
// letter outside A..Z names nothing. Opening a drive that is not there fails with the system's error.
TEST(WindowsPassThrough, DriveLettersAndTheirDevices)
{
    IScsiPassThrough& drives = ScsiPassThrough();
    EXPECT_EQ(drives.GetDriveType(2), 3u);  // DRIVE_FIXED
    EXPECT_EQ(drives.GetDriveType(26), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(drives.GetDriveType(-1), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(drives.DeviceName(4), "E:");
    int absent = -1;
    for (int letter = 25; letter >= 2 && absent < 0; --letter)
        if (drives.GetDriveType(letter) == DRIVE_NO_ROOT_DIR) absent = letter;
    ASSERT_GE(absent, 0);
    EXPECT_EQ(drives.OpenDrive(absent, GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_NE(drives.GetLastError(), 0u);
    EXPECT_EQ(drives.OpenDrive(26, GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(drives.GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Under ctest the standard streams are files and pipes, not a console.
TEST(WindowsConsole, RedirectedStreamsAreNoTerminal)
{
    EXPECT_FALSE(IsTerminal(1));
    EXPECT_EQ(TerminalColumns(1), 0);
    EXPECT_FALSE(IsTerminal(-1));
    EXPECT_STREQ(SignalName(ESignal::Interrupt), "Ctrl-C");
    EXPECT_EQ(SignalExitCode(ESignal::Terminate), 143);
}

// Ctrl-C reaches the hook, once per key press, on the thread that raised it, and not after the
// hook is gone.
std::atomic<int> heard{0};
std::atomic<int> lastHeard{-1};

TEST(WindowsConsole, TheControlHandlerCallsTheHook)
{
    heard = 0;
    {
        TInterruptHook hook([](ESignal which) {
            ++heard;
            lastHeard = static_cast<int>(which);
        });
        RaiseSignal(ESignal::Interrupt);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(lastHeard, static_cast<int>(ESignal::Interrupt));
        RaiseSignal(ESignal::HangUp);
        EXPECT_EQ(heard, 2);
        EXPECT_EQ(lastHeard, static_cast<int>(ESignal::HangUp));
    }
}

}  // namespace
}  // namespace yfs::platform
