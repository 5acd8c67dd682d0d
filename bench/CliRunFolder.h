#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/OpsTiming.h"

namespace OpsTiming {

// A run folder for quorven-cli: the settings, a catalogue of a 27C512 (the
// one selected) and two 24C512 of ChipBytes in the page scheme, with pages of
// 128 and 64 bytes, an empty Auto sequence and image.bin holding ImageByte.
// False, with the reason on stderr, when it cannot be written.
inline bool WriteCliRunFolder(const QTemporaryDir& folder) {
  const auto write = [&](const char* name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
  };
  QByteArray image(ChipBytes, '\0');
  for (int a = 0; a < image.size(); ++a) image[a] = char(ImageByte(a));
  const bool written = write("quorven.cfg", "1\r\n3\r\n1\r\n\"1.0\"\r\n\"bench\"\r\n") &&
                       write("quorven.dev", QString("\"27C512\",\"\",\"\",1,%1,0,0,0\r\n"
                                                    "\"24C512/128\",\"\",\"\",20,%1,128,0,0\r\n"
                                                    "\"24C512/64\",\"\",\"\",20,%1,64,0,0\r\n")
                                                .arg(ChipBytes)
                                                .toLatin1()) &&
                       write("auto.cfg", "0\r\n") && write("image.bin", image);
  if (!written) std::fprintf(stderr, "cannot write the run folder %s\n", qPrintable(folder.path()));
  return written;
}

}  // namespace OpsTiming
