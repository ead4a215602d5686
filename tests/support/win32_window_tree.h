// SPDX-License-Identifier: MIT
#pragma once
// The native controls of a window as the window system reports them: one line per control,
// children indented under their parent, in creation order, with class, text, place inside the
// parent and size, and the states that differ from a plain shown, enabled control. Include after
// the program's own headers and <windows.h>.

#include <sstream>
#include <string>
#include <vector>

namespace yfs::test {

// The text the control itself reports (an edit's or a status bar's, also of another process's
// window, where GetWindowText gives only the text the window was created with).
inline std::string WindowTextOf(HWND window)
{
    char text[512] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

inline std::string WindowClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The window's place inside its parent's client area.
inline RECT PlaceInParent(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline void DescribeWindowTree(HWND parent, int depth, std::vector<std::string>& lines)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string name = WindowClassOf(child);
        const RECT place = PlaceInParent(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        std::ostringstream line;
        // A drop-down list shows its selection as its text; the items are read apart.
        line << std::string(static_cast<std::size_t>(depth) * 2, ' ') << name << " \""
             << (name == "ComboBox" ? "" : WindowTextOf(child)) << "\" " << place.left << ',' << place.top << ','
             << place.right - place.left << ',' << place.bottom - place.top;
        if ((style & WS_VISIBLE) == 0) line << " hidden";
        if ((style & WS_DISABLED) != 0) line << " disabled";
        if (name == "Edit" && (style & ES_READONLY) != 0) line << " read-only";
        if (name == "Button" && SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED) line << " checked";
        lines.push_back(line.str());
        DescribeWindowTree(child, depth + 1, lines);
    }
}

// The first control of that class (and text, unless none is given) inside `parent`, depth first.
inline HWND FindControl(HWND parent, const std::string& windowClass, const char* text = nullptr)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (WindowClassOf(child) == windowClass && (text == nullptr || WindowTextOf(child) == text)) return child;
        if (HWND inner = FindControl(child, windowClass, text)) return inner;
    }
    return nullptr;
}

}  // namespace yfs::test
