// Takes pictures of the program's windows: starts the simulated unit, runs
// the real start-up (whose splash is the first picture) in a scratch copy of
// the installation data, then every registered shot in the order of its name.
//
//   quorven-shots [--data DIR] [--out DIR] [SHOT...]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "tests/screenshots/ShotRun.h"
#include "tests/support/SimUnit.h"
#include "ui/Startup.h"
#include "ui/frmAbout.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

struct Arguments {
  QString data = QUORVEN_SOURCE_DIR "/data";
  QString pictures = QUORVEN_SOURCE_DIR "/docs/screenshots";
  QStringList only;
};

bool Parse(const QStringList& args, Arguments& a) {
  for (int i = 1; i < args.size(); ++i) {
    const bool valueFollows = i + 1 < args.size();
    if (args[i] == "--data" && valueFollows)
      a.data = args[++i];
    else if (args[i] == "--out" && valueFollows)
      a.pictures = args[++i];
    else if (args[i].startsWith("-"))
      return false;
    else
      a.only << args[i];
  }
  return true;
}

// The program writes its settings back at the end: it works on a copy.
bool CopyData(const QString& from, const QString& to) {
  const QStringList files = QDir(from).entryList(QDir::Files);
  for (const QString& name : files)
    if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) return false;
  return !files.isEmpty();
}

void Report(ShotRun& run, const QString& step) {
  for (const QString& line : run.TakeMessages()) out << step << ": message " << line << Qt::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  Arguments args;
  if (!Parse(app.arguments(), args)) {
    err << "usage: quorven-shots [--data DIR] [--out DIR] [SHOT...]" << Qt::endl;
    return 2;
  }
  QTemporaryDir scratch;
  if (!CopyData(args.data, scratch.path())) {
    err << "cannot copy the installation data from " << args.data << Qt::endl;
    return 1;
  }
  QDir::setCurrent(scratch.path());
  QDir().mkpath(args.pictures);

  // The configured COM number leads to the simulated unit.
  AppPath = scratch.path();
  if (const auto problem = LoadSettings()) {
    err << problem->Message() << Qt::endl;
    return 1;
  }
  SimUnit unit;
  if (!unit.IsRunning()) {
    err << "the simulated unit did not start: " << unit.Errors() << Qt::endl;
    return 1;
  }
  qputenv(qPrintable(QString("QUORVEN_COM%1").arg(ComPort)), unit.DevicePath().toLocal8Bit());

  ShotRun run{QDir(args.pictures)};
  const bool all = args.only.isEmpty();
  if (all || args.only.contains("splash")) {
    run.BeginShot("splash");
    // Half-way through the splash's second.
    QTimer::singleShot(500, [&run] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<frmAbout*>(top) && top->isVisible()) return run.Save(top);
      run.Save(nullptr);
    });
  }
  std::unique_ptr<mdiMain> window = Main();
  Report(run, "start-up");
  if (!window) return 1;
  run.SetMain(window.get());
  ShotRun::Settle(500);

  for (const RegisteredShot& shot : RegisteredShots()) {
    if (!all && !args.only.contains(shot.name)) continue;
    run.BeginShot(shot.name);
    shot.take(run);
    Report(run, shot.name);
  }
  const QString left = run.Leftovers();
  window->close();

  for (const QString& file : run.Saved()) out << "saved " << file << Qt::endl;
  for (const QString& failure : run.Failures()) err << "FAILED " << failure << Qt::endl;
  if (!left.isEmpty()) err << left << Qt::endl;
  return run.Failures().isEmpty() && left.isEmpty() ? 0 : 1;
}
