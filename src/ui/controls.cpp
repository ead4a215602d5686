// SPDX-License-Identifier: MIT
#include "ui/controls.h"

namespace yfs::ui {

// Keeps the state of the form's controls and reports changes to an observer. Setters store a value
// and call Changed, which looks up the parent chain for the observer; several setters stay silent
// when the value is the same. Choose and the Click methods stand for the user: they do nothing
// unless the control accepts input, and they run the handlers, which the setters do not. A parent
// must exist before its children, since the constructor enters each child in its parent's list.
TControl::TControl(EControlKind kind, std::string name, TControl* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent)
{
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
        observer_ = parent_->observer_;
    }
}

void TControl::Changed()
{
    // Controls made before the observer was set find it through their parents.
    for (TControl* c = this; c != nullptr; c = c->parent_) {
        // The nearest observer gets the control that changed, not the ancestor it was found on.
        // Without one on the whole chain the change goes unreported.
        if (c->observer_ != nullptr) {
            c->observer_->ControlChanged(*this);
            return;
        }
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed();
}

void TControl::SetVisible(bool visible)
{
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed();
}

bool TControl::AcceptsInput() const
{
    // One disabled ancestor is enough to block input, even when the control itself is enabled.
    for (const TControl* c = this; c != nullptr; c = c->Parent())
        if (!c->Enabled()) return false;
    return true;
}

void TControl::SetCaption(const std::string& caption)
{
    caption_ = caption;
    Changed();
}

void TItemsControl::AddItem(const std::string& item)
{
    items_.push_back(item);
    Changed();
}

void TItemsControl::DeleteItem(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
    items_.erase(items_.begin() + index);
    // The selection stays on the same item. With item 3 selected, deleting item 1 moves the index
    // to 2, deleting item 3 clears it and deleting item 5 leaves it alone.
    if (itemIndex_ == index)
        itemIndex_ = -1;
    else if (itemIndex_ > index)
        --itemIndex_;
    Changed();
}

void TItemsControl::ClearItems()
{
    items_.clear();
    itemIndex_ = -1;
    Changed();
}

void TItemsControl::SetItemIndex(int index)
{
    // An index outside the list becomes -1, no selection. SelectedText relies on this, as it
    // checks only for a negative index.
    itemIndex_ = index >= 0 && static_cast<std::size_t>(index) < items_.size() ? index : -1;
    Changed();
}

std::string TItemsControl::SelectedText() const
{
    return itemIndex_ >= 0 ? items_[static_cast<std::size_t>(itemIndex_)] : std::string();
}

void TComboBox::Choose(int index)
{
    if (!AcceptsInput()) return;
    SetItemIndex(index);
    // Runs even when the same item is chosen again.
    if (OnChange) OnChange();
}

void TListBox::Repaint()
{
    ++repaints_;
    Changed();
}

void TEdit::SetText(const std::string& text)
{
    text_ = text;
    Changed();
}

void TBitBtn::Click()
{
    if (AcceptsInput() && Visible() && OnClick) OnClick();
}

void TCheckBox::SetChecked(bool checked)
{
    if (checked_ == checked) return;
    checked_ = checked;
    Changed();
}

void TCheckBox::Click()
{
    if (!AcceptsInput()) return;
    // The state flips before the handler runs, so OnClick sees the new value.
    SetChecked(!checked_);
    if (OnClick) OnClick();
}

void TProgressBar::SetPosition(int position)
{
    // Positions outside the range are held at its ends: with Min 0 and Max 100, 120 is stored as
    // 100.
    position_ = position < Min ? Min : position > Max ? Max : position;
    Changed();
}

void TStatusBar::AddPanel(int width)
{
    panels_.push_back({width, {}});
    Changed();
}

void TStatusBar::SetPanelText(std::size_t panel, const std::string& text)
{
    if (panel >= panels_.size()) return;
    panels_[panel].Text = text;
    Changed();
}

TMenuItem& TMainMenu::Add(std::string name, std::string caption)
{
    items_.push_back(std::make_unique<TMenuItem>(std::move(name), std::move(caption)));
    items_.back()->Owner = owner_;
    // Each item is allocated on its own, so this reference stays valid when later additions make
    // the list grow.
    return *items_.back();
}

void TForm::SetClientSize(int width, int height)
{
    SetBounds(Left(), Top(), width, height);
    Realign();
}

void TForm::Realign()
{
    int top = 0;
    for (TControl* child : Children()) {
        // Hidden children take no space. With heights 30 and 20 the second child sits at 30, or at
        // 0 when the first is hidden.
        if (child->Align != EAlign::Top || !child->Visible()) continue;
        child->SetBounds(0, top, ClientWidth(), child->Height());
        top += child->Height();
    }
}

}  // namespace yfs::ui
