// SPDX-License-Identifier: MIT
#pragma once
// The application object on Qt: message boxes, file dialogs, message processing at a bounded
// rate, the standard exception box, and the activation of a running instance over a local socket
// in the user's private runtime directory.

#include <QApplication>
#include <QObject>

#include <chrono>
#include <functional>
#include <string>

#include "ui/application.h"

class QLocalServer;
class QWidget;

namespace yfs::ui {

// The Qt application whose event dispatch catches an exception that escapes a handler and hands
// its text to OnException, instead of letting it end the process.
class TQtGuiApplication final : public QApplication {
public:
    TQtGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
    std::function<void(const std::string&)> OnException;
};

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
    // True when the running instance answered that it brought its window (or the box it shows)
    // to the front; ActivationOutcome says what happened otherwise.
    bool ActivateRunningInstance(const std::string& title) override;
    // Answers second starts of this title from now on, by raising what this instance shows.
    void ListenForActivation(const std::string& title) override;

    // The standard exception box: the message, ending with a full stop, titled with the
    // application title, with an OK button.
    void ShowException(const std::string& message);

    // The main window: owner of owned boxes, raised when another instance asks.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    bool Listening() const;
    std::string ActivationOutcome;
    // Runs at every call of ProcessMessages, before pending messages are processed (the window's
    // check for a request to end the program); cheap, as it runs between every two bytes a
    // verification compares.
    std::function<void()> Pumped;

    // Converts a "description|pattern;pattern|..." filter to Qt's name filters.
    static QStringList NameFilters(const std::string& filter);

private:
    // Brings the main window and any box in front of it to the front; false when nothing is shown.
    bool RaiseShownWindows();

    QWidget* mainWindow_ = nullptr;
    QLocalServer* server_ = nullptr;
    // Coarse milliseconds of the last processing; the first call always processes.
    std::uint64_t lastPump_ = 0;
};

// The socket the running instance of a title listens on, inside the private runtime directory;
// empty when there is no private runtime directory.
std::string ActivationSocketPath(const std::string& title);

}  // namespace yfs::ui
