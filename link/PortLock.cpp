#include "link/PortLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSerialPort>
#include <QStringList>

#include "app/FileKind.h"
#include "app/FileLock.h"

namespace modFunc {

namespace {

// Qt names its lock after the port's location, "/dev/" left out and every
// '/' made '_', in the first of the usual lock folders it may use.
QStringList QtLockFileNames(const QString& device) {
  QStringList names;
  for (const QString& location : {device, QFileInfo(device).canonicalFilePath()}) {
    if (location.isEmpty()) continue;
    QString name = location.startsWith("/dev/") ? location.mid(5) : location;
    name.replace('/', '_');
    names << "LCK.." + name;
  }
  names.removeDuplicates();
  return names;
}

// The process a lock file of Qt's names, or 0.
qint64 LockHolder(const QString& device) {
  for (const char* folder : {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp"}) {
    for (const QString& name : QtLockFileNames(device)) {
      const QString path = QDir(folder).filePath(name);
      if (!QFileInfo::exists(path)) continue;
      qint64 pid = 0;
      QString host, application;
      if (QLockFile(path).getLockInfo(&pid, &host, &application) && pid > 0) return pid;
    }
  }
  return 0;
}

}  // namespace

bool LockOpenedPort(QSerialPort& cm) { return LockOpenFile(qintptr(cm.handle())); }

bool MayOpenDevice(const QString& device) { return MayReadAndWrite(device); }

QString DeviceInUseText(const QString& device) {
  const qint64 pid = LockHolder(device);
  return device + " is in use by another program" + (pid > 0 ? QString(" (pid %1)").arg(pid) : QString());
}

}  // namespace modFunc
