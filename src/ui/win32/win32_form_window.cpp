// SPDX-License-Identifier: MIT
#include "ui/win32/win32_form_window.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "platform/wide_text.h"
#include "ui/line_breaking.h"

namespace yfs::ui {

namespace {

// The drop-down list of the drive selector: room for this many lines when it opens.
constexpr int ComboListLines = 8;
// The group box frame starts this far below the caption's top; the caption stands this far in.
constexpr int GroupCaptionIndent = 8;

COLORREF ColorOf(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::string WindowText(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void SetTextIfChanged(HWND window, const std::string& text)
{
    if (WindowText(window) != text) SetWindowTextA(window, text.c_str());
}

// The width a list box's rows have for their text: the box less its edges, a vertical scroll
// bar (there is one once the log is longer than the box) and the margins of the row's text.
constexpr int ListTextMargin = 3;
int ListTextWidth(HWND list)
{
    RECT box;
    GetWindowRect(list, &box);
    return box.right - box.left - 2 * GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXVSCROLL) - 2 * ListTextMargin;
}

// The containers pass what their children tell their parent on to the main window, which
// handles it for every control.
LRESULT ForwardToForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
}

// The group box: a frame with its caption in the box's font, drawn over the face colour.
void PaintGroupBox(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT box;
    GetClientRect(window, &box);
    const HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(window, GWLP_USERDATA));
    const HGDIOBJ oldFont = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    RECT frame = box;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::string caption = WindowText(window);
    if (!caption.empty()) {
        SIZE size;
        GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        RECT text = {GroupCaptionIndent, 0, GroupCaptionIndent + size.cx + 2, metrics.tmHeight};
        FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        TextOutA(dc, GroupCaptionIndent + 1, 0, caption.c_str(), static_cast<int>(caption.size()));
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: return ForwardToForm(window, message, wParam, lParam);
    case WM_SETFONT:
        SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam) != 0) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtrA(window, GWLP_USERDATA);
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_PAINT: {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::string(name) == GroupBoxWindowClass) {
            PaintGroupBox(window);
            return 0;
        }
        break;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterWindowClasses()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&common);
        WNDCLASSA windowClass{};
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpfnWndProc = FormProc;
        windowClass.lpszClassName = FormWindowClass;
        windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // the application icon
        RegisterClassA(&windowClass);
        windowClass.hIcon = nullptr;
        windowClass.lpfnWndProc = ContainerProc;
        windowClass.lpszClassName = GroupBoxWindowClass;
        RegisterClassA(&windowClass);
        windowClass.lpszClassName = PanelWindowClass;
        RegisterClassA(&windowClass);
        return true;
    }();
    (void)registered;
}

// The check mark a checked menu item shows before its caption: a short stroke down and a long
// one up in the menu's text colour.
HBITMAP MakeTick()
{
    const int size = GetSystemMetrics(SM_CYMENUCHECK) > 0 ? GetSystemMetrics(SM_CYMENUCHECK) : 13;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_MENUTEXT));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const POINT stroke[] = {{size * 2 / 10, size / 2}, {size * 4 / 10, size * 7 / 10}, {size * 8 / 10, size * 2 / 10}};
    Polyline(dc, stroke, 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return bitmap;
}

constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

}  // namespace

struct SFormWindowAccess {
    static LRESULT Message(TWin32FormWindow& self, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND:
            if (self.Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            // The control's own text colour (the checksum's navy) over the system's background.
            const LRESULT brush = DefWindowProcA(window, message, wParam, lParam);
            const auto it = self.controls_.find(reinterpret_cast<HWND>(lParam));
            if (it != self.controls_.end() && it->second->Font.Color != 0)
                SetTextColor(reinterpret_cast<HDC>(wParam), ColorOf(it->second->Font.Color));
            return brush;
        }
        case WM_CLOSE:
            // A disabled window is in the middle of an update: closing it now would release the
            // firmware being written. The close button works again once the run is over.
            if (!self.form_.Enabled()) return 0;
            if (self.OnClose) self.Guarded(self.OnClose);
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case WM_QUERYENDSESSION: return self.endOfSessionBlocked_ ? FALSE : TRUE;
        default: break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

namespace {

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return SFormWindowAccess::Message(*self, window, message, wParam, lParam);
}

}  // namespace

TWin32FormWindow::TWin32FormWindow(TForm& form) : form_(form)
{
    RegisterWindowClasses();
    tick_ = MakeTick();
    window_ = CreateWindowExA(FormExStyle, FormWindowClass, form.Caption().c_str(), FormStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, form.ClientWidth(), form.ClientHeight(), nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(form.Font)), FALSE);
    for (TControl* child : form.Children()) CreateControl(*child, window_);
    form.SetObserver(this);
    SyncMenu();
    ControlChanged(form);
}

TWin32FormWindow::~TWin32FormWindow()
{
    form_.SetObserver(nullptr);
    if (IsWindow(window_)) {
        // Destroyed by its owner, not closed by the user: the message loop goes on.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The menu bar went with the window.
    for (const auto& [name, font] : fonts_) DeleteObject(font);
    if (tick_ != nullptr) DeleteObject(tick_);
}

void TWin32FormWindow::BlockEndOfSession(bool blocked, const std::string& reason)
{
    endOfSessionBlocked_ = blocked;
    if (!blocked) {
        ShutdownBlockReasonDestroy(window_);
        return;
    }
    ShutdownBlockReasonCreate(window_, platform::WideFromUtf8(reason).c_str());
}

HFONT__* TWin32FormWindow::FontFor(const SFont& font)
{
    const std::string key = font.Name + "/" + std::to_string(font.Height) + (font.Bold ? "/bold" : "");
    const auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // The height is the characters' own height in pixels, without the leading.
    HFONT handle = CreateFontA(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
    fonts_[key] = handle;
    return handle;
}

HWND__* TWin32FormWindow::CreateControl(TControl& control, HWND__* parent)
{
    const char* windowClass = nullptr;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    switch (control.Kind()) {
    case EControlKind::GroupBox:
        windowClass = GroupBoxWindowClass;
        exStyle = WS_EX_CONTROLPARENT;
        break;
    case EControlKind::Panel:
        windowClass = PanelWindowClass;
        exStyle = WS_EX_CONTROLPARENT;
        break;
    case EControlKind::ComboBox:
        windowClass = WC_COMBOBOXA;
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
    case EControlKind::Edit:
        windowClass = WC_EDITA;
        style |= ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case EControlKind::BitBtn:
        windowClass = WC_BUTTONA;
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
    case EControlKind::CheckBox:
        // The box is ticked by the control, which toggles itself on a click.
        windowClass = WC_BUTTONA;
        style |= BS_CHECKBOX | WS_TABSTOP;
        break;
    case EControlKind::Label:
        windowClass = WC_STATICA;
        style |= SS_LEFT;
        break;
    case EControlKind::ListBox:
        windowClass = WC_LISTBOXA;
        style |= WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_TABSTOP;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case EControlKind::StatusBar:
        // Placed and sized by the form like any control, not docked by itself.
        windowClass = STATUSCLASSNAMEA;
        style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
        break;
    case EControlKind::ProgressBar:
        windowClass = PROGRESS_CLASSA;
        style |= static_cast<const TProgressBar&>(control).Smooth ? PBS_SMOOTH : 0;
        break;
    case EControlKind::Form: return nullptr;
    }
    const int id = FirstControlId + static_cast<int>(byId_.size());
    byId_.push_back(&control);
    HWND handle = CreateWindowExA(exStyle, windowClass, "", style, control.Left(), control.Top(), control.Width(),
                                  control.Height(), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleA(nullptr), nullptr);
    SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control.Font)), FALSE);
    handles_[&control] = handle;
    controls_[handle] = &control;
    if (control.Kind() == EControlKind::ListBox)
        SendMessageA(handle, LB_SETITEMHEIGHT, 0, static_cast<const TListBox&>(control).ItemHeight);
    if (control.Kind() == EControlKind::ProgressBar) {
        const auto& bar = static_cast<const TProgressBar&>(control);
        SendMessageA(handle, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min), bar.Max);
    }
    for (TControl* child : control.Children()) CreateControl(*child, handle);
    Sync(control);
    return handle;
}

void TWin32FormWindow::SyncListBox(const TListBox& model, HWND handle)
{
    const auto& items = model.Items();
    std::vector<int>& firstRows = firstRows_[&model];
    // The log only grows between clears: append what is new, rebuild otherwise.
    if (firstRows.size() > items.size()) {
        SendMessageA(handle, LB_RESETCONTENT, 0, 0);
        firstRows.clear();
    }
    if (firstRows.size() < items.size()) {
        // Each new line broken into rows that fit the box, measured in the box's own font.
        HDC dc = GetDC(handle);
        const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(handle, WM_GETFONT, 0, 0)));
        const auto measure = [dc](std::string_view text) {
            SIZE size{};
            GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
        };
        const int width = ListTextWidth(handle);
        for (std::size_t i = firstRows.size(); i < items.size(); ++i) {
            firstRows.push_back(static_cast<int>(SendMessageA(handle, LB_GETCOUNT, 0, 0)));
            for (const std::string& row : BreakToWidth(items[i], width, measure))
                SendMessageA(handle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        }
        SelectObject(dc, oldFont);
        ReleaseDC(handle, dc);
    }
    // The selected line: its last row scrolled into view, then its first row selected; -1
    // leaves none selected.
    const int index = model.ItemIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= firstRows.size()) {
        SendMessageA(handle, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    } else {
        const auto next = static_cast<std::size_t>(index) + 1;
        const int last = (next < firstRows.size() ? firstRows[next] : static_cast<int>(SendMessageA(handle, LB_GETCOUNT, 0, 0))) - 1;
        SendMessageA(handle, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
        SendMessageA(handle, LB_SETCURSEL, static_cast<WPARAM>(firstRows[static_cast<std::size_t>(index)]), 0);
    }
    // Painted at once, as the log is read while the window works.
    InvalidateRect(handle, nullptr, TRUE);
    UpdateWindow(handle);
}

HWND__* TWin32FormWindow::HandleOf(const TControl& control) const
{
    const auto it = handles_.find(&control);
    return it == handles_.end() ? nullptr : it->second;
}

void TWin32FormWindow::ControlChanged(TControl& control)
{
    if (&control == &form_) {
        SetTextIfChanged(window_, form_.Caption());
        // A disabled form is a window in the middle of an update run: it takes no input at all,
        // so nothing a pump dispatches can start a command.
        EnableWindow(window_, form_.Enabled() ? TRUE : FALSE);
        Relayout();
        return;
    }
    Sync(control);
}

void TWin32FormWindow::Sync(TControl& control)
{
    HWND handle = HandleOf(control);
    if (handle == nullptr) return;
    int height = control.Height();
    if (control.Kind() == EControlKind::ComboBox) height += ComboListLines * control.Height();
    SetWindowPos(handle, nullptr, control.Left(), control.Top(), control.Width(), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.Kind() == EControlKind::ComboBox) {
        // The closed box is the control's height: its selection field is sized to make it so.
        RECT closed;
        GetWindowRect(handle, &closed);
        const LRESULT field = SendMessageA(handle, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        const int difference = control.Height() - (closed.bottom - closed.top);
        if (difference != 0 && field != CB_ERR)
            SendMessageA(handle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + difference);
    }
    const bool shown = (GetWindowLongA(handle, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != control.Visible()) ShowWindow(handle, control.Visible() ? SW_SHOWNA : SW_HIDE);
    if ((IsWindowEnabled(handle) != FALSE) != control.Enabled()) EnableWindow(handle, control.Enabled() ? TRUE : FALSE);

    switch (control.Kind()) {
    case EControlKind::GroupBox:
    case EControlKind::BitBtn:
    case EControlKind::Label: SetTextIfChanged(handle, control.Caption()); break;
    case EControlKind::Panel: break;
    case EControlKind::ComboBox: {
        const auto& model = static_cast<const TComboBox&>(control);
        std::vector<std::string> current;
        const LRESULT count = SendMessageA(handle, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::string text(static_cast<std::size_t>(SendMessageA(handle, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, '\0');
            text.resize(static_cast<std::size_t>(
                SendMessageA(handle, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()))));
            current.push_back(text);
        }
        if (current != model.Items()) {
            SendMessageA(handle, CB_RESETCONTENT, 0, 0);
            for (const std::string& item : model.Items())
                SendMessageA(handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
        SendMessageA(handle, CB_SETCURSEL, static_cast<WPARAM>(model.ItemIndex()), 0);
        break;
    }
    case EControlKind::Edit: {
        const auto& model = static_cast<const TEdit&>(control);
        SetTextIfChanged(handle, model.Text());
        SendMessageA(handle, EM_SETREADONLY, model.ReadOnly ? TRUE : FALSE, 0);
        LONG style = GetWindowLongA(handle, GWL_STYLE);
        style = model.TabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG>(WS_TABSTOP));
        SetWindowLongA(handle, GWL_STYLE, style);
        break;
    }
    case EControlKind::CheckBox:
        SetTextIfChanged(handle, control.Caption());
        SendMessageA(handle, BM_SETCHECK, static_cast<const TCheckBox&>(control).Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case EControlKind::ListBox: SyncListBox(static_cast<const TListBox&>(control), handle); break;
    case EControlKind::StatusBar: {
        const auto& panels = static_cast<const TStatusBar&>(control).Panels();
        // Right edges; the last panel takes the rest of the bar.
        std::vector<int> edges;
        int right = 0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            right += panels[i].Width;
            edges.push_back(i + 1 == panels.size() ? -1 : right);
        }
        if (!edges.empty()) SendMessageA(handle, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
        for (std::size_t i = 0; i < panels.size(); ++i)
            SendMessageA(handle, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(panels[i].Text.c_str()));
        break;
    }
    case EControlKind::ProgressBar: {
        const auto& model = static_cast<const TProgressBar&>(control);
        SendMessageA(handle, PBM_SETRANGE32, static_cast<WPARAM>(model.Min), model.Max);
        SendMessageA(handle, PBM_SETPOS, static_cast<WPARAM>(model.Position()), 0);
        break;
    }
    case EControlKind::Form: break;
    }
}

void TWin32FormWindow::SyncMenu()
{
    HMENU menu = CreateMenu();
    const auto& items = form_.Menu.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TMenuItem& item = *items[i];
        if (!item.Visible) continue;
        const UINT id = static_cast<UINT>(FirstMenuCommand) + static_cast<UINT>(i);
        AppendMenuA(menu, MF_STRING | (item.Checked ? MF_CHECKED : MF_UNCHECKED), id, item.Caption.c_str());
        if (item.Checked) {
            // The menu bar draws no check mark of its own: the mark is the item's bitmap.
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_BITMAP;
            info.hbmpItem = tick_;
            SetMenuItemInfoA(menu, id, FALSE, &info);
        }
    }
    HMENU old = menu_;
    menu_ = menu;
    SetMenu(window_, menu_);
    if (old != nullptr) DestroyMenu(old);
    DrawMenuBar(window_);
    Relayout();
}

void TWin32FormWindow::Relayout()
{
    // The client area is the form's size, however many rows the menu bar wraps onto: the frame
    // is computed for one row, then grown by what the client area still lacks.
    RECT frame = {0, 0, form_.ClientWidth(), form_.ClientHeight()};
    AdjustWindowRectEx(&frame, FormStyle, menu_ != nullptr ? TRUE : FALSE, FormExStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    for (int attempt = 0; attempt < 4; ++attempt) {
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(window_, &client);
        const int missingWidth = form_.ClientWidth() - (client.right - client.left);
        const int missingHeight = form_.ClientHeight() - (client.bottom - client.top);
        if (missingWidth == 0 && missingHeight == 0) break;
        width += missingWidth;
        height += missingHeight;
    }
}

void TWin32FormWindow::Show()
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame;
    GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void TWin32FormWindow::Guarded(const std::function<void()>& event)
{
    // An exception must not cross the window system's frames: it is shown, and the window goes on.
    try {
        event();
    } catch (const std::exception& error) {
        if (OnException) OnException(error.what());
    } catch (...) {
        if (OnException) OnException("Unknown exception");
    }
}

bool TWin32FormWindow::Command(unsigned id, unsigned code, HWND__* from)
{
    if (from == nullptr) {
        // A menu command (code 0) or an accelerator (code 1).
        if (id < static_cast<unsigned>(FirstMenuCommand)) return false;
        const std::size_t item = id - static_cast<unsigned>(FirstMenuCommand);
        if (item >= form_.Menu.Items().size()) return false;
        MenuCommand(item);
        return true;
    }
    if (id < static_cast<unsigned>(FirstControlId) || id - static_cast<unsigned>(FirstControlId) >= byId_.size())
        return false;
    TControl& control = *byId_[id - static_cast<unsigned>(FirstControlId)];
    switch (control.Kind()) {
    case EControlKind::BitBtn:
        if (code == BN_CLICKED) Guarded([&control] { static_cast<TBitBtn&>(control).Click(); });
        return true;
    case EControlKind::CheckBox:
        if (code == BN_CLICKED) {
            Guarded([&control] { static_cast<TCheckBox&>(control).Click(); });
            Sync(control);  // a refused click leaves the box as the control has it
        }
        return true;
    case EControlKind::ComboBox:
        if (code == CBN_SELCHANGE) {
            const auto index = static_cast<int>(SendMessageA(from, CB_GETCURSEL, 0, 0));
            Guarded([&control, index] { static_cast<TComboBox&>(control).Choose(index); });
            Sync(control);
        }
        return true;
    default: return false;
    }
}

void TWin32FormWindow::MenuCommand(std::size_t item)
{
    TMenuItem& model = *form_.Menu.Items()[item];
    Guarded([&model] { model.Click(); });
    // The item has no observer: show whatever mark and visibility its command left.
    SyncMenu();
}

}  // namespace yfs::ui
