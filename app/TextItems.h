#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// A settings, catalogue or auto-sequence file that cannot be used, with the
// file's path and what is wrong, in words a user can act on.
struct FileError {
  QString path;
  QString problem;
  QString Message() const { return path + ":\n" + problem; }
};

// Reads the item form shared by the three files: quoted texts and bare items,
// separated by commas or line ends, blanks around items ignored. Whatever
// follows the last item asked for is never looked at.
class TextItemReader {
public:
  TextItemReader(QByteArray content, QString path);

  QString Text(const QString& what);
  // A decimal integer within [min, max]; anything else is a FileError.
  int32_t Number(const QString& what, int32_t min, int32_t max);

private:
  QString NextItem(const QString& what, bool* quoted);

  QByteArray data;
  QString path;
  int pos = 0;
  int line = 1;
  int itemNumber = 0;
  int itemLine = 1;
};

// Writes one item per line, CR LF after each.
class TextItemWriter {
public:
  void Number(int32_t value);
  void Text(const QString& text);
  const QByteArray& Content() const { return content; }

private:
  QByteArray content;
};

// Reads a whole file, or throws FileError naming it and the reason.
QByteArray ReadWholeFile(const QString& path);
