// SPDX-License-Identifier: MIT
#pragma once
// What the main window does alike on every window system, written once: the tests drive the real
// window through a backend each window system's test program implements (make the window, click,
// post input as the window system delivers it, answer boxes and file dialogs, read the native
// controls back) and instantiate the suite with it:
//   INSTANTIATE_TEST_SUITE_P(Qt, WindowBackendContract,
//                            ::testing::Values(test::SWindowBackendMaker{"Qt", &MakeQtBackend}));

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "support/form_fixture.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace yfs::test {

// Reached once everything posted before it has been dispatched: posted input arrives in order.
class IPostedMark {
public:
    virtual ~IPostedMark() = default;
    virtual bool Reached() const = 0;
};

class IWindowBackend {
public:
    virtual ~IWindowBackend() = default;

    // The window system's application object, the form's application.
    virtual ui::IApplication& Application() = 0;
    // Makes the form's window, the application's main window, shows it and dispatches what that
    // brought; Close destroys it (before its form goes).
    virtual void Open(TMainForm& form) = 0;
    virtual void Close() = 0;
    // Dispatches everything pending.
    virtual void Pump() = 0;

    // A click of a button or check box as the user makes it, handled (with the boxes and dialogs
    // it opens) before the call returns.
    virtual void Click(const ui::TControl& control) = 0;

    // Input posted as the window system delivers it, for whoever pumps next to dispatch: a click
    // of a control, a click of every menu item (how many it posted), the down arrow in the drive
    // selector with the choice it makes, the close button; then a mark behind them.
    virtual void PostClick(const ui::TControl& control) = 0;
    virtual int PostMenuClicks() = 0;
    virtual void PostNextDrive(const ui::TControl& selector) = 0;
    virtual void PostClose() = 0;
    virtual std::unique_ptr<IPostedMark> PostMark() = 0;

    // The user picks this row of the drive selector.
    virtual void ChooseRow(const ui::TControl& selector, int row) = 0;

    // The next file dialog gets this name and is confirmed (before AnswerEveryBox would cancel it).
    virtual void AnswerNextFileDialog(const std::string& path) = 0;
    // From here on every message box is answered, No where it asks, with its one button
    // otherwise, and its text written to `shown`; any other dialog is cancelled and written as
    // "dialog". Until StopAnswering.
    virtual void AnswerEveryBox(std::vector<std::string>& shown) = 0;
    virtual void StopAnswering() = 0;

    // Runs when the user closes the window.
    virtual void SetOnClose(std::function<void()> onClose) = 0;

    // The native window and controls, read back through the window system.
    struct SPlace {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        bool operator==(const SPlace&) const = default;
    };
    virtual std::string WindowTitle() = 0;
    virtual int ClientWidth() = 0;
    virtual int ClientHeight() = 0;
    virtual SPlace Place(const ui::TControl& control) = 0;  // inside its parent
    virtual bool WindowEnabled() = 0;
    virtual bool WindowVisible() = 0;
    virtual bool Enabled(const ui::TControl& control) = 0;
    virtual bool Visible(const ui::TControl& control) = 0;
    virtual bool Checked(const ui::TControl& control) = 0;
    // What the control shows as its text: a caption, an edit's text, the status bar's text.
    virtual std::string Text(const ui::TControl& control) = 0;
    virtual std::pair<int, int> ProgressRange(const ui::TControl& bar) = 0;
    virtual int ProgressPosition(const ui::TControl& bar) = 0;
    virtual int SelectedRow(const ui::TControl& selector) = 0;
    // The log's rows as the list shows them, a line wider than the list in several rows.
    virtual std::vector<std::string> LogRows(const ui::TControl& log) = 0;

    // Saves a picture of the window under this name where the test run keeps them, if it does.
    virtual void Photograph(const char* /*name*/) {}
};

void PrintTo(const IWindowBackend::SPlace& place, std::ostream* out);

// A window system's backend for the suite: its name (in the tests' names) and how to make it.
struct SWindowBackendMaker {
    const char* Name;
    std::unique_ptr<IWindowBackend> (*Make)();
};

void PrintTo(const SWindowBackendMaker& maker, std::ostream* out);

// The main window of the backend, over simulated drives behind the built-in adapter on the
// virtual clock.
class WindowBackendContract : public FormTest, public ::testing::WithParamInterface<SWindowBackendMaker> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the form with these settings (the built-in lines when none are given) and opens its
    // window. On the backend's application its boxes and dialogs are the window system's; on the
    // scripted application (app_) they answer themselves.
    TMainForm& OpenWindow(ui::IApplication& application, std::optional<std::string> parameterText = std::nullopt);
    // Writes this firmware file into the test's folder, loads it through Load's file dialog and
    // expects no box and Start usable then.
    void LoadThroughTheDialog(const std::vector<std::uint8_t>& firmware);

    std::unique_ptr<IWindowBackend> backend_;
};

}  // namespace yfs::test
