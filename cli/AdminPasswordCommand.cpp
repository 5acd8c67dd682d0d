/*
 * Reads a password as one line from standard input and replaces the target file with the line made
 * from it. Arguments and password are checked before anything on disk is touched, and each outcome
 * ends in Say, which prints one line and passes the exit code through.
 */
#include "cli/AdminPasswordCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "app/OutputFile.h"
#include "production/AdminPassword.h"
#include "production/ExitCodes.h"

namespace {

int Say(FILE* stream, const QString& text, int code) {
  const QByteArray bytes = (text + '\n').toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
  return code;
}

}  // namespace

int RunAdminPasswordCommand(const QStringList& arguments) {
  // value(0) is an empty string when there are no arguments, so that case passes; a leading '-' is
  // refused and never taken as a file name.
  if (arguments.size() > 1 || arguments.value(0).startsWith('-'))
    return Say(stderr, "Usage: quorven-cli admin-password [FILE] < password", ExitUsage);
  const QString path = arguments.isEmpty() ? AdminPasswordPath() : arguments[0];
  QTextStream in(stdin);
  const QString password = in.readLine();
  if (password.isEmpty()) return Say(stderr, "quorven-cli admin-password: no password on standard input", ExitUsage);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (const auto problem = ReplaceFile(path, AdminPasswordLine(password)))
    return Say(stderr, "quorven-cli admin-password: " + problem->OneLine(), ExitUsage);
  // Readable by the window program of every user, writable by its owner alone.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return Say(stdout, "Wrote the administrator password's hash to " + path, ExitSucceeded);
}
