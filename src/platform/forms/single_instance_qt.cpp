#include "platform/forms/single_instance_qt.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "platform/program_folder.h"

namespace qv {

namespace {

const QByteArray kWakeRequest = "unhide\n";
const QByteArray kAnswer = "ok\n";
// A request longer than this is not a wake-up call: the connection goes.
constexpr qsizetype kMaxRequest = 4096;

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
  hiddenLock_ = MakeLock(binFolder_ + "/hidden.lock");
}

TQtSingleInstance::~TQtSingleInstance() { ClearHiddenMarker(); }

bool TQtSingleInstance::Listen() {
  if (server_) return true;
  if (!hiddenLock_->isLocked()) return false;
  // The marker is ours: a socket file left by a program that died can go.
  QLocalServer::removeServer(FromLocal(serverName_));
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer* server = server_.get();
  QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        while (socket->canReadLine()) {
          const QByteArray line = socket->readLine(kMaxRequest);
          if (line != kWakeRequest) continue;
          socket->write(kAnswer);
          socket->flush();
          TakeWakeCall();
        }
        if (socket->bytesAvailable() > kMaxRequest) socket->abort();
      });
    }
  });
  if (!server_->listen(FromLocal(serverName_))) {
    server_.reset();
    return false;
  }
  return true;
}

void TQtSingleInstance::StopListening() {
  if (!server_) return;
  // A call may be what ends the listening: the connections go once the call's own
  // handler has returned, and nothing of them reaches this object again.
  server_->close();
  for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) socket->disconnect();
  server_->disconnect();
  server_.release()->deleteLater();
}

bool TQtSingleInstance::WakeHidden(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(FromLocal(serverName_));
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
      // The hidden program may not listen yet: it is tried again.
      QThread::msleep(100);
      continue;
    }
    socket.write(kWakeRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      answer += socket.readAll();
    socket.abort();
    return answer.startsWith(kAnswer);
  }
  return false;
}

bool TQtSingleInstance::SetHiddenMarker() {
  if (!hiddenLock_->isLocked() && !hiddenLock_->tryLock(0)) return false;
  Listen();
  return true;
}

void TQtSingleInstance::ClearHiddenMarker() {
  StopListening();
  if (hiddenLock_->isLocked()) hiddenLock_->unlock();
}

bool TQtSingleInstance::HiddenMarkerSet() const { return hiddenLock_->isLocked(); }

bool TQtSingleInstance::HiddenInstanceRuns() {
  if (hiddenLock_->isLocked()) return true;  // this program is the hidden one
  auto probe = MakeLock(binFolder_ + "/hidden.lock");
  if (probe->tryLock(0)) {
    probe->unlock();
    return false;
  }
  return probe->error() == QLockFile::LockFailedError;
}

}  // namespace qv
