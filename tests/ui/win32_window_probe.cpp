// SPDX-License-Identifier: MIT
// Reads and works the updater's window from another process, as the window system lets any
// program: for the window tests under Wine.
//   probe tree CAPTION            the client size, then one line per control (class, text, place)
//   probe log CAPTION             the lines of the log list
//   probe selector CAPTION        the drive selector's selected line
//   probe state CAPTION           "enabled" or "disabled"
//   probe minimise CAPTION        minimises the window
//   probe input CAPTION           posts every input the window has: each menu command, a click of
//                                 each button and check box, a choice in the selector, a close
//   probe click CAPTION TEXT      clicks the button with that caption
//   probe ask CAPTION null|endsession   sends WM_NULL or WM_QUERYENDSESSION as the system does,
//                                 waiting at most two seconds; prints the answer, or "no answer"
//                                 (exit status 1) when the window did not answer in that time
//   probe foreground              the foreground window's caption, then "minimised" or "normal"
//   probe boxes                   "caption: text" of every shown message box
//   probe answer CAPTION ID       presses button ID (1 OK, 2 Cancel, 6 Yes, 7 No) of the shown box
//                                 with that caption, printing its text
// Exit status 0, or 1 when the window or box is not there.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/win32/win32_form_window.h"

#include <windows.h>

#include "support/win32_window_tree.h"

namespace {

using yfs::test::FindControl;
using yfs::test::WindowClassOf;
using yfs::test::WindowTextOf;

// The updater's menu commands: the window numbers them from FirstMenuCommand.
constexpr int MenuCommands = 18;

HWND MainWindow(const char* caption)
{
    return FindWindowA("TMainForm", caption);
}

struct SBoxes {
    std::vector<HWND> Shown;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM context)
{
    if (IsWindowVisible(window) && WindowClassOf(window) == "#32770")
        reinterpret_cast<SBoxes*>(context)->Shown.push_back(window);
    return TRUE;
}

std::string BoxText(HWND box)
{
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the box's text control
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = '|';
    return flat;
}

void PostClick(HWND control, UINT code)
{
    PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

void PostToEvery(HWND parent, const std::string& windowClass, UINT code, int& posted)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (WindowClassOf(child) == windowClass) {
            PostClick(child, code);
            ++posted;
        }
        PostToEvery(child, windowClass, code, posted);
    }
}

int Usage()
{
    std::fputs("usage: probe tree|log|selector|state|minimise|input CAPTION | click CAPTION TEXT | ask CAPTION null|endsession | foreground | boxes | answer CAPTION ID\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "foreground") {
        const HWND window = GetForegroundWindow();
        char caption[256] = {};
        if (window != nullptr) GetWindowTextA(window, caption, sizeof caption);
        std::printf("%s %s\n", caption, window != nullptr && IsIconic(window) ? "minimised" : "normal");
        return 0;
    }
    if (command == "boxes") {
        SBoxes boxes;
        EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
        for (HWND box : boxes.Shown) std::printf("%s: %s\n", WindowTextOf(box).c_str(), BoxText(box).c_str());
        return 0;
    }
    if (argc < 3) return Usage();
    if (command == "answer") {
        if (argc < 4) return Usage();
        SBoxes boxes;
        EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
        for (HWND box : boxes.Shown) {
            if (WindowTextOf(box) != argv[2]) continue;
            std::printf("%s\n", BoxText(box).c_str());
            PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0);
            return 0;
        }
        return 1;
    }
    const HWND window = MainWindow(argv[2]);
    if (window == nullptr) {
        std::fprintf(stderr, "probe: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (command == "tree") {
        RECT client;
        GetClientRect(window, &client);
        std::printf("client %ld x %ld\n", client.right, client.bottom);
        std::vector<std::string> lines;
        yfs::test::DescribeWindowTree(window, 0, lines);
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    } else if (command == "log") {
        const HWND list = FindControl(window, "ListBox");
        if (list == nullptr) return 1;
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Asked in the wide form: the window system converts the narrow one across processes
        // inconsistently.
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t wide[512] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
            char line[1024] = {};
            WideCharToMultiByte(CP_ACP, 0, wide, -1, line, sizeof line, nullptr, nullptr);
            std::printf("%s\n", line);
        }
    } else if (command == "selector") {
        const HWND selector = FindControl(window, "ComboBox");
        if (selector == nullptr) return 1;
        std::printf("%s\n", WindowTextOf(selector).c_str());
    } else if (command == "state") {
        std::printf("%s\n", IsWindowEnabled(window) ? "enabled" : "disabled");
    } else if (command == "minimise") {
        ShowWindow(window, SW_MINIMIZE);
    } else if (command == "input") {
        int posted = 0;
        for (int i = 0; i < MenuCommands; ++i, ++posted)
            PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(yfs::ui::FirstMenuCommand + i), 0);
        PostToEvery(window, "Button", BN_CLICKED, posted);
        PostToEvery(window, "ComboBox", CBN_SELCHANGE, posted);
        PostMessageA(window, WM_CLOSE, 0, 0);
        std::printf("%d\n", posted + 1);
    } else if (command == "ask") {
        if (argc < 4) return Usage();
        const std::string which = argv[3];
        if (which != "null" && which != "endsession") return Usage();
        const UINT message = which == "null" ? WM_NULL : WM_QUERYENDSESSION;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000, &answer) == 0) {
            std::printf("no answer\n");
            return 1;
        }
        std::printf("%lu\n", static_cast<unsigned long>(answer));
    } else if (command == "click") {
        if (argc < 4) return Usage();
        const HWND button = FindControl(window, "Button", argv[3]);
        if (button == nullptr) return 1;
        PostMessageA(button, BM_CLICK, 0, 0);
    } else {
        return Usage();
    }
    return 0;
}
