/*
 * Makes a pseudo-terminal and keeps both ends open: the constructor sets it up, Type writes at the
 * master end and Output gathers what has arrived there.
 */
#include "tests/cli/Terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

Terminal::Terminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  // Each early return leaves device empty, which tells the caller of the failure; the destructor
  // closes what was opened.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
  const QString name = QString::fromLocal8Bit(ptsname(master));
  slave = ::open(name.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  termios settings{};
  if (slave < 0 || tcgetattr(slave, &settings) != 0) return;
  settings.c_oflag &= ~tcflag_t(OPOST);
  if (tcsetattr(slave, TCSANOW, &settings) != 0) return;
  const int flags = fcntl(master, F_GETFL);
  // Without O_NONBLOCK, Output would hang in read once nothing is waiting.
  if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) return;
  device = name;
}

Terminal::~Terminal() {
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
}

bool Terminal::Type(const QByteArray& keys) const {
  return ::write(master, keys.constData(), size_t(keys.size())) == keys.size();
}

QByteArray Terminal::Output() {
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(master, chunk, sizeof chunk)) > 0) output.append(chunk, qsizetype(got));
  return output;
}
