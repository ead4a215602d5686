// SPDX-License-Identifier: MIT
#include "ui/qt/qt_form_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include "ui/line_breaking.h"

namespace yfs::ui {

namespace {

constexpr int MenuRowSpacing = 0;

QString Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The size is set in pixels, as SFont holds it, so it does not scale like a point size. The font's
// Color is not part of a QFont; Sync puts it into the palette.
QFont FontOf(const SFont& font)
{
    QFont f(QString::fromStdString(font.Name));
    f.setPixelSize(font.Height);
    f.setBold(font.Bold);
    return f;
}

// The status bar: its panel texts left to right, the other children (the progress bar) on top.
class TStatusBarWidget final : public QFrame {
public:
    explicit TStatusBarWidget(QWidget* parent) : QFrame(parent) {}
    // Reuses the labels of earlier calls and creates only those still lacking, so a text change
    // costs no new widgets. The bar must have its size already, since the labels take their height
    // and the last one its width from it; Sync sets the geometry first.
    void SetPanels(const std::vector<TStatusBar::SPanel>& panels)
    {
        while (labels_.size() < panels.size()) {
            auto* label = new QLabel(this);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // CreateWidget makes the bar's child controls before it syncs the bar, so a new label
            // would otherwise lie over the progress bar.
            label->lower();
            labels_.push_back(label);
        }
        // In a bar 400 wide with panels of 100 and 50, the first label covers 0 to 100 and the
        // last starts at 100 and gets max(50, 300) = 300.
        int left = 0;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            // The last panel takes the rest of the bar, as the window system draws it.
            const int width = i + 1 == panels.size() ? std::max(panels[i].Width, this->width() - left) : panels[i].Width;
            labels_[i]->setGeometry(left, 0, width, height());
            labels_[i]->setText(Text(panels[i].Text));
            labels_[i]->show();
            left += width;
        }
    }

private:
    std::vector<QLabel*> labels_;
};

// The width the list's rows have for their text: the list less its frame, a vertical scroll bar
// (there is one once the log is longer than the list) and the margins the rows draw their text in.
int ListTextWidth(const QListWidget& list, int listWidth)
{
    const QStyle* style = list.style();
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    // With a list width of 300, a frame of 1, a scroll bar of 16 and a margin of 3, this leaves
    // 300 - 2 - 16 - 6 = 276. If a very narrow list leaves 0 or less, BreakToWidth breaks at line
    // breaks only.
    return listWidth - 2 * list.frameWidth() - scrollBar - 2 * margin;
}

// A log line as the list shows it: broken into rows that fit its width, one item all the same.
QListWidgetItem* NewLogRow(QListWidget& list, const TListBox& model, const std::string& line)
{
    // The metrics come from the list's font, so that font must be set before the first line is
    // added; CreateWidget does so ahead of Sync.
    const QFontMetrics metrics = list.fontMetrics();
    const std::vector<std::string> rows =
        BreakToWidth(line, ListTextWidth(list, model.Width()),
                     [&metrics](std::string_view text) {
                         // Measures the same Latin-1 characters that Text() later shows. With one
                         // byte per character, a break inside a word cannot split a character.
                         return metrics.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
                     });
    QStringList texts;
    for (const std::string& row : rows) texts << Text(row);
    // Passing the list as parent appends the item and gives the list ownership. One item per line,
    // however many rows it has, keeps the list's count comparable with the model's.
    auto* item = new QListWidgetItem(texts.join('\n'), &list);
    // A line broken into 3 rows at an ItemHeight of 20 gets 60 pixels. BreakToWidth returns at
    // least one row, even for an empty line, so no item has zero height.
    item->setSizeHint(QSize(0, model.ItemHeight * static_cast<int>(rows.size())));
    return item;
}

}  // namespace

// The window keeps a reference to the form and its widgets hold references to the controls, so the
// form must outlive the window.
TQtFormWindow::TQtFormWindow(TForm& form) : form_(form)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FontOf(form.Font));
    menuStrip_ = new QWidget(this);
    menuStrip_->setObjectName("MainMenu1");
    // The controls sit in a widget of their own below the menu strip, so their positions stay
    // valid whatever height the menu takes.
    client_ = new QWidget(this);
    client_->setObjectName(QString::fromStdString(form.Name()));
    for (TControl* child : form.Children()) CreateWidget(*child, client_);
    // The widgets exist and are synced by now, so a change reported from here on finds its widget.
    form.SetObserver(this);
    SyncMenu();
    // Sets the title and the enabled state, which no report has brought over yet.
    ControlChanged(form);
}

TQtFormWindow::~TQtFormWindow()
{
    // The form lives on after the window, and a later change would otherwise call into a destroyed
    // observer.
    form_.SetObserver(nullptr);
}

// Builds the widget tree in the shape of the control tree: the widget first, then its children
// inside it, and last the control's own state.
QWidget* TQtFormWindow::CreateWidget(TControl& control, QWidget* parent)
{
    QWidget* widget = nullptr;
    switch (control.Kind()) {
    case EControlKind::GroupBox: widget = new QGroupBox(parent); break;
    case EControlKind::Panel: widget = new QFrame(parent); break;
    case EControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        auto& model = static_cast<TComboBox&>(control);
        // activated fires for a user's choice and not for setCurrentIndex, so a selection made by
        // the program does not come back as a Choose.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [&model](int index) { model.Choose(index); });
        widget = combo;
        break;
    }
    case EControlKind::Edit: widget = new QLineEdit(parent); break;
    case EControlKind::BitBtn: {
        auto* button = new QPushButton(parent);
        auto& model = static_cast<TBitBtn&>(control);
        QObject::connect(button, &QPushButton::clicked, button, [&model] { model.Click(); });
        widget = button;
        break;
    }
    case EControlKind::CheckBox: {
        auto* box = new QCheckBox(parent);
        auto& model = static_cast<TCheckBox&>(control);
        // clicked comes from the user and not from setChecked. The widget has toggled itself by
        // then, but the model's state decides: the next Sync sets the box from Checked().
        QObject::connect(box, &QCheckBox::clicked, box, [&model] { model.Click(); });
        widget = box;
        break;
    }
    case EControlKind::Label: widget = new QLabel(parent); break;
    case EControlKind::ListBox: widget = new QListWidget(parent); break;
    case EControlKind::StatusBar: widget = new TStatusBarWidget(parent); break;
    case EControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    case EControlKind::Form: return nullptr;
    }
    widget->setObjectName(QString::fromStdString(control.Name()));
    widget->setFont(FontOf(control.Font));
    // The entry must be there before Sync, which looks the widget up and does nothing when it
    // finds none.
    widgets_[&control] = widget;
    for (TControl* child : control.Children()) CreateWidget(*child, widget);
    Sync(control);
    return widget;
}

// Gives null for the form itself, which has no entry in the map: this window stands for it.
QWidget* TQtFormWindow::WidgetOf(const TControl& control) const
{
    const auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

void TQtFormWindow::ControlChanged(TControl& control)
{
    if (&control == &form_) {
        setWindowTitle(Text(form_.Caption()));
        // A disabled form is a window in the middle of an update run: none of its widgets takes
        // input, so nothing a pump dispatches can start a command.
        setEnabled(form_.Enabled());
        Relayout();
        return;
    }
    Sync(control);
}

// A report does not say what changed, so the whole state of the control is copied to its widget.
void TQtFormWindow::Sync(TControl& control)
{
    QWidget* widget = WidgetOf(control);
    if (widget == nullptr) return;
    // Holds back the widget's signals until the function returns, so that values set here do not
    // look like a user's action to code connected to them.
    const QSignalBlocker block(widget);
    widget->setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
    widget->setVisible(control.Visible());
    widget->setEnabled(control.Enabled());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(control.Font.Color));
    widget->setPalette(palette);

    switch (control.Kind()) {
    case EControlKind::GroupBox: static_cast<QGroupBox*>(widget)->setTitle(Text(control.Caption())); break;
    case EControlKind::Panel: static_cast<QFrame*>(widget)->setFrameStyle(QFrame::NoFrame); break;
    case EControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        const auto& model = static_cast<TComboBox&>(control);
        QStringList items;
        for (const auto& item : model.Items()) items << Text(item);
        QStringList current;
        for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
        // Refilling clears the current choice and the entries, so it is done only when the texts
        // differ, not for a mere change of enabled state. The index is set either way; -1 shows no
        // selection.
        if (items != current) {
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(model.ItemIndex());
        break;
    }
    case EControlKind::Edit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        const auto& model = static_cast<TEdit&>(control);
        edit->setText(Text(model.Text()));
        edit->setReadOnly(model.ReadOnly);
        // Without TabStop the field is skipped by the Tab key but can still be clicked into.
        edit->setFocusPolicy(model.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
        break;
    }
    case EControlKind::BitBtn: static_cast<QPushButton*>(widget)->setText(Text(control.Caption())); break;
    case EControlKind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(widget);
        box->setText(Text(control.Caption()));
        box->setChecked(static_cast<TCheckBox&>(control).Checked());
        break;
    }
    case EControlKind::Label: static_cast<QLabel*>(widget)->setText(Text(control.Caption())); break;
    case EControlKind::ListBox: {
        auto* list = static_cast<QListWidget*>(widget);
        const auto& model = static_cast<TListBox&>(control);
        const auto& items = model.Items();
        // The log only grows between clears: append what is new, rebuild otherwise.
        if (static_cast<std::size_t>(list->count()) > items.size()) list->clear();
        for (std::size_t i = static_cast<std::size_t>(list->count()); i < items.size(); ++i)
            NewLogRow(*list, model, items[i]);
        list->setCurrentRow(model.ItemIndex());
        // With nothing selected the index is -1 and item() would give null, so there is nothing to
        // scroll to.
        if (model.ItemIndex() >= 0) list->scrollToItem(list->item(model.ItemIndex()));
        // Draws at once instead of waiting for the event loop, so a new line shows even while a
        // long run keeps the thread busy.
        list->repaint();
        break;
    }
    case EControlKind::StatusBar:
        static_cast<TStatusBarWidget*>(widget)->SetPanels(static_cast<TStatusBar&>(control).Panels());
        break;
    case EControlKind::ProgressBar: {
        auto* bar = static_cast<QProgressBar*>(widget);
        const auto& model = static_cast<TProgressBar&>(control);
        // The range goes first because QProgressBar ignores a value outside its current range.
        bar->setRange(model.Min, model.Max);
        bar->setValue(model.Position());
        break;
    }
    case EControlKind::Form: break;
    }
}

// Rebuilds all buttons from the menu's items. It must not run inside a button's own click, whose
// handler still uses the button after the command returns.
void TQtFormWindow::SyncMenu()
{
    for (TQtMenuButton* button : menuButtons_) delete button;
    menuButtons_.clear();
    const QFont menuFont = TQtMenuButton::MenuFont(QString::fromStdString(form_.Font.Name));
    for (const auto& item : form_.Menu.Items()) {
        auto* button = new TQtMenuButton(menuStrip_);
        button->setObjectName(QString::fromStdString(item->Name));
        button->setFont(menuFont);
        button->setText(Text(item->Caption));
        button->SetMenuChecked(item->Checked);
        button->setVisible(item->Visible);
        // The menu holds its items through unique_ptr, so this pointer stays valid when more items
        // are added.
        TMenuItem* model = item.get();
        QObject::connect(button, &QToolButton::clicked, button, [this, model, button] {
            model->Click();
            // The item has no observer: show whatever mark and visibility its command left.
            button->SetMenuChecked(model->Checked);
            button->setVisible(model->Visible);
            // A command may have hidden its item, and the others then move up to close the gap.
            Relayout();
        });
        menuButtons_.push_back(button);
    }
    Relayout();
}

// With a width of 300 and buttons of 120, 120 and 100, each 20 high, the third would end at 340,
// so it moves to x 0, y 20 and the strip is 40 high.
void TQtFormWindow::Relayout()
{
    // The shown menu items wrap onto as many rows as the client width needs.
    const int width = form_.ClientWidth();
    int x = 0, y = 0, rowHeight = 0;
    for (TQtMenuButton* button : menuButtons_) {
        // isHidden() reflects what was set on the button itself. isVisible() would be false for
        // all of them until the window is shown, and the first layout runs in the constructor.
        if (button->isHidden()) continue;
        const QSize size = button->sizeHint();
        // The x > 0 test lets a button wider than the window stay on the row it starts, instead of
        // leaving an empty row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + MenuRowSpacing;
            rowHeight = 0;
        }
        button->setGeometry(x, y, size.width(), size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    // With no shown item this is 0, and the client area starts at the top.
    const int stripHeight = y + rowHeight;
    menuStrip_->setGeometry(0, 0, width, stripHeight);
    client_->setGeometry(0, stripHeight, width, form_.ClientHeight());
    // The window grows by the strip's height, so the form keeps its full client height when the
    // menu wraps.
    setFixedSize(width, stripHeight + form_.ClientHeight());
}

void TQtFormWindow::closeEvent(QCloseEvent* event)
{
    // A disabled window is in the middle of an update: closing it now would release the
    // firmware being written. The close button works again once the run is over.
    if (!form_.Enabled()) {
        event->ignore();
        return;
    }
    // OnClose runs while the window is still open and cannot refuse: the event is accepted
    // whatever it does.
    if (OnClose) OnClose();
    event->accept();
}

}  // namespace yfs::ui
