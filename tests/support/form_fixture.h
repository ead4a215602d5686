// SPDX-License-Identifier: MIT
#pragma once
// A main window on the scripted application, with settings from a parameter text and its own
// private runtime directory, so single-instance locks of different tests never meet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/main_form.h"
#include "config/parameters.h"
#include "support/environment.h"
#include "support/sim_transport.h"
#include "support/temp_directory.h"
#include "ui/scripted_application.h"

namespace yfs::test {

// A private runtime directory (XDG_RUNTIME_DIR) for the life of the object.
class TRuntimeDirectory {
public:
    TRuntimeDirectory() : path_(dir_.Root().string()), variable_("XDG_RUNTIME_DIR", path_) {}
    const std::string& Path() const { return path_; }

private:
    TTempDirectory dir_;
    std::string path_;
    TScopedEnvironment variable_;
};

inline SParameter SettingsFromText(const std::string& text)
{
    return LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Payload buffers for a test: each given buffer holds its content, zero-filled to capacity.
class TTestPayload {
public:
    void Fill(EPayloadBuffer buffer, const std::vector<std::uint8_t>& content)
    {
        auto& bytes = buffers_[static_cast<std::size_t>(buffer)];
        bytes.assign(PayloadBufferLayout(buffer).Capacity, 0);
        std::copy(content.begin(), content.end(), bytes.begin());
    }
    TPayloadSource Source()
    {
        return [this](EPayloadBuffer buffer) {
            const auto& bytes = buffers_[static_cast<std::size_t>(buffer)];
            return std::span<const std::uint8_t>(bytes);
        };
    }

private:
    std::array<std::vector<std::uint8_t>, PayloadBufferLayouts.size()> buffers_;
};

// The main window on the scripted application, with simulated drives behind the built-in
// adapter (one plain drive unless the test adds its own) and the virtual clock.
class FormTest : public ::testing::Test {
protected:
    sim::TSimDrive& AddDrive(const std::string& product = "DVD-RW YD-1608")
    {
        sim::TSimDrive& drive = Sim.PassThrough.AddDrive(nextLetter_++);
        drive.Vendor = "YOVA";
        drive.Product = product;
        drive.Revision = "1.07";
        drive.VendorInfo = "050728";
        drive.DiscInTray = true;
        return drive;
    }

    // Starts the transport (if no test did) and creates the window with these settings; the
    // built-in lines when none are given.
    TMainForm& Create(std::optional<std::string> parameterText = std::nullopt, const std::string& title = "yfs-updater")
    {
        return CreateOn(app_, std::move(parameterText), title);
    }

    // The same on another application (a real window system's).
    TMainForm& CreateOn(ui::IApplication& application, std::optional<std::string> parameterText = std::nullopt,
                        const std::string& title = "yfs-updater")
    {
        if (!transportStarted_) {
            if (nextLetter_ == 2) AddDrive();
            Sim.StartBuiltIn();
            transportStarted_ = true;
        }
        application.Title = title;
        const SParameter settings =
            parameterText ? SettingsFromText(*parameterText) : LoadParametersFromText(nullptr, 0);
        form_ = std::make_unique<TMainForm>(application, [settings] { return settings; }, Payload.Source());
        form_->FormCreate();
        return *form_;
    }

    void StartTransport()
    {
        Sim.StartBuiltIn();
        transportStarted_ = true;
    }

    // The transport over the simulated ASPI provider, with these drives (the 9x family has no
    // built-in adapter).
    void StartProviderTransport()
    {
        Sim.StartProvider();
        transportStarted_ = true;
    }

    TSimTransport Sim;
    TTestPayload Payload;
    TRuntimeDirectory runtime_;
    ui::TScriptedApplication app_;
    std::unique_ptr<TMainForm> form_;

private:
    int nextLetter_ = 2;
    bool transportStarted_ = false;
};

}  // namespace yfs::test
