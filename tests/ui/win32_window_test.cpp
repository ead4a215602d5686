// SPDX-License-Identifier: MIT
// The native Win32 window, read back through the window system: the controls stand where the
// form's layout table puts them, with their classes, captions and fonts; the menu bar holds the
// eighteen commands in order with their check marks drawn and wraps without taking room from the
// client area; the boxes, the dialogs' filters, the exception box, pumping and the answer to a
// second start. What every window does alike runs from window_backend_contract.cpp against this
// window's backend. Run under Wine with a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drive/drive_wait.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"
#include "platform/file_names.h"
#include "platform/wide_text.h"
#include "ui/win32/win32_application.h"
#include "ui/win32/win32_form_window.h"
#include "ui/window_backend_contract.h"

#include <windows.h>
#include <commctrl.h>
#undef MessageBox

#include "support/win32_window_tree.h"

namespace yfs {
namespace {

std::string TextOf(HWND window)
{
    return test::WindowTextOf(window);
}

std::string ClassOf(HWND window)
{
    return test::WindowClassOf(window);
}

RECT PlaceOf(HWND window)
{
    return test::PlaceInParent(window);
}

// WM_GETFONT answers with the control's font handle, and GetObjectA copies that font's
// description. A control that was given no font answers null; GetObjectA then fails and the
// description stays all zero, so the caller sees height 0 and an empty face name.
LOGFONTA FontOf(HWND window)
{
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// Drains this thread's queue and returns once it is empty, without waiting for more. A WM_QUIT is
// taken out like other messages and does not stop the loop, so a test that wants to see the quit
// must look for it before it pumps.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The text of a message box and the window it belongs to.
struct SBoxSeen {
    std::string Caption, Text;
    HWND Owner = nullptr;
    bool HasYes = false, HasNo = false, HasOk = false, HasCancel = false;
};

// Handles the next box or dialog of this thread from a timer, which the box's own message loop
// dispatches.
std::function<bool(HWND)> boxHandler;

// Class #32770 is the window system's own dialog class, which message boxes and the common file
// dialogs share, so one search finds both. Returning FALSE ends the enumeration at the first
// match; with no match the caller's handle stays null.
BOOL CALLBACK FindThreadDialog(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && ClassOf(window) == "#32770") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs on every tick while a box is up, so a handler can be called more than once for the same
// box. The handlers post the button press, and posted messages are fetched ahead of WM_TIMER, so
// the press is normally dealt with before the next tick. The handler's bool result is not used
// here: a handler that returns false simply gets another try at the next tick.
void CALLBACK OnBoxTimer(HWND, UINT, UINT_PTR, ::DWORD)
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindThreadDialog, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr && boxHandler) boxHandler(box);
}

// Calls `handle` with every box or dialog this thread shows until it is stopped.
class TBoxAnswerer {
public:
    // The handler is one variable for the whole file, so only one answerer may exist at a time: a
    // second would replace the first one's handler and clear it on its own destruction. It must be
    // created on the thread that shows the box, since the timer and the window search both belong
    // to the calling thread.
    explicit TBoxAnswerer(std::function<bool(HWND)> handle)
    {
        boxHandler = std::move(handle);
        // With no window, SetTimer ignores the id passed in and returns a new one, which the
        // destructor needs to stop this timer.
        timer_ = SetTimer(nullptr, 0, 10, OnBoxTimer);
    }
    ~TBoxAnswerer()
    {
        // KillTimer does not remove a WM_TIMER that is already queued. Such a late tick can still
        // reach OnBoxTimer, which is why the handler is cleared here and tested for there.
        KillTimer(nullptr, timer_);
        boxHandler = nullptr;
    }

private:
    UINT_PTR timer_ = 0;
};

// Copies everything of interest while the box is still up, since its controls are gone once it has
// been answered. The text is cut at 1023 characters by the buffer.
SBoxSeen Read(HWND box)
{
    SBoxSeen seen;
    seen.Caption = TextOf(box);
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's text control
    seen.Text = text;
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.HasYes = GetDlgItem(box, IDYES) != nullptr;
    seen.HasNo = GetDlgItem(box, IDNO) != nullptr;
    seen.HasOk = GetDlgItem(box, IDOK) != nullptr;
    // Cancel counts only when it can also be seen; a Cancel button that is present but hidden is
    // not one the user is offered.
    seen.HasCancel = GetDlgItem(box, IDCANCEL) != nullptr && IsWindowVisible(GetDlgItem(box, IDCANCEL));
    return seen;
}

// A helper window that notes when a message posted to it is dispatched: everything posted before
// it has been dispatched too.
class TPostedMark final : public test::IPostedMark {
public:
    TPostedMark()
    {
        // The static local makes the registration happen once in the process, however many marks
        // are made; registering the same class name again would fail.
        static const ATOM registered = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = Proc;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "YfsPostedMark";
            return RegisterClassA(&windowClass);
        }();
        (void)registered;
        // A message-only window is not shown and is not found by enumerating top-level windows,
        // yet messages posted to it wait in the same thread queue as those for the form, which is
        // what makes the order comparable.
        window_ = CreateWindowExA(0, "YfsPostedMark", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), this);
        // The messages of creation itself reach Proc before this line, while the user data is
        // still 0. Proc reads the pointer only for WM_APP, which Post sends later. The stored
        // address also means that a mark must stay where it was built; callers hold it through a
        // pointer.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TPostedMark() { DestroyWindow(window_); }
    void Post() { PostMessageA(window_, WM_APP, 0, 0); }
    bool Reached() const override { return reached_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP)
            reinterpret_cast<TPostedMark*>(GetWindowLongPtrA(window, GWLP_USERDATA))->reached_ = true;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
    bool reached_ = false;
};

// A click of a control as the control reports it to its parent.
void PostClick(HWND control, UINT code = BN_CLICKED)
{
    // The low word carries the control's id, the high word the notification code: id 5 gives 5 for
    // BN_CLICKED (0) and 0x10005 for CBN_SELCHANGE (1). The message goes straight to the parent,
    // so the control's own state does not change and a disabled control does not hold it back.
    PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

class Win32Window : public test::FormTest {
protected:
    // Create must have been called first, because the form is dereferenced here. The pump
    // afterwards lets the messages of creation and first painting run, so that the tests read a
    // settled window.
    ui::TWin32FormWindow& Show()
    {
        window_ = std::make_unique<ui::TWin32FormWindow>(*form_);
        window_->Show();
        Pump();
        return *window_;
    }
    HWND Handle(const ui::TControl& control) { return window_->HandleOf(control); }

    // As a member of the derived fixture this is destroyed before the base fixture's members, so
    // the native window goes before the form it was built on.
    std::unique_ptr<ui::TWin32FormWindow> window_;
};

// The native tree: the controls' classes, captions, places and states as the window system reports
// them, their fonts, and what the native controls are told beyond the form's model.
TEST_F(Win32Window, TheNativeControlsAreTheFormsControls)
{
    TMainForm& form = Create();
    ui::TWin32FormWindow& window = Show();
    const HWND main = window.Handle();
    EXPECT_EQ(ClassOf(main), "TMainForm");

    std::vector<std::string> tree;
    test::DescribeWindowTree(main, 0, tree);
    // Two spaces of indent stand for one level of nesting, and places are left, top, width and
    // height within the parent: Start has top 18 although its panel begins at 193. The bands of
    // the form follow one another without a gap: 0 + 80 = 80, 80 + 113 = 193, 193 + 64 = 257, 257
    // + 276 = 533.
    const std::vector<std::string> expected = {
        "TGroupBox \"Selected Source : \" 0,0,386,80",
        "  ComboBox \"\" 16,31,353,24",
        "TPanel \"\" 0,80,386,113",
        "  TGroupBox \"Selected File : \" 0,0,386,113",
        "    Edit \"\" 16,20,350,24 hidden read-only",
        "    Button \"&Load YFS/CVT\" 18,59,135,38",
        "    Button \"Verify\" 184,72,65,17 checked",
        "    Static \"CheckSum\" 280,56,74,16",
        "    Edit \"\" 288,72,57,28",
        "TPanel \"\" 0,193,386,64",
        "  Button \"&Start\" 57,18,92,31 disabled",
        "  Button \"&Exit\" 226,18,93,31",
        "ListBox \"\" 0,257,386,276",
        "msctls_statusbar32 \"YOVA    DVD-RW YD-1608  \" 0,533,386,20",
        "  msctls_progress32 \"\" 256,2,129,16",
    };
    EXPECT_EQ(tree, expected);

    // The fonts: bold 13 for the boxes and buttons, the log 17, the checksum bold 17 in navy.
    struct FontCase {
        const ui::TControl* Control;
        LONG Height;
        bool Bold;
    };
    const FontCase fonts[] = {{&form.GroupBox1, -13, true}, {&form.BitBtn2, -13, true}, {&form.check_verify, -13, true},
                              {&form.Label1, -13, true},    {&form.Edit2, -17, true},   {&form.ListBox1, -17, false},
                              {&form.Edit1, -14, false}};
    for (const auto& f : fonts) {
        const LOGFONTA font = FontOf(Handle(*f.Control));
        // The sign matters: a negative lfHeight asks for the height of the characters, a positive
        // one for the whole cell with its internal leading, so 13 and -13 give different sizes.
        EXPECT_EQ(font.lfHeight, f.Height) << f.Control->Name();
        EXPECT_EQ(font.lfWeight >= FW_BOLD, f.Bold) << f.Control->Name();
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif") << f.Control->Name();
    }

    // The log: 20 pixels a line.
    EXPECT_EQ(SendMessageA(Handle(form.ListBox1), LB_GETITEMHEIGHT, 0, 0), 20);
    // The selector offers the drive; the progress bar is smooth.
    const HWND selector = Handle(form.SelDevice);
    // An ASSERT, because the read of row 0 below makes sense only when that row exists.
    ASSERT_EQ(SendMessageA(selector, CB_GETCOUNT, 0, 0), 1);
    char line[128] = {};
    SendMessageA(selector, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(line, form.SelDevice.Items()[0]);
    // The 24 characters are "YOVA" padded to 8 and the model padded to 16. The padding belongs to
    // the expected text, so a line with its blanks trimmed would fail.
    EXPECT_EQ(std::string(line).substr(0, 24), "YOVA    DVD-RW YD-1608  ");
    EXPECT_NE(GetWindowLongA(Handle(form.ProgressBar1), GWL_STYLE) & PBS_SMOOTH, 0);
    // Edit1 takes no tab stop, Edit2 does.
    EXPECT_EQ(GetWindowLongA(Handle(form.Edit1), GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_NE(GetWindowLongA(Handle(form.Edit2), GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(Win32Window, SingleFixedBorderWithOnlyTheSystemMenu)
{
    Create();
    const LONG style = GetWindowLongA(Show().Handle(), GWL_STYLE);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the masked style is compared
    // with the full mask; a test for nonzero would pass with a border alone.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
}

// Reads the items by position, so the result follows the order on the bar and does not depend on
// command ids. A window without a menu gives a count of -1 and so an empty list. Captions are cut
// at 63 characters.
std::vector<std::string> MenuCaptions(HMENU menu)
{
    std::vector<std::string> captions;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char caption[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
        captions.push_back(caption);
    }
    return captions;
}

int MenuBarHeight(HWND window)
{
    MENUBARINFO bar{};
    // The call fails unless the structure states its own size. A failed call leaves the rectangle
    // zero, and the height returned is then 0.
    bar.cbSize = sizeof bar;
    GetMenuBarInfo(window, OBJID_MENU, 0, &bar);
    return bar.rcBar.bottom - bar.rcBar.top;
}

TEST_F(Win32Window, MenuBarHoldsTheCommandsInOrderWrapsAndFits1024x768)
{
    TMainForm& form = Create();
    ui::TWin32FormWindow& window = Show();
    const HWND main = window.Handle();
    // The position in this list is the item's position on the bar, and the checks below use it
    // that way: index 1 is "Check YFS File", the command clicked at the end.
    const std::vector<std::string> all = {
        "Silent", "Check YFS File", "Check YFS Buffer", "Help", "Version Information", "Erase Flash ROM",
        "IDE Flash", "Drive", "Overwrite Reserved Blocks", "Keep Unused Blocks", "Repeat IDE Flash Times",
        "Output Default Parameter File", "Output Parameter Buffer", "Output YFS Buffer", "Get Fix Data Check Sum",
        "Get Test Parameter File", "Ignore Asking Questions", "Disable 98 ME Auto Detect Drive"};
    EXPECT_EQ(MenuCaptions(GetMenu(main)), all);
    // The items wrap onto several rows; the client area keeps the form's size below them.
    EXPECT_GT(MenuBarHeight(main), 2 * GetSystemMetrics(SM_CYMENU));
    RECT client, frame;
    GetClientRect(main, &client);
    EXPECT_EQ(client.bottom, 554);
    GetWindowRect(main, &frame);
    EXPECT_LE(frame.bottom - frame.top, 768);
    EXPECT_LE(frame.right - frame.left, 1024);
    // Every item lies inside the window's width.
    for (int i = 0; i < GetMenuItemCount(GetMenu(main)); ++i) {
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(main, GetMenu(main), static_cast<UINT>(i), &item));
        // Item and window rectangles are both in screen coordinates, so their edges compare
        // directly.
        EXPECT_LE(item.right, frame.right) << all[static_cast<std::size_t>(i)];
    }

    // A menu command reaches its item.
    bool clicked = false;
    form.CheckYFSFile1.OnClick = [&clicked] { clicked = true; };
    // A menu command has 0 in the high word and no control handle in lParam. It is sent, not
    // posted, so the handler has run by the time the call returns.
    SendMessageA(main, WM_COMMAND, GetMenuItemID(GetMenu(main), 1), 0);
    EXPECT_TRUE(clicked);
}

TEST_F(Win32Window, HiddenItemsLeaveTheMenuBarAndTheClientAreaKeepsItsSize)
{
    // The three zeros take Help, Version Information and Get Test Parameter File off the bar:
    // eighteen commands become fifteen. The items behind them move up, so positions here differ
    // from those on the full bar.
    Create(std::string("[Argument enabled]\r\nh=0\r\nv=0\r\nt=0"));
    const HWND main = Show().Handle();
    const std::vector<std::string> shown = {
        "Silent", "Check YFS File", "Check YFS Buffer", "Erase Flash ROM", "IDE Flash", "Drive",
        "Overwrite Reserved Blocks", "Keep Unused Blocks", "Repeat IDE Flash Times", "Output Default Parameter File",
        "Output Parameter Buffer", "Output YFS Buffer", "Get Fix Data Check Sum", "Ignore Asking Questions",
        "Disable 98 ME Auto Detect Drive"};
    EXPECT_EQ(MenuCaptions(GetMenu(main)), shown);
    RECT client;
    // A bar with fewer items may need fewer rows. The frame around the client area has to follow
    // that, while the client area stays at 386 by 554.
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 386);
    EXPECT_EQ(client.bottom, 554);
}

// Pixels of the screen inside `area` that are dark (the menu's text colour is black).
int DarkPixels(const RECT& area)
{
    // This is the device context of the whole screen, so the count covers whatever is visible at
    // that place. The window must be shown and not covered by another when this is called.
    HDC screen = GetDC(nullptr);
    int dark = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = GetPixel(screen, x, y);
            // The three channels are added and compared with 288: a grey of 95 sums to 285 and
            // counts as dark, a grey of 128 sums to 384 and does not. Points outside the screen
            // return CLR_INVALID and are left out.
            if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96) ++dark;
        }
    ReleaseDC(nullptr, screen);
    return dark;
}

TEST_F(Win32Window, MenuCheckMarksFollowTheSettingsAndAreDrawn)
{
    TMainForm& form = Create(std::string("[Argument default value]\r\ns=1\r\nk=0\r\nu=1\r\ni=1\r\ny=0\r\n"
                                         "Disable98AutoInsertNotification=0"));
    ui::TWin32FormWindow& window = Show();
    const HWND main = window.Handle();
    // The ink is read from the screen later on, so the window has to lie in front of others.
    SetForegroundWindow(main);
    Pump();
    // Positions count from 0 on the full bar. No item is hidden by these settings, so the same
    // number also indexes the form's own item list in the failure message.
    const std::pair<int, bool> expected[] = {{0, true},  {8, false},  {9, true}, {6, true},
                                             {16, false}, {17, false}, {1, false}};
    for (const auto& [position, checked] : expected)
        EXPECT_EQ((GetMenuState(GetMenu(main), static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) != 0, checked)
            << form.Menu.Items()[static_cast<std::size_t>(position)]->Name;

    // The mark is drawn: ink in the room before the caption, and that room is there only for a
    // checked item.
    const int mark = GetSystemMetrics(SM_CXMENUCHECK);
    RECT checkedItem;
    ASSERT_TRUE(GetMenuItemRect(main, GetMenu(main), 0, &checkedItem));
    // The menu bar belongs to the frame and not to the client area, so it takes RDW_FRAME, which
    // works only together with RDW_INVALIDATE. RDW_UPDATENOW has the painting done before the call
    // returns.
    RedrawWindow(main, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    RECT room = checkedItem;
    // Narrows the item to a strip as wide as a check mark at its left edge, so that the ink of the
    // caption is not counted as the mark.
    room.right = room.left + mark;
    EXPECT_GT(DarkPixels(room), 6) << "Silent1's check mark";

    form.Silent1.Checked = false;
    window.SyncMenu();
    RECT plainItem;
    // The rectangle has to be asked for again, since the item's width changes with its mark. Two
    // pixels of slack are allowed: for a mark 13 pixels wide the checked item must be at least 11
    // wider.
    ASSERT_TRUE(GetMenuItemRect(main, GetMenu(main), 0, &plainItem));
    EXPECT_GE((checkedItem.right - checkedItem.left) - (plainItem.right - plainItem.left), mark - 2);
    EXPECT_EQ(GetMenuState(GetMenu(main), 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    // Puts the mark back, so that the click below starts from a checked item and can show that the
    // mark survives it.
    form.Silent1.Checked = true;
    window.SyncMenu();

    // A click runs the command and leaves the mark as it was.
    SendMessageA(main, WM_COMMAND, GetMenuItemID(GetMenu(main), 0), 0);
    // The setting started as on through s=1, and the click has turned it off. The mark checked
    // next is still there, so the item's mark and the form's setting are separate states.
    EXPECT_FALSE(form.Silent);
    EXPECT_NE(GetMenuState(GetMenu(main), 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    // A command that does set its item's mark gets it drawn, the menu rebuilt.
    form.CheckYFSFile1.OnClick = [&form] { form.CheckYFSFile1.Checked = true; };
    SendMessageA(main, WM_COMMAND, GetMenuItemID(GetMenu(main), 1), 0);
    // The test does not call SyncMenu here: the window has to notice the changed mark itself after
    // running the command.
    EXPECT_NE(GetMenuState(GetMenu(main), 1, MF_BYPOSITION) & MF_CHECKED, 0u);
}

// Closing the window ends the message loop.
TEST_F(Win32Window, ClosingTheWindowEndsTheMessageLoop)
{
    Create();
    const HWND main = Show().Handle();
    SendMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(main));
    MSG quit;
    // Looks for the quit message directly, because Pump would have swallowed it. PM_REMOVE also
    // keeps it from staying in the queue, where it would end the loops of later tests on this
    // thread.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A log line wider than the list, as the notice of a drive that stays busy: the window is locked
// then and cannot be scrolled sideways, so the line takes as many rows as it needs, each fitting
// the list, every word in its order; its first row is selected and its last row in view.
TEST_F(Win32Window, ALongLogLineIsShownWholeInRowsThatFit)
{
    TMainForm& form = Create();
    Show();
    const HWND log = Handle(form.ListBox1);
    // Rows count from 0, so the old count is also the index of the next row added: "Updating"
    // lands at before and the notice starts at before + 1.
    const LRESULT before = SendMessageA(log, LB_GETCOUNT, 0, 0);
    form.SetEnabled(false);
    form.AddLogLine("Updating");
    form.AddLogLine(StillBusyText(5));
    Pump();
    const LRESULT count = SendMessageA(log, LB_GETCOUNT, 0, 0);
    // With 2 rows before, "Updating" is row 2 and the notice begins at row 3; the count must be at
    // least 6, so the notice has to take three rows or more.
    ASSERT_GT(count, before + 3) << "the notice takes several rows";
    auto row = [log](LRESULT i) {
        // LB_GETTEXTLEN leaves out the closing null that LB_GETTEXT writes. It lands on the
        // string's own terminator, so no extra character is needed.
        std::string text(static_cast<std::size_t>(SendMessageA(log, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), '\0');
        SendMessageA(log, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        return text;
    };
    EXPECT_EQ(row(before), "Updating") << "a short line stays one row";

    RECT client;
    GetClientRect(log, &client);
    HDC dc = GetDC(log);
    // A fresh device context measures with the system font. The list's own font must be selected,
    // or the widths would say nothing about whether the rows fit.
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(log, WM_GETFONT, 0, 0)));
    std::string joined;
    for (LRESULT i = before + 1; i < count; ++i) {
        const std::string text = row(i);
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_LE(size.cx, client.right - 4) << text;
        // The rows are joined with one blank between them, so the comparison below holds only if
        // the text was broken at blanks and no word was lost, split or moved.
        joined += (joined.empty() ? "" : " ") + text;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(log, dc);
    EXPECT_EQ(joined, StillBusyText(5));

    EXPECT_EQ(SendMessageA(log, LB_GETCURSEL, 0, 0), before + 1) << "the line's first row is selected";
    const LRESULT top = SendMessageA(log, LB_GETTOPINDEX, 0, 0);
    // Whole division counts only rows that are fully visible: a client height of 272 with 20 a
    // line gives 13. The rows in view are then top to top + shownRows - 1, so the last row, count
    // - 1, is in view when top + shownRows is at least count.
    const LRESULT shownRows = client.bottom / form.ListBox1.ItemHeight;
    EXPECT_LE(top, before + 1) << "its first row is in view";
    EXPECT_GE(top + shownRows, count) << "and its last";
}

TEST_F(Win32Window, TheStatusBarIsOnePanel)
{
    TMainForm& form = Create();
    Show();
    int edges[4] = {};
    EXPECT_EQ(SendMessageA(Handle(form.StatusBar1), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 1);
    EXPECT_EQ(edges[0], -1) << "the one panel takes the whole bar";
}

TEST(Win32MessageBox, ButtonsIconsOwnersAndAnswers)
{
    ui::TWin32Application application;
    application.Title = "yfs-updater";
    ui::TForm form("MainForm");
    form.SetClientSize(100, 100);
    ui::TWin32FormWindow window(form);
    // Tells the application which window an owned box belongs to; the owner checks below compare
    // against this handle.
    application.SetMainWindow(window.Handle());
    window.Show();

    struct Case {
        unsigned Flags;
        bool Owned;
        int Press;
        int Answer;
        bool Yes, No, Ok, Cancel;
    };
    // The window system's own flags and answers: the application object's have the same values.
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, true, IDOK, IDOK, false, false, true, false},
        {MB_OKCANCEL | MB_ICONWARNING, false, IDCANCEL, IDCANCEL, false, false, true, true},
        {MB_OKCANCEL | MB_ICONWARNING, false, IDOK, IDOK, false, false, true, true},
        {MB_YESNO | MB_ICONQUESTION, false, IDNO, IDNO, true, true, false, false},
        {MB_YESNO | MB_ICONQUESTION, true, IDYES, IDYES, true, true, false, false},
    };
    for (const Case& c : cases) {
        SBoxSeen seen;
        // Starts as true, so that the check below fails if the handler did not run or found the
        // window enabled.
        bool windowEnabled = true;
        TBoxAnswerer answer([&](HWND box) {
            seen = Read(box);
            windowEnabled = IsWindowEnabled(window.Handle()) != FALSE;
            PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(c.Press), 0);
            return true;
        });
        // Does not return until the box is closed. The timer is dispatched by the box's own loop
        // meanwhile, and the handler presses the button from there.
        EXPECT_EQ(application.MessageBox("Line one\nline two", "Check", c.Flags, c.Owned), c.Answer);
        EXPECT_EQ(seen.Caption, "Check");
        EXPECT_EQ(seen.Text, "Line one\nline two");
        // The unowned boxes must report no owner and still find the window disabled, so the
        // application has to see to that itself and cannot leave it to the box's ownership.
        EXPECT_EQ(seen.Owner, c.Owned ? window.Handle() : nullptr);
        EXPECT_FALSE(windowEnabled) << "a box keeps the window from taking input, owned or not";
        EXPECT_EQ(std::make_tuple(seen.HasYes, seen.HasNo, seen.HasOk, seen.HasCancel),
                  std::make_tuple(c.Yes, c.No, c.Ok, c.Cancel))
            << c.Flags;
    }

    // The simple message dialog and the exception box carry the application title.
    SBoxSeen seen;
    {
        TBoxAnswerer answer([&](HWND box) {
            seen = Read(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        });
        application.ShowMessage("Silent now");
        EXPECT_EQ(seen.Caption, "yfs-updater");
        EXPECT_EQ(seen.Text, "Silent now");
        EXPECT_EQ(seen.Owner, window.Handle());
        application.ShowException("Out of memory");
        // The exception box ends the message with a full stop: "Out of memory" goes in, "Out of
        // memory." is shown.
        EXPECT_EQ(seen.Text, "Out of memory.");
        EXPECT_EQ(seen.Caption, "yfs-updater");
    }
}

TEST(Win32MessageBox, ExceptionEscapingAHandlerIsShownAndTheWindowGoesOn)
{
    ui::TWin32Application application;
    application.Title = "yfs-updater";
    ui::TForm form("MainForm");
    form.SetClientSize(200, 100);
    ui::TBitBtn button("Button", &form);
    button.SetBounds(10, 10, 80, 30);
    button.SetCaption("Go");
    int clicks = 0;
    button.OnClick = [&clicks] {
        // Only the first click throws. The second one shows that the window still passes clicks on
        // after an exception.
        if (++clicks == 1) throw std::runtime_error("Access violation");
    };
    ui::TWin32FormWindow window(form);
    std::vector<std::string> shown;
    // Collects the message in place of showing a box, which would block the pump until someone
    // answered it.
    window.OnException = [&shown](const std::string& message) { shown.push_back(message); };
    window.Show();
    PostClick(window.HandleOf(button));
    // Pump has no handler for exceptions, so the window must catch this one itself before it
    // leaves the window procedure; otherwise the test would end here.
    Pump();
    EXPECT_EQ(shown, std::vector<std::string>{"Access violation"});
    PostClick(window.HandleOf(button));
    Pump();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(IsWindow(window.Handle()));
}

TEST(Win32Pumping, RepaintingTakesNoInputAndProcessingDispatchesIt)
{
    ui::TWin32Application application;
    ui::TForm form("MainForm");
    form.SetClientSize(200, 100);
    ui::TBitBtn button("Button", &form);
    button.SetBounds(10, 10, 80, 30);
    int clicks = 0;
    button.OnClick = [&clicks] { ++clicks; };
    ui::TWin32FormWindow window(form);
    application.SetMainWindow(window.Handle());
    window.Show();
    // Clears what creation and showing left in the queue, so that the click and the repaint below
    // are the work that matters.
    Pump();
    PostClick(window.HandleOf(button));
    InvalidateRect(window.Handle(), nullptr, TRUE);
    // The click was posted before the window was invalidated and is still waiting. The call has to
    // pick out the painting and leave the click in the queue.
    application.ProcessPaintMessages();
    EXPECT_EQ(clicks, 0) << "a repaint dispatched the click";
    EXPECT_FALSE(GetUpdateRect(window.Handle(), nullptr, FALSE)) << "the window was repainted";
    // The bound on the rate lets a call pass at most every few milliseconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (clicks == 0 && std::chrono::steady_clock::now() < giveUp) application.ProcessMessages();
    // The wait above ends early at its deadline, so a click that was not dispatched fails here
    // instead of hanging the test. The wait for the quit shares the same two seconds.
    EXPECT_EQ(clicks, 1);
    // A quit request met while pumping ends the loop.
    PostQuitMessage(3);
    while (!application.Terminated && std::chrono::steady_clock::now() < giveUp) application.ProcessMessages();
    EXPECT_TRUE(application.Terminated);
    // ProcessMessages has already taken the quit message from the queue, so the application must
    // have kept its exit code for Run to return the 3 given to PostQuitMessage.
    EXPECT_EQ(application.Run(), 3);
}

TEST(Win32Dialogs, FiltersBecomeTheCommonDialogsPairs)
{
    using namespace std::string_literals;
    // Bars become null characters and one more null ends the list, so "A|*.a" turns into A, null,
    // *.a, null, null. The s suffix keeps the nulls inside the expected text; a plain literal
    // would be compared only up to the first one.
    EXPECT_EQ(ui::TWin32Application::DialogFilter("YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*"),
              "YFS/CVT file(*.yfs;*.cvt)\0*.yfs;*.cvt\0All File (*.*)\0*.*\0\0"s);
    EXPECT_EQ(ui::TWin32Application::DialogFilter("INI file(*.ini)|*.ini|All File (*.*)|*.*"),
              "INI file(*.ini)\0*.ini\0All File (*.*)\0*.*\0\0"s);
}

// The file dialog's file-type list and file-name field (the common dialog's own control ids).
constexpr int FileTypeList = 0x470;
constexpr int FileNameField = 0x47C;

// The list shows the descriptions only, not the patterns behind them, so two filter pairs give two
// entries. A dialog without the list gives an empty result.
std::vector<std::string> FileTypes(HWND dialog)
{
    std::vector<std::string> types;
    const HWND list = GetDlgItem(dialog, FileTypeList);
    for (LRESULT i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
        char text[128] = {};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        types.push_back(text);
    }
    return types;
}

TEST(Win32Dialogs, OpenAndSaveDialogsOfferTheFiltersAndReturnTheName)
{
    const auto dir = std::filesystem::temp_directory_path() / "yfs-win32-dialog";
    // Accepts a directory that already exists, for instance one left by a run that stopped at an
    // ASSERT before the removal at the end.
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "fw.yfs").string();
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the dialog looks for it.
    std::ofstream(file) << "x";
    ui::TWin32Application application;
    ui::TFileDialog open{ui::TFileDialog::EKind::Open, "OpenDialog1",
                         "YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*", {}};
    std::vector<std::string> types;
    {
        TBoxAnswerer answer([&](HWND dialog) {
            // Only a window with the file-name field is a file dialog ready to be filled in. For
            // others the handler does nothing and waits for the next tick.
            if (GetDlgItem(dialog, FileNameField) == nullptr) return false;
            types = FileTypes(dialog);
            SetDlgItemTextA(dialog, FileNameField, file.c_str());
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        ASSERT_TRUE(application.Execute(open));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"YFS/CVT file(*.yfs;*.cvt)", "All File (*.*)"}));
    // Compared as paths, so a difference in the kind of separator does not matter.
    EXPECT_EQ(std::filesystem::path(open.FileName), std::filesystem::path(file));

    // A name outside the ANSI code page comes back whole, as UTF-8, and names the file.
    const std::string unicode = dir.string() + "\\固件 Ünïcode.yfs";
    // The name goes through PathFromUtf8 because a path built from a narrow string on Windows is
    // read in the ANSI code page, which may not hold these characters.
    std::ofstream(platform::PathFromUtf8(unicode)) << "x";
    {
        TBoxAnswerer answer([&](HWND dialog) {
            if (GetDlgItem(dialog, FileNameField) == nullptr) return false;
            // Entered through the wide call for the same reason: the narrow one would lose
            // characters outside the code page before the dialog saw them.
            SetDlgItemTextW(dialog, FileNameField, platform::WideFromUtf8(unicode).c_str());
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        ASSERT_TRUE(application.Execute(open));
    }
    EXPECT_TRUE(open.FileName.ends_with("\\固件 Ünïcode.yfs")) << open.FileName;
    // The ending only proves the spelling of the name. This asks the file system whether the
    // returned path leads to the very file created above.
    EXPECT_TRUE(std::filesystem::equivalent(platform::PathFromUtf8(open.FileName), platform::PathFromUtf8(unicode)))
        << open.FileName;

    // The save dialog adds no extension to the name typed; cancelling keeps the old name.
    ui::TFileDialog save{ui::TFileDialog::EKind::Save, "SaveDialog1", "INI file(*.ini)|*.ini|All File (*.*)|*.*", {}};
    const std::string typed = (dir / "defaults").string();
    {
        TBoxAnswerer answer([&](HWND dialog) {
            if (GetDlgItem(dialog, FileNameField) == nullptr) return false;
            types = FileTypes(dialog);
            SetDlgItemTextA(dialog, FileNameField, typed.c_str());
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        });
        ASSERT_TRUE(application.Execute(save));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"INI file(*.ini)", "All File (*.*)"}));
    // "defaults" must come back as typed, although the first filter offered is *.ini.
    EXPECT_EQ(std::filesystem::path(save.FileName), std::filesystem::path(typed));
    {
        TBoxAnswerer answer([&](HWND dialog) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        EXPECT_FALSE(application.Execute(save));
    }
    EXPECT_EQ(std::filesystem::path(save.FileName), std::filesystem::path(typed));
    std::filesystem::remove_all(dir);
}

// A second start finds the running instance by its application window's class and title and
// brings its window to the front, restored when it was minimised.
TEST(Win32Activation, ASecondStartBringsTheWindowToTheFront)
{
    ui::TWin32Application running;
    running.Title = "yfs-activation-test";
    running.ListenForActivation(running.Title);
    EXPECT_EQ(FindWindowA("TApplication", running.Title.c_str()), running.ApplicationWindow());
    ui::TForm form("MainForm");
    form.SetClientSize(200, 100);
    form.SetCaption("activation");
    ui::TWin32FormWindow window(form);
    running.SetMainWindow(window.Handle());
    window.Show();
    Pump();

    ui::TWin32Application nobody;
    // With no window of that title the call reports failure and leaves a reason in
    // ActivationOutcome.
    EXPECT_FALSE(nobody.ActivateRunningInstance("no such title"));
    EXPECT_FALSE(nobody.ActivationOutcome.empty());

    ShowWindow(window.Handle(), SW_MINIMIZE);
    Pump();
    // Without this the restore check further down could pass on a window that had not been
    // minimised at all.
    ASSERT_TRUE(IsIconic(window.Handle()));
    ui::TWin32Application second;
    EXPECT_TRUE(second.ActivateRunningInstance(running.Title));
    Pump();
    EXPECT_FALSE(IsIconic(window.Handle())) << "restored";
    // Under Wine the X server confirms the activation in its own time: a busy machine answers
    // after the first pump. The wait ends as soon as the window is in front.
    for (int i = 0; i < 200 && GetForegroundWindow() != window.Handle(); ++i) {
        // Waits up to 10 ms but returns earlier when a message arrives, so 200 rounds spend about
        // two seconds waiting at most.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    EXPECT_EQ(GetForegroundWindow(), window.Handle());
    // The second start's own application window, if it has one, no longer carries the title.
    second.ListenForActivation(running.Title);
    EXPECT_TRUE(second.ActivateRunningInstance(running.Title));
    EXPECT_EQ(TextOf(second.ApplicationWindow()), "");
    EXPECT_EQ(FindWindowA("TApplication", running.Title.c_str()), running.ApplicationWindow());
}

// The Win32 window as the shared window tests drive it: buttons clicked and input posted as the
// window system's messages, boxes and file dialogs answered from a timer that their own message
// loops dispatch.
class TWin32Backend final : public test::IWindowBackend {
public:
    ui::IApplication& Application() override { return application_; }
    void Open(TMainForm& form) override
    {
        window_ = std::make_unique<ui::TWin32FormWindow>(form);
        // The main window is registered before it is shown, so that boxes raised from then on have
        // their owner.
        application_.SetMainWindow(window_->Handle());
        window_->Show();
        yfs::Pump();
    }
    void Close() override { window_.reset(); }
    // The qualifier is needed: inside the class the plain name means this method, which would call
    // itself without end.
    void Pump() override { yfs::Pump(); }

    void Click(const ui::TControl& control) override
    {
        // The click goes through the button itself, unlike PostClick, which only tells the parent
        // about one. The pump then runs whatever the click left in the queue.
        SendMessageA(window_->HandleOf(control), BM_CLICK, 0, 0);
        yfs::Pump();
    }
    void PostClick(const ui::TControl& control) override { yfs::PostClick(window_->HandleOf(control)); }
    int PostMenuClicks() override
    {
        // Nothing is dispatched while the commands are posted, so the menu cannot change under the
        // loop and the count returned is the number of messages waiting.
        const HMENU menu = GetMenu(window_->Handle());
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            PostMessageA(window_->Handle(), WM_COMMAND, GetMenuItemID(menu, i), 0);
        return GetMenuItemCount(menu);
    }
    void PostNextDrive(const ui::TControl& selector) override
    {
        // The key is posted first, so the selector has handled it by the time its parent gets the
        // report of a new choice.
        PostMessageA(window_->HandleOf(selector), WM_KEYDOWN, VK_DOWN, 0);
        yfs::PostClick(window_->HandleOf(selector), CBN_SELCHANGE);
    }
    void PostClose() override { PostMessageA(window_->Handle(), WM_CLOSE, 0, 0); }
    std::unique_ptr<test::IPostedMark> PostMark() override
    {
        // Posts the mark at once, so it stands behind input posted earlier. The caller has to post
        // that input before asking for the mark.
        auto mark = std::make_unique<TPostedMark>();
        mark->Post();
        return mark;
    }

    void ChooseRow(const ui::TControl& selector, int row) override
    {
        SendMessageA(window_->HandleOf(selector), CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        // CB_SETCURSEL changes the row without telling the parent, so the notification a user's
        // choice would cause is posted by hand.
        yfs::PostClick(window_->HandleOf(selector), CBN_SELCHANGE);
        yfs::Pump();
    }

    void AnswerNextFileDialog(const std::string& path) override
    {
        // Serves one dialog only: Answer clears the path once it has been entered.
        nextFile_ = path;
        KeepAnswering();
    }
    void AnswerEveryBox(std::vector<std::string>& shown) override
    {
        // Keeps the address of the caller's list, which must therefore live until StopAnswering is
        // called.
        shown_ = &shown;
        KeepAnswering();
    }
    void StopAnswering() override
    {
        // The timer stops first, so no tick finds the path and the list half cleared.
        answerer_.reset();
        nextFile_.reset();
        shown_ = nullptr;
    }

    void SetOnClose(std::function<void()> onClose) override { window_->OnClose = std::move(onClose); }

    std::string WindowTitle() override { return TextOf(window_->Handle()); }
    int ClientWidth() override
    {
        RECT client;
        GetClientRect(window_->Handle(), &client);
        return client.right;
    }
    int ClientHeight() override
    {
        RECT client;
        GetClientRect(window_->Handle(), &client);
        return client.bottom;
    }
    SPlace Place(const ui::TControl& control) override
    {
        const RECT place = PlaceOf(window_->HandleOf(control));
        // Turns edges into a size: a rectangle from 57,18 to 149,49 becomes 57, 18, 92, 31.
        return {place.left, place.top, place.right - place.left, place.bottom - place.top};
    }
    bool WindowEnabled() override { return IsWindowEnabled(window_->Handle()) != FALSE; }
    // A handled WM_CLOSE can destroy the native window while the object here still exists, so the
    // handle is checked first. After Close there is no object left, and this must not be called.
    bool WindowVisible() override { return IsWindow(window_->Handle()) && IsWindowVisible(window_->Handle()); }
    bool Enabled(const ui::TControl& control) override { return IsWindowEnabled(window_->HandleOf(control)) != FALSE; }
    // Also false when the control itself is shown but a parent is hidden, because IsWindowVisible
    // looks at the whole chain of parents.
    bool Visible(const ui::TControl& control) override { return IsWindowVisible(window_->HandleOf(control)) != FALSE; }
    bool Checked(const ui::TControl& control) override
    {
        return SendMessageA(window_->HandleOf(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::string Text(const ui::TControl& control) override { return TextOf(window_->HandleOf(control)); }
    std::pair<int, int> ProgressRange(const ui::TControl& bar) override
    {
        PBRANGE range{};
        // The message returns only one of the limits as its result, so both are taken from the
        // structure.
        SendMessageA(window_->HandleOf(bar), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        return {range.iLow, range.iHigh};
    }
    int ProgressPosition(const ui::TControl& bar) override
    {
        return static_cast<int>(SendMessageA(window_->HandleOf(bar), PBM_GETPOS, 0, 0));
    }
    int SelectedRow(const ui::TControl& selector) override
    {
        // -1 when no row is selected.
        return static_cast<int>(SendMessageA(window_->HandleOf(selector), CB_GETCURSEL, 0, 0));
    }
    std::vector<std::string> LogRows(const ui::TControl& log) override
    {
        const HWND list = window_->HandleOf(log);
        std::vector<std::string> rows;
        for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            std::string row(static_cast<std::size_t>(length), '\0');
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()));
            rows.push_back(row);
        }
        return rows;
    }

private:
    void KeepAnswering()
    {
        // One answerer serves file dialogs and boxes alike, since the handler behind it is shared
        // by the whole file. Calling this again while it runs changes nothing; Answer reads the
        // current path and list at each tick.
        if (!answerer_) answerer_ = std::make_unique<TBoxAnswerer>([this](HWND box) { return Answer(box); });
    }
    bool Answer(HWND box)
    {
        // The file-name field tells a file dialog from a message box, which has the same window
        // class.
        if (GetDlgItem(box, FileNameField) != nullptr) {
            if (nextFile_) {
                SetDlgItemTextA(box, FileNameField, nextFile_->c_str());
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                // Cleared after use, so a second dialog is not given the same path: it is
                // cancelled when a list is being kept and left open otherwise.
                nextFile_.reset();
                return true;
            }
            if (shown_ == nullptr) return false;
            shown_->push_back("dialog");
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (shown_ == nullptr) return false;
        const SBoxSeen seen = Read(box);
        shown_->push_back(seen.Text);
        // Takes No where it is offered and OK otherwise: a Yes/No box is declined, while an
        // OK/Cancel box is accepted. A box that offers neither No nor OK would not be answered by
        // this.
        PostMessageA(box, WM_COMMAND, seen.HasNo ? IDNO : IDOK, 0);
        return true;
    }

    // Members are destroyed from the last to the first, so the answerer stops before the window
    // goes, and the window goes before the application that was given its handle.
    ui::TWin32Application application_;
    std::unique_ptr<ui::TWin32FormWindow> window_;
    std::unique_ptr<TBoxAnswerer> answerer_;
    std::optional<std::string> nextFile_;
    std::vector<std::string>* shown_ = nullptr;
};

// Makes a fresh backend at each call, so no window, path or answerer carries over from one backend
// to the next.
std::unique_ptr<test::IWindowBackend> MakeWin32Backend()
{
    return std::make_unique<TWin32Backend>();
}

using test::WindowBackendContract;
INSTANTIATE_TEST_SUITE_P(Win32, WindowBackendContract,
                         ::testing::Values(test::SWindowBackendMaker{"Win32", &MakeWin32Backend}));

}  // namespace
}  // namespace yfs
