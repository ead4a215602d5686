// SPDX-License-Identifier: MIT
#pragma once
// The window controls the form's code talks to, named and shaped as the form uses them. Each
// control is a plain object that holds its own state; a backend (the Qt window, or nothing in
// tests) observes changes through the form's observer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace yfs::ui {

class TControl;

class IControlObserver {
public:
    virtual ~IControlObserver() = default;
    virtual void ControlChanged(TControl& control) = 0;
};

enum class EControlKind { Form, GroupBox, Panel, ComboBox, Edit, BitBtn, CheckBox, Label, ListBox, StatusBar, ProgressBar };
enum class EAlign { None, Top };

struct SFont {
    std::string Name = "MS Sans Serif";
    int Height = 14;  // pixels
    bool Bold = false;
    std::uint32_t Color = 0x000000;  // RGB
};

inline constexpr std::uint32_t clNavy = 0x000080;

class TControl {
public:
    TControl(EControlKind kind, std::string name, TControl* parent);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    EControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    TControl* Parent() const { return parent_; }
    const std::vector<TControl*>& Children() const { return children_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Whether the user can use the control now: it and every control it stands in are enabled.
    // A disabled window (the form during an update run) takes no input at all.
    bool AcceptsInput() const;
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    EAlign Align = EAlign::None;
    SFont Font;
    bool TabStop = true;

    // The observer of the whole tree; a control reports every change to it.
    void SetObserver(IControlObserver* observer) { observer_ = observer; }

protected:
    void Changed();

private:
    EControlKind kind_;
    std::string name_;
    TControl* parent_;
    std::vector<TControl*> children_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    IControlObserver* observer_ = nullptr;
};

using TNotifyEvent = std::function<void()>;

// Items with a selected index, as list boxes and combo boxes have them.
class TItemsControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<std::string>& Items() const { return items_; }
    void AddItem(const std::string& item);
    // Removes one item; the selection follows the item it was on, none when that one goes.
    void DeleteItem(int index);
    void ClearItems();
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The selected item, empty when none is selected.
    std::string SelectedText() const;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

class TComboBox final : public TItemsControl {
public:
    TComboBox(std::string name, TControl* parent) : TItemsControl(EControlKind::ComboBox, std::move(name), parent) {}
    TNotifyEvent OnChange;
    // A user's choice: selects the item and fires OnChange.
    void Choose(int index);
};

class TListBox final : public TItemsControl {
public:
    TListBox(std::string name, TControl* parent) : TItemsControl(EControlKind::ListBox, std::move(name), parent) {}
    int ItemHeight = 20;
    // Paints the list at once.
    void Repaint();
    int RepaintCount() const { return repaints_; }

private:
    int repaints_ = 0;
};

class TEdit final : public TControl {
public:
    TEdit(std::string name, TControl* parent) : TControl(EControlKind::Edit, std::move(name), parent) {}
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    bool ReadOnly = false;

private:
    std::string text_;
};

class TBitBtn final : public TControl {
public:
    TBitBtn(std::string name, TControl* parent) : TControl(EControlKind::BitBtn, std::move(name), parent) {}
    TNotifyEvent OnClick;
    // A user's click: only an enabled, visible button reacts.
    void Click();
};

class TCheckBox final : public TControl {
public:
    TCheckBox(std::string name, TControl* parent) : TControl(EControlKind::CheckBox, std::move(name), parent) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    // A user's click: toggles the box, then fires OnClick.
    void Click();

private:
    bool checked_ = false;
};

class TLabel final : public TControl {
public:
    TLabel(std::string name, TControl* parent) : TControl(EControlKind::Label, std::move(name), parent) {}
};

class TGroupBox final : public TControl {
public:
    TGroupBox(std::string name, TControl* parent) : TControl(EControlKind::GroupBox, std::move(name), parent) {}
};

class TPanel final : public TControl {
public:
    TPanel(std::string name, TControl* parent) : TControl(EControlKind::Panel, std::move(name), parent) {}
};

class TProgressBar final : public TControl {
public:
    TProgressBar(std::string name, TControl* parent) : TControl(EControlKind::ProgressBar, std::move(name), parent) {}
    int Min = 0;
    int Max = 100;
    bool Smooth = false;
    int Position() const { return position_; }
    void SetPosition(int position);

private:
    int position_ = 0;
};

class TStatusBar final : public TControl {
public:
    TStatusBar(std::string name, TControl* parent) : TControl(EControlKind::StatusBar, std::move(name), parent) {}
    struct SPanel {
        int Width = 50;
        std::string Text;
    };
    const std::vector<SPanel>& Panels() const { return panels_; }
    void AddPanel(int width);
    void SetPanelText(std::size_t panel, const std::string& text);

private:
    std::vector<SPanel> panels_;
};

class TMenuItem {
public:
    TMenuItem(std::string name, std::string caption) : Name(std::move(name)), Caption(std::move(caption)) {}
    std::string Name;
    std::string Caption;
    bool Visible = true;
    bool Checked = false;
    int Tag = 0;
    TNotifyEvent OnClick;
    // The window the item's menu belongs to: a disabled window takes no menu command.
    const TControl* Owner = nullptr;
    // A user's click: runs the command of a shown item of a window that takes input.
    void Click()
    {
        if (Visible && OnClick && (Owner == nullptr || Owner->AcceptsInput())) OnClick();
    }
};

class TMainMenu {
public:
    explicit TMainMenu(const TControl* owner = nullptr) : owner_(owner) {}
    TMenuItem& Add(std::string name, std::string caption);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }

private:
    const TControl* owner_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// The open and save dialogs: a filter in the "description|pattern|..." form and the chosen name.
struct TFileDialog {
    enum class EKind { Open, Save } Kind = EKind::Open;
    std::string Name;
    std::string Filter;
    std::string FileName;
};

class TForm : public TControl {
public:
    explicit TForm(std::string name) : TControl(EControlKind::Form, std::move(name), nullptr) {}
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientSize(int width, int height);
    // Stacks the visible top-aligned children from the top of their parent, as the window does.
    void Realign();
    TMainMenu Menu{this};
};

}  // namespace yfs::ui
