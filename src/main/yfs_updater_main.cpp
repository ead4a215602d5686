// The updater executable. It carries the payload buffers; the support options print what this
// very process loaded from them.

#include <cstdio>
#include <cstring>
#include <string>

#include "config/payload_image.h"
#include "config/settings_view.h"

namespace {

int PrintVersion()
{
    const auto& image = yfs::PayloadImage;
    std::printf("yfs-updater %s %s\n", reinterpret_cast<const char*>(image.ProgramVersionText.data()),
                reinterpret_cast<const char*>(image.ProgramDateText.data()));
    return 0;
}

int PrintSettings()
{
    for (const std::string& line : yfs::FormatSettingsLines(yfs::LoadParameters())) std::printf("%s\n", line.c_str());
    return 0;
}

int PrintUsage(const char* unknown)
{
    if (unknown != nullptr) std::fprintf(stderr, "yfs-updater: unknown option %s\n", unknown);
    std::fprintf(stderr,
                 "usage: yfs-updater [--version | --settings]\n"
                 "  --version   print the program version and date\n"
                 "  --settings  print the settings this updater starts with\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return PrintVersion();
    if (argc == 2 && std::strcmp(argv[1], "--settings") == 0) return PrintSettings();
    if (argc >= 2) return PrintUsage(argv[1]);
    std::fprintf(stderr, "yfs-updater: the updater window is not part of this build yet\n");
    return PrintUsage(nullptr);
}
