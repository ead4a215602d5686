// The real window on Qt's offscreen platform: the widgets stand where the form puts them, with
// its captions, and the menu strip holds the eighteen commands in order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_form_window.h"

namespace yfs {
namespace {

class QtWindow : public test::FormTest {
protected:
    ui::TQtFormWindow& Show()
    {
        window_ = std::make_unique<ui::TQtFormWindow>(*form_);
        window_->show();
        QApplication::processEvents();
        return *window_;
    }
    void Grab(const char* name)
    {
        if (const char* dir = std::getenv("YFS_SCREENSHOT_DIR"))
            window_->grab().save(QString(dir) + "/" + name + ".png");
    }
    QRect Geometry(const ui::TControl& control) { return window_->WidgetOf(control)->geometry(); }

    std::unique_ptr<ui::TQtFormWindow> window_;
};

TEST_F(QtWindow, WidgetsStandWhereTheFormPutsThem)
{
    TMainForm& form = Create();
    ui::TQtFormWindow& window = Show();
    Grab("file-mode");
    EXPECT_EQ(window.windowTitle(), "Yova Flash YFS3 Utility v5.04f 2005/07/28");
    EXPECT_EQ(window.ClientArea()->size(), QSize(386, 554));
    EXPECT_EQ(window.size(), QSize(386, window.MenuStrip()->height() + 554));

    struct Case {
        const ui::TControl* Control;
        QRect Rect;
    };
    const Case cases[] = {
        {&form.GroupBox1, {0, 0, 386, 80}},      {&form.SelDevice, {16, 31, 353, 24}},
        {&form.Panel2, {0, 80, 386, 113}},       {&form.GroupBox2, {0, 0, 386, 113}},
        {&form.Edit1, {16, 20, 350, 24}},        {&form.BitBtn1, {18, 59, 135, 38}},
        {&form.check_verify, {184, 72, 65, 17}}, {&form.Label1, {280, 56, 74, 16}},
        {&form.Edit2, {288, 72, 57, 28}},        {&form.Panel1, {0, 193, 386, 64}},
        {&form.BitBtn2, {57, 18, 92, 31}},       {&form.BitBtn4, {226, 18, 93, 31}},
        {&form.ListBox1, {0, 257, 386, 276}},    {&form.StatusBar1, {0, 533, 386, 20}},
        {&form.ProgressBar1, {256, 2, 129, 16}},
    };
    for (const auto& c : cases) EXPECT_EQ(Geometry(*c.Control), c.Rect) << c.Control->Name();

    EXPECT_EQ(static_cast<QGroupBox*>(window.WidgetOf(form.GroupBox1))->title(), "Selected Source : ");
    EXPECT_EQ(static_cast<QGroupBox*>(window.WidgetOf(form.GroupBox2))->title(), "Selected File : ");
    EXPECT_EQ(static_cast<QPushButton*>(window.WidgetOf(form.BitBtn1))->text(), "&Load YFS/CVT");
    EXPECT_EQ(static_cast<QPushButton*>(window.WidgetOf(form.BitBtn2))->text(), "&Start");
    EXPECT_EQ(static_cast<QPushButton*>(window.WidgetOf(form.BitBtn4))->text(), "&Exit");
    EXPECT_EQ(static_cast<QCheckBox*>(window.WidgetOf(form.check_verify))->text(), "Verify");
    EXPECT_TRUE(static_cast<QCheckBox*>(window.WidgetOf(form.check_verify))->isChecked());
    EXPECT_EQ(static_cast<QLabel*>(window.WidgetOf(form.Label1))->text(), "CheckSum");
    EXPECT_FALSE(window.WidgetOf(form.BitBtn2)->isEnabled());
    EXPECT_TRUE(window.WidgetOf(form.SelDevice)->isEnabled());
    auto* bar = static_cast<QProgressBar*>(window.WidgetOf(form.ProgressBar1));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 65536);
    EXPECT_EQ(static_cast<QListWidget*>(window.WidgetOf(form.ListBox1))->count(), 5);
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

TEST_F(QtWindow, UpdaterModeWindowIsLower)
{
    TMainForm& form = Create(std::string("[Main]\r\nUpdater=1"));
    ui::TQtFormWindow& window = Show();
    Grab("updater-mode");
    EXPECT_EQ(window.ClientArea()->height(), 554 - 113);
    EXPECT_FALSE(window.WidgetOf(form.Panel2)->isVisible());
    EXPECT_EQ(Geometry(form.Panel1).top(), 80);
}

// Answers the next modal file dialog with a file name, as a user would pick it.
void AnswerNextFileDialog(const QString& path)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            timer->deleteLater();
        }
    });
    timer->start(10);
}

TEST_F(QtWindow, LoadThroughTheFileDialogMakesTheWindowReady)
{
    AddDrive().VendorHardwareId = "A3";
    StartTransport();
    const auto file = std::filesystem::path(runtime_.Path()) / "fw.yfs";
    const auto bytes = test::IdentityContainer();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));

    ui::TQtApplication application;
    application.Title = "yfs-updater";
    TMainForm form(application, [] { return LoadParametersFromText(nullptr, 0); });
    form.FormCreate();
    ui::TQtFormWindow window(form);
    application.SetMainWindow(&window);
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(window.WidgetOf(form.BitBtn2)->isEnabled());

    AnswerNextFileDialog(QString::fromStdString(file.string()));
    static_cast<QPushButton*>(window.WidgetOf(form.BitBtn1))->click();
    QApplication::processEvents();

    EXPECT_TRUE(window.WidgetOf(form.BitBtn2)->isEnabled());
    EXPECT_EQ(static_cast<QLineEdit*>(window.WidgetOf(form.Edit1))->text(), "YOVA    DVD-RW YD-1608   1.08 051201");
    EXPECT_TRUE(window.WidgetOf(form.Edit1)->isVisible());
    EXPECT_EQ(static_cast<QLineEdit*>(window.WidgetOf(form.Edit2))->text().size(), 4);
    if (const char* dir = std::getenv("YFS_SCREENSHOT_DIR")) window.grab().save(QString(dir) + "/loaded.png");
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
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
