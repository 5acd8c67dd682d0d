#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/modFunc.h"

// A fresh folder that is the working directory and AppPath for one test, as
// the run folder is for the program.
class ScratchAppFolder {
public:
  ScratchAppFolder() {
    QDir::setCurrent(dir.path());
    modFunc::AppPath = dir.path();
  }
  ~ScratchAppFolder() { QDir::setCurrent(QDir::tempPath()); }

  QString Path() const { return dir.path(); }
  QString FilePath(const QString& name) const { return dir.filePath(name); }

  // The shipped quorven.cfg, quorven.dev and auto.cfg, as make run copies them.
  bool CopyInstallationData() const {
    for (const char* name : {"quorven.cfg", "quorven.dev", "auto.cfg"})
      if (!QFile::copy(QString(QUORVEN_SOURCE_DIR "/data/") + name, dir.filePath(name))) return false;
    return true;
  }

private:
  QTemporaryDir dir;
};
