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
#include "production/SerialPool.h"

using namespace modFunc;

namespace {

// The binary encodings were the only ones once: their texts stay as they were.
QString EncodingNote(SerialEncoding encoding) {
  if (encoding == SerialEncoding::BinLe || encoding == SerialEncoding::BinBe) return {};
  return " as " + SerialEncodingName(encoding);
}

// Reads the file at path into book and replaces it with what change made of
// it, all under the lock; without the file, fresh is the book (or, without
// one, the file must be there).
template <typename Book, typename Change>
QString UpdateFile(const QString& path, const std::optional<Book>& fresh, const Change& change) {
  FileLock lock;
  if (const auto fault = lock.Lock(SerialLockPath(path))) return fault->OneLine();
  std::optional<Book> book = fresh;
  if (QFile::exists(path)) {
    const Result<QByteArray> content = ReadWholeFile(path);
    if (!content) return content.Fault().OneLine();
    QString error;
    book = Book::Parse(*content, &error);
    if (!book) return path + ": " + error;
  }
  if (!book) return path + ": the serial list does not exist";
  if (const QString refused = change(*book); !refused.isEmpty()) return refused;
  if (const auto problem = ReplaceFile(path, book->Text())) return problem->OneLine();
  return {};
}

}  // namespace

std::optional<SerialField> ParseSerialField(const QString& text, QString* error, SerialEncoding encoding) {
  const QStringList parts = text.split(':');
  const auto fail = [&](const QString& why) {
    *error = why;
    return std::nullopt;
  };
  if (parts.size() < 2 || parts.size() > 4)
    return fail("expected ADDR:WIDTH[:START[:STEP]], e.g. 7FF0:4 or 7FF0:4:1000:1");
  SerialField field;
  field.encoding = encoding;
  const auto address = HexTextValue(parts[0]);
  if (!address || *address >= uint64_t(BufferSize)) return fail("ADDR must be a hexadecimal address inside the buffer");
  field.address = int32_t(*address);
  const int widest = SerialMaxWidth(encoding);
  const auto width = DecimalValue(parts[1]);
  if (!width || *width < 1 || *width > uint64_t(widest))
    return fail(QString("WIDTH must be a decimal number of bytes from 1 to %1%2").arg(widest).arg(EncodingNote(encoding)));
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

QString SerialEndFault(const SerialField& field, uint64_t end) {
  if (end < field.start) return QString("the range's end %1 lies below its START %2").arg(end).arg(field.start);
  if (const QString fault = SerialValueFault(field, end); !fault.isEmpty())
    return fault + ", so the range cannot reach it";
  return {};
}

QString SerialValueFault(const SerialField& field, uint64_t value) {
  if (EncodedSerial(field.encoding, field.width, value)) return {};
  return QString("the serial number %1 does not fit in %2 byte%3%4")
      .arg(value)
      .arg(field.width)
      .arg(field.width > 1 ? "s" : "")
      .arg(EncodingNote(field.encoding));
}

QByteArray SerialFieldBytes(const SerialField& field, uint64_t value) {
  return EncodedSerial(field.encoding, field.width, value).value_or(QByteArray());
}

void WriteSerial(const SerialField& field, uint64_t value) {
  const QByteArray bytes = SerialFieldBytes(field, value);
  for (int i = 0; i < bytes.size() && field.address + i < BufferSize; ++i) Buffer[field.address + i] = uint8_t(bytes[i]);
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
  const auto smallest = std::min_element(returned.begin(), returned.end());
  const uint64_t number = smallest != returned.end() ? *smallest : next;
  if (field.end && number > *field.end) {
    *error = QString("--serial-end: the serial range ends at %1").arg(qulonglong(*field.end));
    return std::nullopt;
  }
  if (smallest != returned.end()) {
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

void SerialBook::Settle(const SerialField& field, uint64_t number, SerialState state) {
  if (state == SerialState::Returned)
    GiveBack(field, number);
  else
    Commit(number);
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

SerialSource SerialSource::FromList(const SerialField& field, const QString& path, SerialFailed failed) {
  SerialSource source(field, path, failed);
  source.fromList = true;
  return source;
}

SerialSource SerialSource::FromPool(const SerialField& field, std::shared_ptr<SerialPool> pool, SerialFailed failed) {
  SerialSource source(field, QString(), failed);
  source.pool = std::move(pool);
  return source;
}

template <typename Change>
QString SerialSource::Update(const Change& change) {
  if (path.isEmpty()) return change(memory);
  if (fromList) return UpdateFile<SerialList>(path, std::nullopt, change);
  SerialBook fresh;
  fresh.next = field.start;
  return UpdateFile<SerialBook>(path, fresh, change);
}

std::optional<uint64_t> SerialSource::Reserve(QString* error) {
  if (pool) {
    const Result<uint64_t> taken = pool->Take();
    *error = taken ? QString() : taken.Fault().text;
    return taken ? std::optional<uint64_t>(*taken) : std::nullopt;
  }
  std::optional<uint64_t> number;
  *error = Update([&](auto& book) {
    QString refused;
    number = book.Take(field, &refused);
    if (fromList && !refused.isEmpty()) refused = "--serial-list " + path + ": " + refused;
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
  if (pool) {
    const MaybeProblem problem = pool->Settle(number, state);
    return problem ? problem->text : QString();
  }
  return Update([&](auto& book) {
    book.Settle(field, number, state);
    return QString();
  });
}

