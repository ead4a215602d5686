// SPDX-License-Identifier: MIT
// The built executables carry their manifest as resource 1 of type RT_MANIFEST, read as the
// system reads it: the updater asks for an administrator, the tool runs as its invoker, both are
// DPI aware and name the systems they were made for, and the window's controls are the common
// controls 6.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

std::string ManifestOf(const char* executable)
{
    const HMODULE module = LoadLibraryExA(executable, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return "(not loadable)";
    std::string text;
    if (const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (const HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

const char* const SupportedSystems[] = {
    "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>",  // Vista
    "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // 7
    "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // 8
    "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // 8.1
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10 and 11
};
constexpr const char* DpiAware = "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>";
constexpr const char* CommonControls6 =
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
    "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>";

TEST(ExecutableManifest, EachExecutableCarriesItsOwn)
{
    struct SCase {
        const char* Executable;
        std::vector<std::string> Has;
        std::vector<std::string> HasNot;
    };
    const SCase cases[] = {
        {UPDATER_EXE,
         {"<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>", DpiAware, CommonControls6},
         {"asInvoker"}},
        {TOOL_EXE,
         {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", DpiAware},
         {"requireAdministrator", "Common-Controls"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Executable);
        const std::string manifest = ManifestOf(c.Executable);
        ASSERT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << manifest;
        for (const std::string& field : c.Has) EXPECT_NE(manifest.find(field), std::string::npos) << field;
        for (const char* system : SupportedSystems) EXPECT_NE(manifest.find(system), std::string::npos) << system;
        for (const std::string& field : c.HasNot) EXPECT_EQ(manifest.find(field), std::string::npos) << field;
        EXPECT_EQ(manifest.find("\r"), std::string::npos);
    }
}

}  // namespace
