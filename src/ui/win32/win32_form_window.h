// SPDX-License-Identifier: MIT
#pragma once
// The real window of a form on the Win32 API: one native control per control at the control's
// place and size inside its parent, the menu commands as a native menu bar (rebuilt when items
// change, a check mark before the caption of a checked item) that wraps onto as many rows as the
// window's width needs, and the client area of the form's size below it. The window has a single
// fixed border with only the system menu. Changes to the controls reach the native controls
// through the form's observer; user actions reach the controls' events.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/controls.h"

struct HWND__;
struct HMENU__;
struct HFONT__;
struct HBITMAP__;

namespace yfs::ui {

// The window classes of the main window and of the two containers; the other controls are the
// system's own classes.
inline constexpr const char* FormWindowClass = "TMainForm";
inline constexpr const char* GroupBoxWindowClass = "TGroupBox";
inline constexpr const char* PanelWindowClass = "TPanel";
// Command identifiers: menu item i is FirstMenuCommand + i; controls count from FirstControlId.
inline constexpr int FirstMenuCommand = 1000;
inline constexpr int FirstControlId = 100;

class TWin32FormWindow final : public IControlObserver {
public:
    explicit TWin32FormWindow(TForm& form);
    ~TWin32FormWindow() override;
    TWin32FormWindow(const TWin32FormWindow&) = delete;
    TWin32FormWindow& operator=(const TWin32FormWindow&) = delete;

    void ControlChanged(TControl& control) override;
    // Rebuilds the menu bar from the menu items' captions, visibility and check marks.
    void SyncMenu();
    // Shows the window centred on the screen's work area.
    void Show();
    // While blocked, the window refuses the end of the session (logging off, shutting down,
    // restarting) and the system shows `reason` beside it; once unblocked it lets the session end.
    void BlockEndOfSession(bool blocked, const std::string& reason);
    bool EndOfSessionBlocked() const { return endOfSessionBlocked_; }

    // Runs when the user closes the window (not while the form is disabled).
    std::function<void()> OnClose;
    // Gets the text of an exception that escaped an event handler; the window goes on.
    std::function<void(const std::string&)> OnException;

    HWND__* Handle() const { return window_; }
    HWND__* HandleOf(const TControl& control) const;

private:
    // The window procedure, which finds this object through the window's user data.
    friend struct SFormWindowAccess;
    HWND__* CreateControl(TControl& control, HWND__* parent);
    void Sync(TControl& control);
    void SyncListBox(const TListBox& model, HWND__* handle);
    void Relayout();
    // The handlers of the window's messages; true when the message was handled.
    bool Command(unsigned id, unsigned code, HWND__* from);
    void MenuCommand(std::size_t item);
    HFONT__* FontFor(const SFont& font);
    // Runs an event of a control, catching what escapes it.
    void Guarded(const std::function<void()>& event);

    TForm& form_;
    HWND__* window_ = nullptr;
    HMENU__* menu_ = nullptr;
    HBITMAP__* tick_ = nullptr;
    std::map<const TControl*, HWND__*> handles_;
    std::map<HWND__*, TControl*> controls_;
    std::vector<TControl*> byId_;
    std::map<std::string, HFONT__*> fonts_;
    // For each list box, the first row of each of its items: a line wider than the list takes
    // several rows.
    std::map<const TControl*, std::vector<int>> firstRows_;
    bool endOfSessionBlocked_ = false;
};

}  // namespace yfs::ui
