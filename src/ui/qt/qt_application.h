#pragma once
// The application object on Qt: message boxes, file dialogs, message processing at a bounded
// rate, and the activation of a running instance over a local socket.

#include <QObject>

#include <chrono>
#include <string>

#include "ui/application.h"

class QLocalServer;
class QWidget;

namespace yfs::ui {

class TQtApplication final : public QObject, public IApplication {
public:
    TQtApplication();
    ~TQtApplication() override;

    void ProcessMessages() override;
    void ProcessPaintMessages() override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned) override;
    void ShowMessage(const std::string& text) override;
    bool Execute(TFileDialog& dialog) override;
    void Terminate() override;
    bool ActivateRunningInstance(const std::string& title) override;

    // The main window: owner of owned boxes, raised when another instance asks.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // Listens for other instances of this title asking to bring the main window to the front.
    bool ListenForActivation(const std::string& title);

    // Converts a "description|pattern;pattern|..." filter to Qt's name filters.
    static QStringList NameFilters(const std::string& filter);

private:
    void RaiseMainWindow();

    QWidget* mainWindow_ = nullptr;
    QLocalServer* server_ = nullptr;
    // Coarse milliseconds of the last processing; the first call always processes.
    std::uint64_t lastPump_ = 0;
};

// The socket the running instance of a title listens on.
std::string ActivationSocketPath(const std::string& title);

}  // namespace yfs::ui
