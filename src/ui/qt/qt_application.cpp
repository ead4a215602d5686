#include "ui/qt/qt_application.h"

#include <QApplication>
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

QString Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::string ActivationSocketPath(const std::string& title)
{
    std::string name = title;
    for (char& c : name)
        if (c == '/') c = '_';
    return platform::RuntimeDirectory() + "/" + name + ".activate";
}

TQtApplication::TQtApplication() = default;
TQtApplication::~TQtApplication() = default;

void TQtApplication::ProcessMessages()
{
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (now - lastPump_ < PumpIntervalMs) return;
    lastPump_ = now;
    QCoreApplication::processEvents();
}

void TQtApplication::ProcessPaintMessages()
{
    const std::uint64_t now = platform::CoarseMonotonicMs();
    if (now - lastPump_ < PumpIntervalMs) return;
    lastPump_ = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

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
        box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    case MB_OKCANCEL: {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        box.addButton(QMessageBox::Cancel);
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

void TQtApplication::Terminate()
{
    Terminated = true;
    QCoreApplication::quit();
}

bool TQtApplication::ActivateRunningInstance(const std::string& title)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(ActivationSocketPath(title)));
    if (!socket.waitForConnected(2000)) return false;
    socket.write("activate\n");
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

bool TQtApplication::ListenForActivation(const std::string& title)
{
    const QString path = QString::fromStdString(ActivationSocketPath(title));
    QLocalServer::removeServer(path);  // a socket left by an instance that died
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            RaiseMainWindow();
        }
    });
    return server_->listen(path);
}

void TQtApplication::RaiseMainWindow()
{
    if (mainWindow_ == nullptr) return;
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    else
        mainWindow_->raise();
    mainWindow_->activateWindow();
}

}  // namespace yfs::ui
