// SPDX-License-Identifier: MIT
#pragma once
// The real window of a form: one Qt widget per control at the control's place and size, the menu
// commands as a strip of flat buttons in the menu's compact font that wraps onto as many rows as
// the window's width needs, with each item's check mark, and the client area of the form's size
// below it. The window has a single fixed border with only the system menu (no minimise or
// maximise button). Changes to the controls reach the widgets
// through the form's observer; user actions reach the controls' events.

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "ui/controls.h"
#include "ui/qt/qt_menu_button.h"


namespace yfs::ui {

class TQtFormWindow final : public QWidget, public IControlObserver {
public:
    explicit TQtFormWindow(TForm& form);
    ~TQtFormWindow() override;

    void ControlChanged(TControl& control) override;
    // Rebuilds the menu strip from the menu items' captions, visibility and check marks.
    void SyncMenu();
    // Runs when the user closes the window.
    std::function<void()> OnClose;

    QWidget* WidgetOf(const TControl& control) const;
    QWidget* ClientArea() const { return client_; }
    QWidget* MenuStrip() const { return menuStrip_; }
    const std::vector<TQtMenuButton*>& MenuButtons() const { return menuButtons_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateWidget(TControl& control, QWidget* parent);
    void Sync(TControl& control);
    void Relayout();

    TForm& form_;
    QWidget* menuStrip_ = nullptr;
    QWidget* client_ = nullptr;
    std::vector<TQtMenuButton*> menuButtons_;
    std::map<const TControl*, QWidget*> widgets_;
};

}  // namespace yfs::ui
