// SPDX-License-Identifier: MIT
#include "ui/qt/qt_application.h"

#include <QFileDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/clock.h"
#include "platform/single_instance.h"

namespace yfs::ui {

namespace {

// Message processing runs at most this often; the flash and verify loops call it per byte, so
// the time is read from the cheap coarse clock.
constexpr std::uint64_t PumpIntervalMs = 5;

// A second start asks over the socket; the running instance answers whether it raised anything.
const QByteArray ActivateRequest = "activate\n";
// Both ends share these texts: the asking side compares the whole answer with them, newline
// included, so a cut-off answer matches neither.
const QByteArray RaisedAnswer = "raised\n";
const QByteArray NothingShownAnswer = "nothing shown\n";
// This limits each wait for more bytes, not the whole exchange: the wait starts again after a
// piece that has no newline yet.
constexpr int AnswerWaitMs = 5000;

// Reads the bytes as Latin-1, one character per byte, so the conversion cannot fail: the byte 0xE9
// shows as é.
QString Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// The listening and the asking instance both build the path here from the title, so they meet only
// when they pass the same one.
std::string ActivationSocketPath(const std::string& title)
{
    const platform::SPrivateDirectory runtime = platform::PrivateRuntimeDirectory();
    if (!runtime) return {};
    return runtime.Path + "/" + platform::TitleFileName(title) + ".activate";
}

// Qt sends its events through here, so one catch covers the handlers of all widgets. OnException
// is tested first because calling an empty std::function would throw again from inside the catch.
bool TQtGuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (OnException) OnException(error.what());
    } catch (...) {
        if (OnException) OnException("Unknown exception");
    }
    // After an exception the event counts as not handled, and the event loop goes on with the next
    // one.
    return false;
}

TQtApplication::TQtApplication() = default;
TQtApplication::~TQtApplication() = default;

// Pumped runs even when the call comes too early to process anything. With lastPump_ at 1000, a
// call at 1004 returns after Pumped and one at 1005 processes events. The time is stored before
// the events run, so a handler that calls back in here within the interval does not nest another
// round.
void TQtApplication::ProcessMessages()
{
    if (Pumped) Pumped();
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (now - lastPump_ < PumpIntervalMs) return;
    lastPump_ = now;
    QCoreApplication::processEvents();
}

// Shares lastPump_ with ProcessMessages, so either call holds back the other for the interval.
// Clicks and keys stay queued until a round that takes input; Pumped does not run here.
void TQtApplication::ProcessPaintMessages()
{
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (now - lastPump_ < PumpIntervalMs) return;
    lastPump_ = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Two fields are masked out of the flags: the low four bits choose the buttons, the next four the
// icon. The call blocks until the box is closed, while its own event loop keeps delivering events.
int TQtApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned)
{
    QMessageBox box(owned ? mainWindow_ : nullptr);
    box.setWindowTitle(Text(caption));
    box.setText(Text(text));
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & 0x0F) {
    case MB_YESNO: {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton((flags & MB_DEFBUTTON2) != 0 ? no : yes);
        box.exec();
        // Leaving the box with Escape or its close button also counts as No, so a caller goes
        // ahead only on a real Yes.
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    case MB_OKCANCEL: {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton((flags & MB_DEFBUTTON2) != 0 ? cancel : ok);
        box.exec();
        return box.clickedButton() == ok ? IDOK : IDCANCEL;
    }
    default:
        box.addButton(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
}

void TQtApplication::ShowMessage(const std::string& text)
{
    MessageBox(text, Title, MB_OK, true);
}

// Takes the parts in pairs: "Images|*.bin;*.rom|All|*.*" gives "Images (*.bin *.rom)" and "All
// (*)". A description at the end without a pattern is dropped, and an empty filter gives no
// entries.
QStringList TQtApplication::NameFilters(const std::string& filter)
{
    QStringList parts = Text(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == "*.*") pattern = "*";  // every file, as the pattern means on the original platform
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// FileName is the suggested name on entry and the chosen one on return; after a cancel it keeps
// its old value.
bool TQtApplication::Execute(TFileDialog& dialog)
{
    QFileDialog box(mainWindow_);
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setNameFilters(NameFilters(dialog.Filter));
    if (dialog.Kind == TFileDialog::EKind::Save) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::ExistingFile);
    }
    if (!dialog.FileName.empty()) box.selectFile(Text(dialog.FileName));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.FileName = box.selectedFiles().front().toStdString();
    return true;
}

// quit() ends only event loops that are running, so code that works between two pumps has to look
// at Terminated to learn of the request.
void TQtApplication::Terminate()
{
    Terminated = true;
    QCoreApplication::quit();
}

void TQtApplication::ShowException(const std::string& message)
{
    std::string text = message;
    // The test for empty comes first because back() on an empty string is undefined. "Read failed"
    // becomes "Read failed."; a text ending in '>' stays as it is.
    if (text.empty() || (text.back() != '.' && text.back() != '>')) text += '.';
    MessageBox(text, Title, MB_OK | MB_ICONERROR, true);
}

// Works without an event loop: each step blocks in a waitFor call. Each path that returns false
// sets ActivationOutcome first.
bool TQtApplication::ActivateRunningInstance(const std::string& title)
{
    const std::string path = ActivationSocketPath(title);
    if (path.empty()) {
        ActivationOutcome = "there is no private runtime directory to reach it through";
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(2000)) {
        ActivationOutcome = "it does not answer yet (it may still be starting)";
        return false;
    }
    socket.write(ActivateRequest);
    socket.flush();
    // The running instance answers once it has raised what it shows.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(AnswerWaitMs)) answer += socket.readAll();
    socket.disconnectFromServer();
    if (answer == RaisedAnswer) return true;
    ActivationOutcome = answer == NothingShownAnswer ? "it shows no window yet" : "it did not answer in time";
    return false;
}

// Call this only once this instance is known to be the one running for the title, since
// removeServer takes the socket path away from whoever holds it.
void TQtApplication::ListenForActivation(const std::string& title)
{
    const std::string path = ActivationSocketPath(title);
    if (path.empty()) return;
    const QString name = QString::fromStdString(path);
    QLocalServer::removeServer(name);  // a socket left by an instance that died
    delete server_;
    server_ = new QLocalServer(this);
    // The access option has to be set before listen(), which creates the socket with it.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            // The server owns its pending sockets until it is destroyed itself, so each is freed
            // here as soon as its connection ends.
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                // A request may arrive in pieces; nothing is answered until the piece with the
                // newline is there.
                if (!peer->readAll().contains('\n')) return;
                peer->write(RaiseShownWindows() ? RaisedAnswer : NothingShownAnswer);
                peer->flush();
                // The socket closes after the pending answer is written, and that triggers the
                // deleteLater above.
                peer->disconnectFromServer();
            });
        }
    });
    // A failed listen leaves server_ null, so Listening() gives false and the program runs on
    // without activation.
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
    }
}

bool TQtApplication::Listening() const
{
    return server_ != nullptr && server_->isListening();
}

bool TQtApplication::RaiseShownWindows()
{
    bool raised = false;
    auto raise = [&raised](QWidget* window) {
        if (window == nullptr || !window->isVisible()) return;
        // raise() alone does not bring back a minimized window, so that one is restored instead.
        if (window->isMinimized())
            window->showNormal();
        else
            window->raise();
        window->activateWindow();
        raised = true;
    };
    raise(mainWindow_);
    // A box in front of the window (or shown before the window exists) comes last, so it ends on top.
    if (QWidget* box = QApplication::activeModalWidget(); box != mainWindow_) raise(box);
    return raised;
}

}  // namespace yfs::ui
