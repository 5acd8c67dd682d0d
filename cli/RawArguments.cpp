/*
 * Finds the first argument whose bytes change when decoded as a file name and encoded again.
 */
#include "cli/RawArguments.h"

#include <QByteArray>
#include <QFile>
#include <QString>

std::optional<int> FirstUndecodableArgument(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray raw(argv[i]);
    if (QFile::encodeName(QFile::decodeName(raw)) != raw) return i;
  }
  return std::nullopt;
}
