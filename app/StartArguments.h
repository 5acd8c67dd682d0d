#pragma once
#include <QString>
#include <QStringList>

namespace modFunc {

// What the window program was asked to do by its command line.
struct StartArguments {
  enum Kind { Run, Version, Misuse };
  Kind kind = Run;
  // A file to open as File > Load does (a job as File > Open Job... does),
  // as given; empty for none.
  QString file;
};

// True for a name that opens as a job (JOB.qjob), not as a data file.
bool IsJobFileName(const QString& fileName);

// The arguments after the program's name, once the toolkit has taken its own.
StartArguments ParseStartArguments(const QStringList& args);

constexpr const char* StartUsage = "Usage: quorven [FILE] | --version";

// False when the window system the toolkit would use has nothing to show
// windows on; the toolkit would abort there. Read from the environment:
// the platform named in platform (QT_QPA_PLATFORM) and the two display
// variables.
bool DisplayReachable(const QString& platform, const QString& x11Display, const QString& waylandDisplay);

}  // namespace modFunc
