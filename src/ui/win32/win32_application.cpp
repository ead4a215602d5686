// SPDX-License-Identifier: MIT
#include "ui/win32/win32_application.h"

#include <windows.h>
#include <commdlg.h>
// The application object's own member of that name, not the macro for the ANSI call.
#undef MessageBox

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/single_instance.h"
#include "platform/wide_text.h"

namespace yfs::ui {

namespace {

// Message processing runs at most this often; the flash and verify loops call it per byte, so
// the time is read from the cheap coarse clock.
constexpr std::uint64_t PumpIntervalMs = 5;
// WM_PAINT stays in the queue until the window validates itself; a window that never does must
// not keep a repaint going for ever.
constexpr int MaxPaintsPerPump = 256;

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterApplicationWindowClass()
{
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ApplicationWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = platform::ApplicationWindowClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

// The shown top-level windows of one process, topmost first.
struct SShownWindows {
    DWORD Process = 0;
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectShownWindow(HWND window, LPARAM context)
{
    auto& shown = *reinterpret_cast<SShownWindows*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == shown.Process && IsWindowVisible(window)) shown.Windows.push_back(window);
    return TRUE;
}

bool IsDialogBox(HWND window)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == "#32770";
}

// Shown restored when minimised, otherwise brought to the top; then made the foreground window.
void BringToFront(HWND window)
{
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    else
        BringWindowToTop(window);
    SetForegroundWindow(window);
}

}  // namespace

TWin32Application::TWin32Application() = default;

TWin32Application::~TWin32Application()
{
    if (applicationWindow_ != nullptr) DestroyWindow(applicationWindow_);
}

void TWin32Application::ProcessMessages()
{
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (pumpedOnce_ && now - lastPump_ < PumpIntervalMs) return;
    pumpedOnce_ = true;
    lastPump_ = now;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            Terminated = true;
            exitCode_ = static_cast<int>(message.wParam);
            return;
        }
        if (mainWindow_ != nullptr && IsDialogMessageA(mainWindow_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void TWin32Application::ProcessPaintMessages()
{
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (pumpedOnce_ && now - lastPump_ < PumpIntervalMs) return;
    pumpedOnce_ = true;
    lastPump_ = now;
    // Only repaints (and the messages other threads send, which any peek delivers): clicks and
    // keys stay queued until the caller is done.
    MSG message;
    for (int i = 0; i < MaxPaintsPerPump && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
        DispatchMessageA(&message);
}

int TWin32Application::Run()
{
    MSG message;
    while (!Terminated) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode_ = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) break;
        if (mainWindow_ != nullptr && IsDialogMessageA(mainWindow_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return exitCode_;
}

int TWin32Application::MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned)
{
    // A box without owner still keeps the window from taking input while it is shown, as a
    // question asked in the middle of a command must.
    const HWND owner = owned ? mainWindow_ : nullptr;
    const UINT style = flags | (owner == nullptr ? MB_TASKMODAL : 0u);
    return ::MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

void TWin32Application::ShowMessage(const std::string& text)
{
    MessageBox(text, Title, MB_OK, true);
}

void TWin32Application::LeaveOwnConsole()
{
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

std::string TWin32Application::DialogFilter(const std::string& filter)
{
    std::string parts = filter;
    std::replace(parts.begin(), parts.end(), '|', '\0');
    parts.push_back('\0');
    parts.push_back('\0');
    return parts;
}

bool TWin32Application::Execute(TFileDialog& dialog)
{
    // In the wide form: the names the user picks may hold any character; the program keeps them
    // as UTF-8.
    const std::wstring filter = platform::WideFromUtf8(DialogFilter(dialog.Filter));
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring given = platform::WideFromUtf8(dialog.FileName);
    std::copy_n(given.begin(), std::min(given.size(), name.size() - 1), name.begin());
    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = mainWindow_;
    box.lpstrFilter = filter.c_str();
    box.nFilterIndex = 1;
    box.lpstrFile = name.data();
    box.nMaxFile = static_cast<DWORD>(name.size());
    // No default extension: the name is taken as typed.
    box.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    bool chosen;
    if (dialog.Kind == TFileDialog::EKind::Save) {
        chosen = GetSaveFileNameW(&box) != 0;
    } else {
        box.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameW(&box) != 0;
    }
    if (!chosen) return false;
    dialog.FileName = platform::Utf8FromWide(name.data());
    return true;
}

void TWin32Application::Terminate()
{
    Terminated = true;
    PostQuitMessage(0);
}

void TWin32Application::ShowException(const std::string& message)
{
    std::string text = message;
    if (text.empty() || (text.back() != '.' && text.back() != '>')) text += '.';
    MessageBox(text, Title, MB_OK | MB_ICONERROR, true);
}

bool TWin32Application::ActivateRunningInstance(const std::string& title)
{
    // This instance must not find itself.
    if (applicationWindow_ != nullptr) SetWindowTextA(applicationWindow_, "");
    const HWND running = FindWindowA(platform::ApplicationWindowClass, title.c_str());
    if (running == nullptr) {
        ActivationOutcome = "its window cannot be found (it may still be starting)";
        return false;
    }
    SShownWindows shown;
    GetWindowThreadProcessId(running, &shown.Process);
    EnumWindows(CollectShownWindow, reinterpret_cast<LPARAM>(&shown));
    if (shown.Windows.empty()) {
        ActivationOutcome = "it shows no window yet";
        return false;
    }
    // The main window first, then the boxes in front of it, bottom to top, so the topmost box
    // ends in front of all.
    std::stable_partition(shown.Windows.begin(), shown.Windows.end(), [](HWND w) { return !IsDialogBox(w); });
    std::reverse(shown.Windows.begin(), shown.Windows.end());
    std::stable_partition(shown.Windows.begin(), shown.Windows.end(), [](HWND w) { return !IsDialogBox(w); });
    for (const HWND window : shown.Windows) BringToFront(window);
    return true;
}

void TWin32Application::ListenForActivation(const std::string& title)
{
    if (applicationWindow_ != nullptr) {
        SetWindowTextA(applicationWindow_, title.c_str());
        return;
    }
    if (!RegisterApplicationWindowClass()) return;
    applicationWindow_ = CreateWindowExA(0, platform::ApplicationWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace yfs::ui
