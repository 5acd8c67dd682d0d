#include "production/SerialNumber.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>

#include "app/FileLock.h"
#include "app/OutputFile.h"
#include "app/TextItems.h"
#include "buffer/Buffer.h"
#include "production/NumberText.h"

using namespace modFunc;

std::optional<SerialField> ParseSerialField(const QString& text, QString* error) {
  const QStringList parts = text.split(':');
  const auto fail = [&](const QString& why) {
    *error = why;
    return std::nullopt;
  };
  if (parts.size() < 2 || parts.size() > 4)
    return fail("expected ADDR:WIDTH[:START[:STEP]], e.g. 7FF0:4 or 7FF0:4:1000:1");
  SerialField field;
  const auto address = HexTextValue(parts[0]);
  if (!address || *address >= uint64_t(BufferSize)) return fail("ADDR must be a hexadecimal address inside the buffer");
  field.address = int32_t(*address);
  const auto width = DecimalValue(parts[1]);
  if (!width || *width < 1 || *width > 8) return fail("WIDTH must be a decimal number of bytes from 1 to 8");
  field.width = int(*width);
  if (parts.size() > 2) {
    const auto start = DecimalOrHexValue(parts[2]);
    if (!start) return fail("START must be a decimal number or a hexadecimal one after 0x");
    field.start = *start;
  }
  if (parts.size() > 3) {
    const auto step = DecimalOrHexValue(parts[3]);
    if (!step || *step == 0) return fail("STEP must be a decimal number (or 0x-hexadecimal) of at least 1");
    field.step = *step;
  }
  if (const QString fault = SerialValueFault(field, field.start); !fault.isEmpty()) return fail(fault);
  return field;
}

QString SerialRangeFault(const SerialField& field, int32_t chipSize) {
  if (int64_t(field.address) + field.width <= chipSize) return {};
  return QString("the serial number's %1 bytes from address %2H do not lie inside the chip's range 0H to %3H")
      .arg(field.width)
      .arg(QString::number(field.address, 16).toUpper())
      .arg(QString::number(qMax(chipSize - 1, 0), 16).toUpper());
}

QString SerialValueFault(const SerialField& field, uint64_t value) {
  if (field.width >= 8 || value < (uint64_t(1) << (8 * field.width))) return {};
  return QString("the serial number %1 does not fit in %2 byte%3").arg(value).arg(field.width).arg(field.width > 1 ? "s" : "");
}

void WriteSerial(const SerialField& field, uint64_t value) {
  for (int i = 0; i < field.width; ++i) {
    const int place = field.bigEndian ? field.width - 1 - i : i;
    Buffer[field.address + place] = uint8_t(value >> (8 * i));
  }
}

std::optional<uint64_t> NextSerial(const SerialField& field, uint64_t value) {
  if (value > UINT64_MAX - field.step) return std::nullopt;
  return value + field.step;
}

std::optional<uint64_t> ReadSerialFile(const QString& path, QString* error) {
  if (!QFile::exists(path)) return std::nullopt;
  const Result<QByteArray> content = ReadWholeFile(path);
  if (!content) {
    *error = content.Fault().OneLine();
    return std::nullopt;
  }
  const auto book = SerialBook::Parse(*content, error);
  if (!book) {
    *error = path + ": " + *error;
    return std::nullopt;
  }
  return book->next;
}

QString StoreSerialFile(const QString& path, uint64_t next) {
  if (const auto problem = ReplaceFile(path, QByteArray::number(qulonglong(next)) + '\n')) return problem->OneLine();
  return {};
}

std::optional<uint64_t> SerialBook::Take(const SerialField& field, QString* error) {
  uint64_t number = next;
  if (!returned.isEmpty()) {
    const auto smallest = std::min_element(returned.begin(), returned.end());
    number = *smallest;
    returned.erase(smallest);
  } else {
    const auto after = NextSerial(field, next);
    if (!after) {
      *error = QString("--serial: no serial number follows %1").arg(qulonglong(next));
      return std::nullopt;
    }
    next = *after;
  }
  reserved.append(number);
  return number;
}

void SerialBook::Commit(uint64_t number) { reserved.removeOne(number); }

void SerialBook::GiveBack(const SerialField& field, uint64_t number) {
  reserved.removeOne(number);
  // Nobody took a number since: the file reads as if the chip had never been tried.
  if (NextSerial(field, number) == next)
    next = number;
  else
    returned.append(number);
}

QByteArray SerialBook::Text() const {
  QByteArray text = QByteArray::number(qulonglong(next)) + '\n';
  for (uint64_t n : reserved) text += "reserved " + QByteArray::number(qulonglong(n)) + '\n';
  for (uint64_t n : returned) text += "returned " + QByteArray::number(qulonglong(n)) + '\n';
  return text;
}

std::optional<SerialBook> SerialBook::Parse(const QByteArray& text, QString* error) {
  const QStringList lines = QString::fromLatin1(text).split('\n');
  SerialBook book;
  // The line each number of the book came from.
  QHash<uint64_t, int> listedAt;
  int firstLine = 0;
  const auto fail = [&](int line, const QString& why) {
    *error = QString("line %1: %2").arg(line).arg(why);
    return std::nullopt;
  };
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const int number = i + 1;
    const QString shown = QString("\"%1\"").arg(line.left(40));
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    const auto value = DecimalOrHexValue(words.value(words.size() - 1));
    const bool listed = firstLine > 0 && words.size() == 2 && (words[0] == "reserved" || words[0] == "returned");
    if (!value || (firstLine == 0 && words.size() != 1) || (firstLine > 0 && !listed))
      return fail(number, QString("the serial file holds %1, not the next serial number").arg(shown));
    if (firstLine == 0) {
      firstLine = number;
      book.next = *value;
      continue;
    }
    if (*value >= book.next)
      return fail(number, QString("%1 names a number that line %2 says was never handed out (the next is %3)")
                              .arg(shown)
                              .arg(firstLine)
                              .arg(qulonglong(book.next)));
    if (const auto before = listedAt.constFind(*value); before != listedAt.constEnd())
      return fail(number, QString("%1 contradicts line %2, which lists the same number").arg(shown).arg(*before));
    listedAt.insert(*value, number);
    (words[0] == "reserved" ? book.reserved : book.returned).append(*value);
  }
  if (firstLine == 0) return fail(1, "the serial file holds \"\", not the next serial number");
  return book;
}

QString SerialLockPath(const QString& serialFile) { return serialFile + ".lock"; }

QString SerialStateName(SerialState state) {
  switch (state) {
    case SerialState::Committed: return "committed";
    case SerialState::Skipped: return "skipped";
    case SerialState::Spent: return "spent";
    case SerialState::Returned: return "returned";
  }
  return {};
}

SerialSource::SerialSource(const SerialField& field, const QString& path, SerialFailed failed)
    : field(field), path(path), failed(failed) {
  memory.next = field.start;
}

template <typename Change>
QString SerialSource::Update(const Change& change) {
  if (path.isEmpty()) return change(memory);
  FileLock lock;
  if (const auto fault = lock.Lock(SerialLockPath(path))) return fault->OneLine();
  SerialBook book;
  book.next = field.start;
  if (QFile::exists(path)) {
    const Result<QByteArray> content = ReadWholeFile(path);
    if (!content) return content.Fault().OneLine();
    QString error;
    const auto stored = SerialBook::Parse(*content, &error);
    if (!stored) return path + ": " + error;
    book = *stored;
  }
  if (const QString refused = change(book); !refused.isEmpty()) return refused;
  if (const auto problem = ReplaceFile(path, book.Text())) return problem->OneLine();
  return {};
}

std::optional<uint64_t> SerialSource::Reserve(QString* error) {
  std::optional<uint64_t> number;
  *error = Update([&](SerialBook& book) {
    QString refused;
    number = book.Take(field, &refused);
    return refused;
  });
  if (!error->isEmpty()) return std::nullopt;
  return number;
}

SerialState SerialSource::StateAfter(bool passed, bool reachedChip) const {
  if (passed) return SerialState::Committed;
  if (failed == SerialFailed::Skip) return SerialState::Skipped;
  return reachedChip ? SerialState::Spent : SerialState::Returned;
}

QString SerialSource::Settle(uint64_t number, SerialState state) {
  return Update([&](SerialBook& book) {
    if (state == SerialState::Returned)
      book.GiveBack(field, number);
    else
      book.Commit(number);
    return QString();
  });
}

QString SerialEncodingName(const SerialField& field) { return field.bigEndian ? "bin-be" : "bin-le"; }
