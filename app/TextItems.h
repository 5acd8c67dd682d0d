#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/Problem.h"

// Reads the item form shared by the three files: quoted texts and bare items,
// separated by commas or line ends, blanks around items ignored. Whatever
// follows the last item asked for is never looked at. The first item that
// cannot be read is the file's problem (naming path): from there on every
// item reads as an empty text or as min, so a reader reads all it wants and
// asks Fault once before it uses any of it.
class TextItemReader {
public:
  TextItemReader(QByteArray content, QString path);

  QString Text(const QString& what);
  // A decimal integer within [min, max]; anything else is the problem.
  int32_t Number(const QString& what, int32_t min, int32_t max);

  const MaybeProblem& Fault() const { return fault; }

private:
  std::optional<QString> NextItem(const QString& what, bool* quoted);
  void Fail(const QString& text);

  QByteArray data;
  QString path;
  int pos = 0;
  int line = 1;
  int itemNumber = 0;
  int itemLine = 1;
  MaybeProblem fault;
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

// Reads a whole file, or names it and the reason.
Result<QByteArray> ReadWholeFile(const QString& path);
