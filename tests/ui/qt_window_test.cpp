// SPDX-License-Identifier: MIT
// The real window on Qt's offscreen platform: the widgets stand where the form puts them, with
// their captions; the menu strip holds the eighteen commands in order with their check marks and
// fits a 1024x768 screen; the message boxes, the exception box, the status bar and the answer to
// a second start. What every window does alike runs from window_backend_contract.cpp against
// this window's backend.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <QScreen>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QLocalServer>
#include <QMessageBox>
#include <QToolButton>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/window_end_request.h"
#include "drive/drive_wait.h"
#include "support/firmware_fixtures.h"
#include "sim/flash/sim_flash_memory.h"
#include "support/form_fixture.h"
#include "support/hanging_pass_through.h"
#include "platform/single_instance.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_form_window.h"
#include "ui/qt/qt_menu_button.h"
#include "ui/window_backend_contract.h"

namespace yfs {
namespace {

// Saves a picture of the widget as NAME.png where the test run keeps them (YFS_SCREENSHOT_DIR), if
// it does.
void Photograph(QWidget& widget, const char* name)
{
    if (const char* dir = std::getenv("YFS_SCREENSHOT_DIR")) widget.grab().save(QString(dir) + "/" + name + ".png");
}

// A log line as the list shows it: in rows that each fit the list and, joined by spaces, give the
// line, the whole item in view. The rows, for what a test checks further.
QStringList ExpectShownWholeInRowsThatFit(const QListWidget& list, const QListWidgetItem& item, const std::string& line)
{
    const QStringList rows = item.text().split('\n');
    EXPECT_EQ(rows.join(' ').toStdString(), line);
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    for (const QString& row : rows)
        EXPECT_LE(list.fontMetrics().horizontalAdvance(row), list.viewport()->width() - 2 * margin) << row.toStdString();
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(&item))) << "the whole line is in view";
    return rows;
}

class QtWindow : public test::FormTest {
protected:
    ui::TQtFormWindow& Show()
    {
        window_ = std::make_unique<ui::TQtFormWindow>(*form_);
        window_->show();
        QApplication::processEvents();
        return *window_;
    }
    void Grab(const char* name) { Photograph(*window_, name); }

    std::unique_ptr<ui::TQtFormWindow> window_;
};

// The menu strip stands above the client area, which keeps the form's size.
TEST_F(QtWindow, TheMenuStripStandsAboveTheClientArea)
{
    Create();
    ui::TQtFormWindow& window = Show();
    EXPECT_EQ(window.ClientArea()->size(), QSize(386, 554));
    EXPECT_EQ(window.ClientArea()->y(), window.MenuStrip()->height());
    EXPECT_EQ(window.size(), QSize(386, window.MenuStrip()->height() + 554));
}

TEST_F(QtWindow, MenuStripHoldsTheCommandsInOrderAndWraps)
{
    TMainForm& form = Create(std::string("[Argument enabled]\r\nh=0\r\nv=0\r\nt=0"));
    ui::TQtFormWindow& window = Show();
    const auto& buttons = window.MenuButtons();
    ASSERT_EQ(buttons.size(), 18u);
    int rows = 0, lastTop = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ui::TMenuItem& item = *form.Menu.Items()[i];
        EXPECT_EQ(buttons[i]->text().toStdString(), item.Caption);
        EXPECT_EQ(buttons[i]->isVisible(), item.Visible) << item.Name;
        if (!item.Visible) continue;
        EXPECT_LE(buttons[i]->geometry().right(), 385) << item.Name;  // every shown item fits the width
        if (buttons[i]->y() != lastTop) {
            ++rows;
            lastTop = buttons[i]->y();
        }
    }
    EXPECT_FALSE(form.Help1.Visible);
    EXPECT_GT(rows, 1);
    // A click on a strip button reaches the menu item.
    bool clicked = false;
    form.CheckYFSFile1.OnClick = [&clicked] { clicked = true; };
    buttons[1]->click();
    EXPECT_TRUE(clicked);
}

TEST_F(QtWindow, EveryMenuItemShownAndTheFramedWindowFits1024x768)
{
    TMainForm& form = Create();
    ui::TQtFormWindow& window = Show();
    Grab("menu-1024x768");
    const auto& buttons = window.MenuButtons();
    ASSERT_EQ(buttons.size(), 18u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_TRUE(form.Menu.Items()[i]->Visible) << form.Menu.Items()[i]->Name;
        EXPECT_TRUE(buttons[i]->isVisible()) << form.Menu.Items()[i]->Name;
        EXPECT_EQ(buttons[i]->font().pixelSize(), 11) << "the menu's 8-point font";
        EXPECT_LE(buttons[i]->geometry().right(), 385) << form.Menu.Items()[i]->Name;
        EXPECT_LE(buttons[i]->geometry().bottom(), window.MenuStrip()->height() - 1);
    }
    // The title bar and borders a window manager adds take at most this much.
    constexpr int Frame = 40;
    EXPECT_LE(window.height() + Frame, 768) << "menu strip " << window.MenuStrip()->height();
    EXPECT_LE(window.width(), 1024);
}

// Pixels in `area` of the widget's image that stand out from its background (the top-left pixel).
int Ink(QWidget& widget, const QRect& area)
{
    const QImage image = widget.grab().toImage();
    const int background = qGray(image.pixel(0, 0));
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - background) > 64) ++ink;
    return ink;
}

TEST_F(QtWindow, MenuCheckMarksFollowTheSettingsAndAreDrawn)
{
    TMainForm& form = Create(std::string("[Argument default value]\r\ns=1\r\nk=0\r\nu=1\r\ni=1\r\ny=0\r\n"
                                         "Disable98AutoInsertNotification=0"));
    ui::TQtFormWindow& window = Show();
    Grab("check-marks");
    const auto& buttons = window.MenuButtons();
    const std::pair<const ui::TMenuItem*, bool> expected[] = {
        {&form.Silent1, true},          {&form.OverwriteReservedBlocks1, false}, {&form.KeepUnusedBlocks1, true},
        {&form.IDEFlash1, true},        {&form.IgnoreAskingQuestions1, false},  {&form.Disable98MEAutoDetectDrive1, false},
        {&form.CheckYFSFile1, false},
    };
    for (const auto& [item, checked] : expected) {
        const auto it = std::find_if(buttons.begin(), buttons.end(),
                                     [item](auto* b) { return b->objectName().toStdString() == item->Name; });
        ASSERT_NE(it, buttons.end());
        EXPECT_EQ((*it)->MenuChecked(), checked) << item->Name;
    }
    // The mark is ink in the room before the caption, and the room is there only for checked items.
    const QRect checkRoom(ui::TQtMenuButton::PaddingX, 0, ui::TQtMenuButton::CheckWidth - 2, buttons[0]->height());
    EXPECT_GT(Ink(*buttons[0], checkRoom), 6) << "Silent1's check mark";
    ui::TQtMenuButton plain(nullptr);
    plain.setFont(buttons[0]->font());
    plain.setText(buttons[0]->text());
    plain.resize(plain.sizeHint());
    EXPECT_EQ(buttons[0]->width(), plain.width() + ui::TQtMenuButton::CheckWidth);

    // A click runs the command and leaves the mark as it was.
    app_.BoxAnswers.clear();
    buttons[0]->click();
    EXPECT_FALSE(form.Silent);
    EXPECT_TRUE(buttons[0]->MenuChecked());
    // A command that does set its item's mark gets it drawn, with room made for it.
    const int width = buttons[1]->width();
    form.CheckYFSFile1.OnClick = [&form] { form.CheckYFSFile1.Checked = true; };
    buttons[1]->click();
    EXPECT_TRUE(buttons[1]->MenuChecked());
    EXPECT_EQ(buttons[1]->width(), width + ui::TQtMenuButton::CheckWidth);
}

TEST_F(QtWindow, SingleBorderWithOnlyTheSystemMenu)
{
    Create();
    const Qt::WindowFlags flags = Show().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "without it the platform adds its default buttons";
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "no resizing";
}

// The status bar is one panel, its label taking the bar, with the progress bar on it.
TEST_F(QtWindow, TheStatusBarIsOneLabelWithTheProgressBar)
{
    TMainForm& form = Create();
    ui::TQtFormWindow& window = Show();
    auto* bar = window.WidgetOf(form.StatusBar1);
    const auto labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->geometry(), QRect(0, 0, 386, 20)) << "the one panel takes the bar";
    EXPECT_TRUE(window.WidgetOf(form.ProgressBar1)->isVisible());
    EXPECT_EQ(window.WidgetOf(form.ProgressBar1)->parentWidget(), bar);
}

// A log line wider than the list, as the notice of a drive that stays busy: the window is locked
// then and cannot be scrolled sideways, so the line is shown whole, broken into rows that fit,
// every word in its order, and scrolled into view.
TEST_F(QtWindow, ALongLogLineIsShownWholeInRowsThatFit)
{
    TMainForm& form = Create();
    ui::TQtFormWindow& window = Show();
    auto* list = static_cast<QListWidget*>(window.WidgetOf(form.ListBox1));
    const int before = list->count();
    form.SetEnabled(false);
    form.AddLogLine("Updating");
    form.AddLogLine(StillBusyText(5));
    QApplication::processEvents();
    Grab("long-log-line");
    ASSERT_EQ(list->count(), before + 2) << "one item a line of the log";

    const QListWidgetItem* item = list->item(list->count() - 1);
    const QStringList rows = ExpectShownWholeInRowsThatFit(*list, *item, StillBusyText(5));
    EXPECT_GT(rows.size(), 2);
    EXPECT_EQ(list->visualItemRect(item).height(), form.ListBox1.ItemHeight * rows.size()) << "every row has its height";
    EXPECT_EQ(list->item(list->count() - 2)->text(), "Updating") << "a short line stays one row";
    EXPECT_EQ(list->item(list->count() - 2)->sizeHint().height(), form.ListBox1.ItemHeight);
}

// What a message box showed, and the button the user pressed.
struct SBoxSeen {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> Buttons;
    QWidget* Parent = nullptr;
};

// Answers the next message box with `press`, recording what it showed.
void AnswerNextBox(QMessageBox::StandardButton press, SBoxSeen& seen)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Parent = box->parentWidget();
        for (QAbstractButton* button : box->buttons()) seen.Buttons << box->standardButton(button);
        std::sort(seen.Buttons.begin(), seen.Buttons.end());
        box->button(press)->click();
        timer->deleteLater();
    });
    timer->start(5);
}

TEST(QtMessageBox, ButtonsIconsAndAnswers)
{
    using B = QMessageBox::StandardButton;
    struct Case {
        unsigned Flags;
        QList<B> Buttons;  // in the order of their values
        B Press;
        int Answer;
        QMessageBox::Icon Icon;
    };
    const Case cases[] = {
        {ui::MB_OK, {B::Ok}, B::Ok, ui::IDOK, QMessageBox::NoIcon},
        {ui::MB_OK | ui::MB_ICONERROR, {B::Ok}, B::Ok, ui::IDOK, QMessageBox::Critical},
        {ui::MB_OKCANCEL, {B::Ok, B::Cancel}, B::Ok, ui::IDOK, QMessageBox::NoIcon},
        {ui::MB_OKCANCEL | ui::MB_ICONINFORMATION, {B::Ok, B::Cancel}, B::Cancel, ui::IDCANCEL, QMessageBox::Information},
        {ui::MB_YESNO | ui::MB_ICONWARNING, {B::Yes, B::No}, B::Yes, ui::IDYES, QMessageBox::Warning},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, {B::Yes, B::No}, B::No, ui::IDNO, QMessageBox::Question},
    };
    ui::TQtApplication application;
    application.Title = "yfs-updater";
    QWidget window;
    application.SetMainWindow(&window);
    for (const auto& c : cases) {
        for (const bool owned : {true, false}) {
            SBoxSeen seen;
            AnswerNextBox(c.Press, seen);
            const int answer = application.MessageBox("Restart now?", "Check", c.Flags, owned);
            EXPECT_EQ(answer, c.Answer) << c.Flags;
            EXPECT_EQ(seen.Title, "Check");
            EXPECT_EQ(seen.Text, "Restart now?");
            EXPECT_EQ(seen.Buttons, c.Buttons) << c.Flags;
            EXPECT_EQ(seen.Icon, c.Icon) << c.Flags;
            EXPECT_EQ(seen.Parent, owned ? &window : nullptr) << c.Flags;
        }
    }
    // The simple message dialog: the text under the application title, one OK button.
    SBoxSeen seen;
    AnswerNextBox(B::Ok, seen);
    application.ShowMessage("Silent now");
    EXPECT_EQ(seen.Title, "yfs-updater");
    EXPECT_EQ(seen.Text, "Silent now");
    EXPECT_EQ(seen.Buttons, QList<B>{B::Ok});
}

TEST(QtMessageBox, ExceptionEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    auto* qt = dynamic_cast<ui::TQtGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(qt, nullptr);
    ui::TQtApplication application;
    application.Title = "yfs-updater";
    qt->OnException = [&application](const std::string& message) { application.ShowException(message); };
    struct Case {
        std::function<void()> Throw;
        const char* Text;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("Out of memory"); }, "Out of memory."},
        {[] { throw std::length_error("Range check error."); }, "Range check error."},
        {[] { throw 42; }, "Unknown exception."},
    };
    for (const auto& c : cases) {
        SBoxSeen seen;
        AnswerNextBox(QMessageBox::Ok, seen);
        bool after = false;
        QTimer::singleShot(0, c.Throw);
        QTimer::singleShot(0, [&after] { after = true; });
        for (int i = 0; i < 200 && !after; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(after) << "events after the exception are still handled";
        EXPECT_EQ(seen.Title, "yfs-updater");
        EXPECT_EQ(seen.Text, c.Text);
        EXPECT_EQ(seen.Icon, QMessageBox::Critical);
        EXPECT_EQ(seen.Buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    qt->OnException = nullptr;
}

// A second start of a title, asked from another thread as from another process: true when the
// instance answered that it raised what it shows.
bool SecondStart(const std::string& title, std::string& outcome)
{
    std::atomic<bool> done = false;
    bool raised = false;
    std::thread second([&] {
        ui::TQtApplication other;
        raised = other.ActivateRunningInstance(title);
        outcome = other.ActivationOutcome;
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    return raised;
}

mode_t ModeOfSocket(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISSOCK(st.st_mode)) << path;
    return st.st_mode & 07777;
}

TEST(QtActivation, ASecondStartRaisesTheStartUpBoxBeforeAnyWindow)
{
    test::TRuntimeDirectory runtime;
    const std::string socket = ui::ActivationSocketPath("yfs-updater");
    EXPECT_EQ(socket, runtime.Path() + "/yfs-updater.activate") << "beside the lock, in the private directory";

    std::string outcome;
    ui::TQtApplication first;
    first.Title = "yfs-updater";
    EXPECT_FALSE(SecondStart("yfs-updater", outcome)) << "nobody listens yet";
    first.ListenForActivation("yfs-updater");
    ASSERT_TRUE(first.Listening());
    EXPECT_EQ(ModeOfSocket(socket) & 077, 0u);
    outcome.clear();
    EXPECT_FALSE(SecondStart("yfs-updater", outcome)) << "nothing shown yet";
    EXPECT_EQ(outcome, "it shows no window yet");

    // The first instance shows its start-up box: the second start raises it, and it stays up.
    bool raised = false;
    QMessageBox* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        std::string why;
        raised = SecondStart("yfs-updater", why);
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    });
    first.MessageBox("No Drive found !", "Error", ui::MB_OK, true);
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(raised);
}

// Answers the next modal file dialog with a file name, as a user would pick it; a dialog that
// refuses the name is a failure, and closed, instead of waiting for ever.
void AnswerNextFileDialog(const QString& path)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        // selectFile() writes the name field only while the field does not have the keyboard
        // focus, and the field takes it when the dialog is activated: before or after this tick,
        // as the machine's load has it. With the focus off the field the name is written either way.
        if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog refused " << path.toStdString();
            dialog->reject();
        }
    });
    timer->start(10);
}

// Told once the events posted before it have been dispatched: posted events arrive in order.
class TPostedMark final : public QObject, public test::IPostedMark {
public:
    bool Reached() const override { return reached_; }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User) return QObject::event(e);
        reached_ = true;
        return true;
    }

private:
    bool reached_ = false;
};

// A left click at the middle of the widget, posted as the window system would deliver it.
void PostClick(QWidget& widget)
{
    const QPointF middle(widget.width() / 2.0, widget.height() / 2.0);
    const QPointF global = widget.mapToGlobal(middle);
    QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, middle, global, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton,
                                                         Qt::NoButton, Qt::NoModifier));
}

// While a drive command hangs in the platform's blocking call, Qt's event loop goes on (where a
// desktop's ping is answered), through the paint-only pump the updater gives the transport.
TEST_F(QtWindow, TheEventLoopRunsWhileADriveCommandHangs)
{
    AddDrive();
    test::THangingPassThrough hanging(Sim.PassThrough, 0x00);
    platform::TScopedScsiPassThrough useHanging(hanging);
    StartTransport();
    ui::TQtApplication application;
    Sim.Transport().SetWaitPump([&application] { application.ProcessPaintMessages(); });
    int ticks = 0;
    QTimer ping;
    QObject::connect(&ping, &QTimer::timeout, &ping, [&] {
        if (hanging.Hanging && ++ticks == 3) hanging.Released.Set();
    });
    ping.start(5);
    const BYTE ready[12] = {};
    EXPECT_TRUE(SendAtapiCommand(0, ready, nullptr, 0, 0));
    EXPECT_EQ(ticks, 3) << "the event loop stood still while the command hung";
    ping.stop();
}

// The Qt window as the shared window tests drive it: buttons clicked through their widgets, input
// posted as Qt events, boxes answered from a timer that the boxes' own event loops run.
class TQtBackend final : public test::IWindowBackend {
public:
    ui::IApplication& Application() override { return application_; }
    void Open(TMainForm& form) override
    {
        window_ = std::make_unique<ui::TQtFormWindow>(form);
        application_.SetMainWindow(window_.get());
        window_->show();
        QApplication::processEvents();
    }
    void Close() override { window_.reset(); }
    void Pump() override { QApplication::processEvents(); }

    void Click(const ui::TControl& control) override
    {
        static_cast<QAbstractButton*>(window_->WidgetOf(control))->click();
        QApplication::processEvents();
    }
    void PostClick(const ui::TControl& control) override { yfs::PostClick(*window_->WidgetOf(control)); }
    int PostMenuClicks() override
    {
        for (ui::TQtMenuButton* button : window_->MenuButtons()) yfs::PostClick(*button);
        return static_cast<int>(window_->MenuButtons().size());
    }
    void PostNextDrive(const ui::TControl& selector) override
    {
        QCoreApplication::postEvent(window_->WidgetOf(selector),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    }
    // To the window's native window, as the close button's request arrives: the widget itself
    // would only be asked, never closed.
    void PostClose() override { QCoreApplication::postEvent(window_->windowHandle(), new QCloseEvent); }
    std::unique_ptr<test::IPostedMark> PostMark() override
    {
        auto mark = std::make_unique<TPostedMark>();
        QCoreApplication::postEvent(mark.get(), new QEvent(QEvent::User));
        return mark;
    }

    void ChooseRow(const ui::TControl& selector, int row) override
    {
        auto* combo = static_cast<QComboBox*>(window_->WidgetOf(selector));
        combo->setCurrentIndex(row);
        emit combo->activated(row);
        QApplication::processEvents();
    }

    void AnswerNextFileDialog(const std::string& path) override
    {
        fileAnswered_ = false;
        yfs::AnswerNextFileDialog(QString::fromStdString(path));
    }
    void AnswerEveryBox(std::vector<std::string>& shown) override
    {
        answerer_ = std::make_unique<QTimer>();
        QObject::connect(answerer_.get(), &QTimer::timeout, answerer_.get(), [this, &shown] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown.push_back(box->text().toStdString());
                QAbstractButton* no = box->button(QMessageBox::No);
                (no != nullptr ? no : box->buttons().front())->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                // The file dialog AnswerNextFileDialog answers is left to it.
                if (auto* files = qobject_cast<QFileDialog*>(dialog); files != nullptr && !fileAnswered_) {
                    if (answered_ != files) {
                        answered_ = files;
                        QObject::connect(files, &QDialog::finished, answerer_.get(), [this] { fileAnswered_ = true; });
                    }
                    return;
                }
                shown.push_back("dialog");
                dialog->reject();
            }
        });
        answerer_->start(5);
    }
    void StopAnswering() override
    {
        answerer_.reset();
        fileAnswered_ = true;
    }

    void SetOnClose(std::function<void()> onClose) override { window_->OnClose = std::move(onClose); }

    std::string WindowTitle() override { return window_->windowTitle().toStdString(); }
    int ClientWidth() override { return window_->ClientArea()->width(); }
    int ClientHeight() override { return window_->ClientArea()->height(); }
    SPlace Place(const ui::TControl& control) override
    {
        const QRect place = window_->WidgetOf(control)->geometry();
        return {place.x(), place.y(), place.width(), place.height()};
    }
    bool WindowEnabled() override { return window_->isEnabled(); }
    bool WindowVisible() override { return window_->isVisible(); }
    bool Enabled(const ui::TControl& control) override { return window_->WidgetOf(control)->isEnabled(); }
    bool Visible(const ui::TControl& control) override { return window_->WidgetOf(control)->isVisible(); }
    bool Checked(const ui::TControl& control) override
    {
        return static_cast<QAbstractButton*>(window_->WidgetOf(control))->isChecked();
    }
    std::string Text(const ui::TControl& control) override
    {
        QWidget* widget = window_->WidgetOf(control);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
        // The status bar shows its text in its one label.
        const auto labels = widget->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return labels.size() == 1 ? labels[0]->text().toStdString() : "";
    }
    std::pair<int, int> ProgressRange(const ui::TControl& bar) override
    {
        const auto* progress = static_cast<QProgressBar*>(window_->WidgetOf(bar));
        return {progress->minimum(), progress->maximum()};
    }
    int ProgressPosition(const ui::TControl& bar) override
    {
        return static_cast<QProgressBar*>(window_->WidgetOf(bar))->value();
    }
    int SelectedRow(const ui::TControl& selector) override
    {
        return static_cast<QComboBox*>(window_->WidgetOf(selector))->currentIndex();
    }
    std::vector<std::string> LogRows(const ui::TControl& log) override
    {
        const auto* list = static_cast<QListWidget*>(window_->WidgetOf(log));
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            for (const QString& row : list->item(i)->text().split('\n')) rows.push_back(row.toStdString());
        return rows;
    }
    void Photograph(const char* name) override { yfs::Photograph(*window_, name); }

private:
    ui::TQtApplication application_;
    std::unique_ptr<ui::TQtFormWindow> window_;
    std::unique_ptr<QTimer> answerer_;
    bool fileAnswered_ = true;
    QPointer<QFileDialog> answered_;
};

std::unique_ptr<test::IWindowBackend> MakeQtBackend()
{
    return std::make_unique<TQtBackend>();
}

using test::WindowBackendContract;
INSTANTIATE_TEST_SUITE_P(Qt, WindowBackendContract, ::testing::Values(test::SWindowBackendMaker{"Qt", &MakeQtBackend}));

// An update run in the real window, as the user sees it, on a drive that really flashes (MTK3,
// with its checksum page, holding 1.07) and the updater's own firmware (1.08), Verify ticked:
// a fault is seeded, Start is clicked, every box is answered (No to a question) and what the
// boxes and the log showed is read from the window.
class QtWindowRun : public QtWindow {
protected:
    struct SBox {
        QString Title, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
    };

    void SetUp() override
    {
        drive_ = &AddDrive();
        sim::SFlashSetup setup;
        setup.Size = 0x40000;
        setup.Reserved = {{0x1FD00, 0x300}};
        setup.InitImage = test::FlashingImage("1.07", 9, setup.Size);
        ASSERT_EQ(drive_->SetUpFlash("4", setup), "");
        drive_->BusyMs = 3000;
        drive_->DiscInTray = false;
        std::array<bool, 13> items{};
        items[11] = true;
        drive_->CapabilityItems = items;
        StartTransport();
        Payload.Fill(EPayloadBuffer::Yfs1, test::FlashingContainer(AtapiMtk3, test::FlashingImage("1.08", 3, 0x40000)));

        CreateOn(application_, "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nModelName=1\r\n"
                               "Verify=1\r\n");
        window_ = std::make_unique<ui::TQtFormWindow>(*form_);
        application_.SetMainWindow(window_.get());
        window_->show();
        QApplication::processEvents();
        ASSERT_TRUE(window_->WidgetOf(form_->BitBtn2)->isEnabled());

        QObject::connect(&answerer_, &QTimer::timeout, &answerer_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            Boxes.push_back({box->windowTitle(), box->text(), box->icon()});
            if (const char* dir = std::getenv("YFS_SCREENSHOT_DIR")) {
                const QString name = QString(dir) + "/" + shotName_ + "-box" + QString::number(Boxes.size());
                box->grab().save(name + ".png");
                // On a real display, the screen as the user sees it: the box with the title bar
                // its window manager draws, once it has drawn it.
                if (QGuiApplication::platformName() == "xcb") {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                    while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
                    QGuiApplication::primaryScreen()->grabWindow(0).save(name + "-screen.png");
                }
            }
            QAbstractButton* no = box->button(QMessageBox::No);
            (no != nullptr ? no : box->buttons().front())->click();
        });
        answerer_.start(5);
    }

    void TearDown() override
    {
        answerer_.stop();
        window_.reset();
        form_.reset();
    }

    // Clicks Start; the window is read once the run is over.
    void Start(const QString& shotName)
    {
        shotName_ = shotName;
        static_cast<QPushButton*>(window_->WidgetOf(form_->BitBtn2))->click();
        QApplication::processEvents();
        Grab(shotName.toLatin1().constData());
    }

    QListWidget& Log() { return *static_cast<QListWidget*>(window_->WidgetOf(form_->ListBox1)); }
    QStringList LogTexts()
    {
        QStringList texts;
        for (int i = 0; i < Log().count(); ++i) texts << Log().item(i)->text();
        return texts;
    }

    sim::TSimDrive* drive_ = nullptr;
    ui::TQtApplication application_;
    QTimer answerer_;
    QString shotName_;
    std::vector<SBox> Boxes;
};

// A failed write and a failed verification, as the user sees them: the failure in a box titled
// "Error" with the error icon, as every error box of the window; no restart question; the
// window unlocked, and its log ending in how the run ended, what the drive reports and what to
// do, whole and in view.
TEST_F(QtWindowRun, AFailedRunIsShownInAnErrorBox)
{
    struct Case {
        const char* Name;
        std::function<void(sim::TSimDrive&)> Seed;
        QString Failure;
        std::string LastLine;
    };
    const Case cases[] = {
        {"failed-write",
         [](sim::TSimDrive& drive) { drive.Faults.push_back({0x5A, 2, {0x03, 0x0C, 0x00}, false, 0xA0}); },
         "Flash failed !",
         "The update failed while writing: the drive still reports 1.07. Do not switch the computer off; press Start "
         "to try again."},
        {"failed-verification", [](sim::TSimDrive& drive) { drive.LyingWriteAddress = 0x10000; }, "Flash Verify Error!",
         "The flash does not hold the firmware (verification failed), though the drive now reports 1.08. The drive "
         "may not work until it is flashed again: press Start to try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        c.Seed(*drive_);
        Start(c.Name);
        drive_->Faults.clear();
        drive_->LyingWriteAddress.reset();
        ASSERT_EQ(Boxes.size(), 1u) << "no restart question after a failure";
        EXPECT_EQ(Boxes[0].Title, "Error");
        EXPECT_EQ(Boxes[0].Text, c.Failure);
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
        EXPECT_FALSE(LogTexts().contains("All Complete!"));
        ASSERT_GT(Log().count(), 0);
        const QListWidgetItem* last = Log().item(Log().count() - 1);
        ExpectShownWholeInRowsThatFit(Log(), *last, c.LastLine);
        EXPECT_TRUE(window_->isEnabled());
        EXPECT_TRUE(window_->WidgetOf(form_->BitBtn2)->isEnabled());
    }
}

// The notice of a drive that has been busy for five minutes without progress, while the window
// is locked: the whole text is in view, in rows that fit the log.
TEST_F(QtWindowRun, ADriveBusyForFiveMinutesIsSaidInFullWhileTheWindowIsLocked)
{
    drive_->BusyForever = true;
    bool looked = false;
    Sim.Clock.Schedule(6 * 60 * 1000, [this, &looked] {
        looked = true;
        QApplication::processEvents();
        Grab("busy-5-minutes");
        EXPECT_FALSE(window_->isEnabled()) << "the window is locked while the drive writes";
        const QListWidgetItem* last = Log().item(Log().count() - 1);
        ASSERT_NE(last, nullptr);
        ExpectShownWholeInRowsThatFit(Log(), *last, StillBusyText(5));
        drive_->BusyForever = false;  // the drive finishes at last
    });
    Start("busy-run-end");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(window_->isEnabled());
}

// A request to end the program (SIGTERM here) while the window flashes is heard at the run's next
// pump, between two drive commands: the run is recorded in the update history as interrupted,
// with the signal, and the program ends with the signal's status. Before the flash began nothing
// is recorded.
TEST_F(QtWindowRun, ARequestToEndTheProgramDuringTheFlashIsRecordedInTheHistory)
{
    test::TTempDirectory state;
    test::TScopedEnvironment useState("XDG_STATE_HOME", state.Root().string());
    std::vector<int> ended;
    TWindowEndRequest endRequest(*form_, [&ended](int code) { ended.push_back(code); });
    application_.Pumped = [&endRequest] { endRequest.Check(); };
    // The drive delivers SIGTERM to the program as it receives the second write.
    drive_->SignalsAt.push_back({sim::SFault{0x5A, 2, {}, false, 0xA0}, platform::ESignal::Terminate});
    Start("ended-during-the-flash");
    application_.Pumped = nullptr;

    EXPECT_EQ(ended, std::vector<int>{143});
    std::ifstream history(state.Root() / "yfs-updater" / "history.jsonl");
    std::string first;
    ASSERT_TRUE(std::getline(history, first)) << "no history";
    EXPECT_NE(first.find("\"outcome\":\"interrupted during the flash\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"revisionBefore\":\"1.07\""), std::string::npos) << first;

    // Asked to end before the flash: nothing to record, the program just ends.
    ended.clear();
    platform::RaiseSignal(platform::ESignal::HangUp);
    endRequest.Check();
    EXPECT_EQ(ended, std::vector<int>{129});
}

TEST(QtFilters, DialogFiltersBecomeNameFilters)
{
    EXPECT_EQ(ui::TQtApplication::NameFilters("YFS/CVT file(*.yfs;*.cvt)|*.yfs;*.cvt|All File (*.*)|*.*"),
              (QStringList{"YFS/CVT file(*.yfs;*.cvt) (*.yfs *.cvt)", "All File (*.*) (*)"}));
}

}  // namespace
}  // namespace yfs

int main(int argc, char** argv)
{
    // Drawn offscreen whatever display there is, also when the test list is read at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    yfs::ui::TQtGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
