// SPDX-License-Identifier: MIT
#include "ui/qt/qt_menu_button.h"

#include <QPainter>
#include <QPainterPath>

namespace yfs::ui {

// Draws a flat menu command by hand and sizes it to match. sizeHint and paintEvent use the same
// paddings and CheckWidth, so the room reserved for a tick equals the shift of the caption.
// SetMenuChecked ties them together: a changed mark asks for both a new layout and a repaint.
TQtMenuButton::TQtMenuButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCheckable(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

QFont TQtMenuButton::MenuFont(const QString& family)
{
    QFont font(family);
    font.setPixelSize(11);
    return font;
}

void TQtMenuButton::SetMenuChecked(bool checked)
{
    if (checked_ == checked) return;
    checked_ = checked;
    // The tick widens sizeHint, so the layout must measure again; a repaint alone would squeeze
    // the caption into the old width.
    updateGeometry();
    update();
}

QSize TQtMenuButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A 40-pixel caption gives 4 + 40 + 4 = 48 unchecked and 59 with the tick.
    const int width = PaddingX + (checked_ ? CheckWidth : 0) + metrics.horizontalAdvance(text()) + PaddingX;
    return {width, PaddingY + metrics.height() + PaddingY};
}

void TQtMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool hot = isEnabled() && (isDown() || underMouse());
    if (hot) painter.fillRect(rect(), colours.color(QPalette::Highlight));
    const QColor ink = !isEnabled() ? colours.color(QPalette::Disabled, QPalette::ButtonText)
                       : hot        ? colours.color(QPalette::HighlightedText)
                                    : colours.color(QPalette::ButtonText);
    int left = PaddingX;
    if (checked_) {
        // The tick of a checked menu item: a short stroke down, a long one up.
        const double mid = height() / 2.0;
        // The path runs from left + 0.5 to left + 8, inside the 11 pixels of CheckWidth.
        QPainterPath tick;
        tick.moveTo(left + 0.5, mid - 0.5);
        tick.lineTo(left + 3.0, mid + 2.5);
        tick.lineTo(left + 8.0, mid - 3.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        painter.setRenderHint(QPainter::Antialiasing, false);
        left += CheckWidth;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     text());
}

}  // namespace yfs::ui
