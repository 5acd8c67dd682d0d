#pragma once
// The sample files in fixtures/ and the files the tests write beside them.
#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QString>

#include "files/FileFormat.h"

Q_DECLARE_METATYPE(modFunc::FileFormat)

inline const QString Fixtures = QStringLiteral(QUORVEN_FILE_FIXTURES);

inline QByteArray Fixture(const QString& name) {
  QFile file(Fixtures + "/" + name);
  if (!file.open(QIODevice::ReadOnly)) qFatal("fixture %s is missing", qPrintable(name));
  return file.readAll();
}

inline bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
