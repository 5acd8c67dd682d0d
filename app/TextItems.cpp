/*
 * Reads and writes the item form of the settings files. NextItem moves pos past one item and at
 * most one comma after it; Text and Number build on it, and Number adds the checks of form and
 * range. Once fault is set, NextItem returns nothing and moves no further, so the first problem is
 * the one that is kept.
 */
#include "app/TextItems.h"

#include <QFile>

TextItemReader::TextItemReader(QByteArray content, QString path) : data(std::move(content)), path(std::move(path)) {}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

void TextItemReader::Fail(const QString& text) { fault = Problem::InFile(path, text); }

std::optional<QString> TextItemReader::NextItem(const QString& what, bool* quoted) {
  if (fault) return std::nullopt;
  ++itemNumber;
  // Blanks and empty lines before an item carry nothing.
  while (pos < data.size() && (IsBlank(data[pos]) || IsLineEnd(data[pos]))) {
    // CR LF counts as one line end: the CR is passed over and the LF counted. A CR alone counts
    // too.
    if (data[pos] == '\n' || (data[pos] == '\r' && (pos + 1 >= data.size() || data[pos + 1] != '\n'))) ++line;
    ++pos;
  }
  if (pos >= data.size()) {
    Fail(QString("The file ends before item %1 (%2).").arg(itemNumber).arg(what));
    return std::nullopt;
  }

  itemLine = line;
  QByteArray item;
  *quoted = data[pos] == '"';
  if (*quoted) {
    const int close = data.indexOf('"', pos + 1);
    const int lineEnd = [&] {
      int i = pos + 1;
      while (i < data.size() && !IsLineEnd(data[i])) ++i;
      return i;
    }();
    // A quote found beyond the line end belongs to a later item, so a text must close on the line
    // where it opens.
    if (close < 0 || close > lineEnd) {
      Fail(QString("Line %1: the text of item %2 (%3) has no closing quote.").arg(line).arg(itemNumber).arg(what));
      return std::nullopt;
    }
    item = data.mid(pos + 1, close - pos - 1);
    pos = close + 1;
    // Anything between the closing quote and the separator is not part of the item.
    while (pos < data.size() && data[pos] != ',' && !IsLineEnd(data[pos])) ++pos;
  } else {
    const int start = pos;
    while (pos < data.size() && data[pos] != ',' && !IsLineEnd(data[pos])) ++pos;
    item = data.mid(start, pos - start).trimmed();
  }
  // A line end is left for the next call to skip. So "5,,7" reads as 5, an empty item and 7, but a
  // comma followed by a line end adds no empty item.
  if (pos < data.size() && data[pos] == ',') ++pos;
  return QString::fromLatin1(item);
}

QString TextItemReader::Text(const QString& what) {
  bool quoted = false;
  return NextItem(what, &quoted).value_or(QString());
}

int32_t TextItemReader::Number(const QString& what, int32_t min, int32_t max) {
  bool quoted = false;
  const std::optional<QString> read = NextItem(what, &quoted);
  if (!read) return min;
  const QString& item = *read;
  // Stricter than toLongLong, which would take a plus sign: a quoted 5, "+5" and a lone "-" are
  // refused, "-5" passes. Too many digits for 64 bits make toLongLong itself clear ok.
  bool ok = !quoted && !item.isEmpty() && !item.startsWith('+');
  for (int i = 0; ok && i < item.size(); ++i) ok = item[i].isDigit() || (i == 0 && item[i] == '-' && item.size() > 1);
  const qlonglong value = ok ? item.toLongLong(&ok) : 0;
  if (!ok) {
    Fail(QString("Line %1: item %2 (%3) is \"%4\", not a whole decimal number.")
             .arg(itemLine).arg(itemNumber).arg(what, item));
    return min;
  }
  // Compared in 64 bits, before narrowing: 4294967297 would otherwise turn into 1 and pass a range
  // of 0 to 50.
  if (value < min || value > max) {
    Fail(QString("Line %1: item %2 (%3) is %4, outside %5 to %6.")
             .arg(itemLine).arg(itemNumber).arg(what).arg(value).arg(min).arg(max));
    return min;
  }
  return int32_t(value);
}

void TextItemWriter::Number(int32_t value) { content += QByteArray::number(value) + "\r\n"; }

void TextItemWriter::Text(const QString& text) { content += '"' + text.toLatin1() + "\"\r\n"; }

Result<QByteArray> ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Problem::InFile(path, "The file cannot be read: " + file.errorString());
  QByteArray content = file.readAll();
  // readAll returns what it got even when reading fails midway, so only error tells a short
  // content from a whole one.
  if (file.error() != QFileDevice::NoError)
    return Problem::InFile(path, "The file cannot be read: " + file.errorString());
  return content;
}
