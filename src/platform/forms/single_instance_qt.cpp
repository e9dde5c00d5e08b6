#include "platform/forms/single_instance_qt.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/program_folder.h"

namespace qv {

namespace {

constexpr int kConnectTimeoutMs = 1000;
const QByteArray kUnhideRequest = "unhide\n";

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// One socket per user and program folder: the folder's hash keeps the name short.
std::string MakeServerName(const std::string& programFolder) {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(programFolder), QCryptographicHash::Sha1).toHex().left(16);
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::tempPath();
  return (folder + "/quelvaron-" + QString::number(::getuid()) + "-" + QString::fromLatin1(hash) + ".socket")
      .toStdString();
}

std::unique_ptr<QLockFile> MakeLock(const std::string& path) {
  auto lock = std::make_unique<QLockFile>(FromLocal(path));
  lock->setStaleLockTime(0);  // stale only when its program is gone
  return lock;
}

}  // namespace

TQtSingleInstance::TQtSingleInstance(const std::string& programFolder) {
  const std::string folder = programFolder.empty() ? ProgramFolder() : programFolder;
  binFolder_ = folder + "/bin";
  QDir().mkpath(FromLocal(binFolder_));
  serverName_ = MakeServerName(folder);
  programLock_ = MakeLock(binFolder_ + "/quelvaron.lock");
  hiddenLock_ = MakeLock(binFolder_ + "/hidden.lock");
}

TQtSingleInstance::~TQtSingleInstance() {
  ClearHiddenMarker();
  ReleaseProgramLock();
}

bool TQtSingleInstance::HiddenInstanceRuns() {
  if (hiddenLock_->isLocked()) return true;  // this program is the hidden one
  auto probe = MakeLock(binFolder_ + "/hidden.lock");
  if (probe->tryLock(0)) {
    probe->unlock();
    return false;
  }
  return probe->error() == QLockFile::LockFailedError;
}

bool TQtSingleInstance::RequestUnhide() {
  QLocalSocket socket;
  socket.connectToServer(FromLocal(serverName_));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  socket.write(kUnhideRequest);
  const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

bool TQtSingleInstance::TakeProgramLock() { return programLock_->isLocked() || programLock_->tryLock(0); }

void TQtSingleInstance::ReleaseProgramLock() {
  if (programLock_->isLocked()) programLock_->unlock();
}

bool TQtSingleInstance::SetHiddenMarker() {
  if (HiddenMarkerSet()) return true;
  if (!hiddenLock_->tryLock(0)) return false;
  // The marker is ours: a socket file left by a program that died can go.
  QLocalServer::removeServer(FromLocal(serverName_));
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer* server = server_.get();
  QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        while (socket->canReadLine())
          if (socket->readLine() == kUnhideRequest) Unhide();
      });
    }
  });
  if (!server_->listen(FromLocal(serverName_))) {
    server_.reset();
    hiddenLock_->unlock();
    return false;
  }
  return true;
}

void TQtSingleInstance::ClearHiddenMarker() {
  if (server_) {
    // An unhide request may be what leaves the tray: the connections go once the
    // request's own handler has returned, and nothing of them reaches this object again.
    server_->close();
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) socket->disconnect();
    server_->disconnect();
    server_.release()->deleteLater();
  }
  if (hiddenLock_->isLocked()) hiddenLock_->unlock();
}

bool TQtSingleInstance::HiddenMarkerSet() const { return hiddenLock_->isLocked() && server_ != nullptr; }

}  // namespace qv
