// SPDX-License-Identifier: MIT
#pragma once
// One command of the menu bar: its caption in the menu's compact 8-point font with tight padding,
// and the item's check mark drawn before the caption when the item is checked.

#include <QToolButton>

namespace yfs::ui {

class TQtMenuButton final : public QToolButton {
public:
    explicit TQtMenuButton(QWidget* parent);

    // The menu item's check mark; a click never changes it.
    void SetMenuChecked(bool checked);
    bool MenuChecked() const { return checked_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The menu bar's font: the form's face at 8 points (11 pixels on a 96-dpi screen).
    static QFont MenuFont(const QString& family);
    // Room before the caption that a check mark takes.
    static constexpr int CheckWidth = 11;
    static constexpr int PaddingX = 4;
    static constexpr int PaddingY = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
};

}  // namespace yfs::ui
