// The facts of `quorven-cli doctor`. On Linux: device nodes, lock files,
// sysfs, /proc and the udev rule folders, which only it has, and this is
// their one home; elsewhere only what Qt can tell.
#include "app/DoctorFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/FileKind.h"

#ifdef __linux__
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

#ifdef __linux__

// A gid without a group entry gives an empty name, which UserGroups drops and PortFacts passes on
// as an unknown group.
QString GroupName(gid_t gid) {
  const group* g = ::getgrgid(gid);
  return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

QString UserName(uid_t uid) {
  const passwd* p = ::getpwuid(uid);
  return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

// The primary group goes first because getgroups need not include it; when it does,
// removeDuplicates leaves one copy.
QStringList UserGroups() {
  QStringList names{GroupName(::getgid())};
  // A size of 0 only asks for the count; an error gives -1, which max turns into 0 before it could
  // become a huge size_t.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> ids(size_t(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, ids.data()) == count)
    for (const gid_t id : ids) names << GroupName(id);
  names.removeAll(QString());
  names.removeDuplicates();
  return names;
}

// A file that cannot be opened reads as empty, the same as an empty one; the cap bounds what one
// read takes in.
QByteArray FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

// The process that holds a UUCP-style lock (LCK..ttyUSB0) of the port, when it is alive and not this one.
qint64 LockHolder(const QString& name, const DoctorPlaces& places) {
  for (const QString& dir : places.lockDirs) {
    bool ok = false;
    const qint64 pid = FileText(dir + "/LCK.." + name).trimmed().toLongLong(&ok);
    // A missing lock file gives empty text, which fails the conversion just as a non-number does,
    // so both move on to the next folder.
    if (!ok || pid <= 0 || pid == ::getpid()) continue;
    // A live process has a folder named after its pid under proc; a lock left by a dead one is
    // passed over.
    if (QFileInfo::exists(QString("%1/%2").arg(places.proc).arg(pid))) return pid;
  }
  return 0;
}

bool RulesMention(const DoctorPlaces& places, const QByteArray& word) {
  for (const QString& dir : places.ruleDirs)
    for (const QFileInfo& rules : QDir(dir).entryInfoList({"*.rules"}, QDir::Files))
      if (FileText(rules.filePath()).contains(word)) return true;
  return false;
}

bool ProcessRunning(const DoctorPlaces& places, const QByteArray& command) {
  for (const QString& entry : QDir(places.proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    // The conversion is called for its success flag alone: "1234" is a process folder, "sys" is
    // not.
    entry.toLongLong(&isPid);
    // The kernel cuts comm to 15 characters and ends it with a line break, so a longer command
    // would never match; "ModemManager" has 12.
    if (isPid && FileText(places.proc + "/" + entry + "/comm").trimmed() == command) return true;
  }
  return false;
}

SerialPortFacts PortFacts(const QString& device, const DoctorPlaces& places) {
  SerialPortFacts port;
  port.device = device;
  const QByteArray path = QFile::encodeName(device);
  port.accessible = MayReadAndWrite(device);
  struct stat node {};
  if (::stat(path.constData(), &node) == 0) {
    port.owner = UserName(node.st_uid);
    port.group = GroupName(node.st_gid);
    // Drops the file type bits and keeps the permissions: 020660 of a character device becomes
    // 0660.
    port.mode = int(node.st_mode & 07777);
  }
  const QString name = QFileInfo(device).fileName();
  port.lockPid = LockHolder(name, places);
  port.modemClass = name.startsWith("ttyACM");
  const QString latency = places.sys + "/bus/usb-serial/devices/" + name + "/latency_timer";
  bool ok = false;
  const int ms = FileText(latency).trimmed().toInt(&ok);
  if (ok) {
    port.latencyTimerMs = ms;
    port.latencyTimerPath = latency;
  }
  return port;
}

void GatherSystemFacts(DoctorFacts& facts, const QStringList& devices, const DoctorPlaces& places) {
  facts.user = UserName(::getuid());
  facts.userGroups = UserGroups();
  for (const QString& device : devices) facts.ports << PortFacts(device, places);
  facts.modemManagerRunning = ProcessRunning(places, "ModemManager");
  facts.modemManagerRule = RulesMention(places, "ID_MM_DEVICE_IGNORE");
  facts.latencyRule = RulesMention(places, "latency_timer");
}
#else
// The other port fields, the user's groups and the ModemManager and rule flags keep their defaults
// here.
void GatherSystemFacts(DoctorFacts& facts, const QStringList& devices, const DoctorPlaces&) {
  facts.user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
  for (const QString& device : devices) {
    SerialPortFacts port;
    port.device = device;
    port.accessible = MayReadAndWrite(device);
    facts.ports << port;
  }
}
#endif

}  // namespace

DoctorFacts GatherDoctorFacts(const QString& folder, const QStringList& devices, const DoctorPlaces& places) {
  DoctorFacts facts;
  GatherSystemFacts(facts, devices, places);
  facts.folder = folder;
  const QFileInfo dir(folder);
  // On a folder the execute right is the right to reach the files inside, so being able to list it
  // is not enough.
  facts.folderReadable = dir.isDir() && dir.isReadable() && dir.isExecutable();
  for (const char* name : {"quorven.cfg", "quorven.dev", "auto.cfg", "recent.cfg"}) {
    const QFileInfo file(QDir(folder).filePath(name));
    if (file.exists() && !file.isReadable()) facts.unreadableFiles << file.filePath();
  }
  return facts;
}
