#pragma once
// A main window on the scripted application, with settings from a parameter text and its own
// private runtime directory, so single-instance locks of different tests never meet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "config/parameters.h"
#include "ui/scripted_application.h"

namespace yfs::test {

class TRuntimeDirectory {
public:
    TRuntimeDirectory()
    {
        char pattern[] = "/tmp/yfs-runtime-XXXXXX";
        path_ = ::mkdtemp(pattern);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        previous_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~TRuntimeDirectory()
    {
        if (previous_)
            ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> previous_;
};

inline SParameter SettingsFromText(const std::string& text)
{
    return LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class FormTest : public ::testing::Test {
protected:
    // Creates the window with these settings; the built-in lines when none are given.
    TMainForm& Create(std::optional<std::string> parameterText = std::nullopt, const std::string& title = "yfs-updater")
    {
        app_.Title = title;
        const SParameter settings =
            parameterText ? SettingsFromText(*parameterText) : LoadParametersFromText(nullptr, 0);
        form_ = std::make_unique<TMainForm>(app_, [settings] { return settings; });
        form_->FormCreate();
        return *form_;
    }

    TRuntimeDirectory runtime_;
    ui::TScriptedApplication app_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace yfs::test
