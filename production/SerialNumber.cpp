/*
 * Hands out serial numbers, records what became of each, and parses, checks and writes the field
 * that holds one. A SerialSource draws on a pool, a list file, a book file or a book in memory.
 * Reserve takes a number and Settle later closes it with the state that StateAfter chooses. For
 * files, both go through UpdateFile, which reads, changes and replaces the file under one lock, so
 * each change starts from what the last one left.
 */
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
MaybeProblem UpdateFile(const QString& path, const std::optional<Book>& fresh, const Change& change) {
  FileLock lock;
  // The lock must span both the read and the replacement: two runs that both read 100 as the next
  // number would otherwise both program it.
  if (auto fault = lock.Lock(SerialLockPath(path))) return fault;
  std::optional<Book> book = fresh;
  if (QFile::exists(path)) {
    const Result<QByteArray> content = ReadWholeFile(path);
    if (!content) return content.Fault();
    const Result<Book> parsed = Book::Parse(*content);
    // A file that does not parse is left alone; starting from fresh instead would hand out its
    // numbers again.
    if (!parsed) return Problem::InFile(path, parsed.Fault().text);
    book = *parsed;
  }
  if (!book) return Problem::InFile(path, "the serial list does not exist");
  // A refusal returns before the file is replaced, so whatever change did to the book is dropped
  // with it.
  if (auto refused = change(*book)) return refused;
  return ReplaceFile(path, book->Text());
}

}  // namespace

// ADDR is hexadecimal, but WIDTH, START and STEP are decimal: 10:4:10 means address 16, 4 bytes
// and the first number 10. START and STEP also take hexadecimal after 0x, and keep the field's
// defaults when left out.
Result<SerialField> ParseSerialField(const QString& text, SerialEncoding encoding) {
  const QStringList parts = text.split(':');
  if (parts.size() < 2 || parts.size() > 4)
    return Problem("expected ADDR:WIDTH[:START[:STEP]], e.g. 7FF0:4 or 7FF0:4:1000:1");
  SerialField field;
  field.encoding = encoding;
  const auto address = HexTextValue(parts[0]);
  // Compared in 64 bits before it is narrowed to int32_t, so a huge address is refused instead of
  // wrapping into the buffer.
  if (!address || *address >= uint64_t(BufferSize))
    return Problem("ADDR must be a hexadecimal address inside the buffer");
  field.address = int32_t(*address);
  const int widest = SerialMaxWidth(encoding);
  const auto width = DecimalValue(parts[1]);
  if (!width || *width < 1 || *width > uint64_t(widest))
    return Problem(
        QString("WIDTH must be a decimal number of bytes from 1 to %1%2").arg(widest).arg(EncodingNote(encoding)));
  field.width = int(*width);
  if (parts.size() > 2) {
    const auto start = DecimalOrHexValue(parts[2]);
    if (!start) return Problem("START must be a decimal number or a hexadecimal one after 0x");
    field.start = *start;
  }
  if (parts.size() > 3) {
    const auto step = DecimalOrHexValue(parts[3]);
    // A step of 0 would give every chip the same number.
    if (!step || *step == 0) return Problem("STEP must be a decimal number (or 0x-hexadecimal) of at least 1");
    field.step = *step;
  }
  // This needs the width and encoding set above: a START of 256 in one binary byte is refused
  // here.
  if (auto fault = SerialValueFault(field, field.start)) return *fault;
  return field;
}

MaybeProblem SerialRangeFault(const SerialField& field, int32_t chipSize) {
  // The sum is made in 64 bits so that it cannot overflow. In a chip of 8192 bytes, 2 bytes at
  // 1FFEH end exactly at 8192 and fit; 3 bytes do not.
  if (int64_t(field.address) + field.width <= chipSize) return std::nullopt;
  return Problem(QString("the serial number's %1 bytes from address %2H do not lie inside the chip's range 0H to %3H")
      .arg(field.width)
      .arg(QString::number(field.address, 16).toUpper())
      .arg(QString::number(qMax(chipSize - 1, 0), 16).toUpper()));
}

// A smaller number never needs more room, so when end fits, all numbers from START up to it do.
// The steps need not hit end: with START 1, STEP 2 and end 4, the last number is 3.
MaybeProblem SerialEndFault(const SerialField& field, uint64_t end) {
  if (end < field.start)
    return Problem(QString("the range's end %1 lies below its START %2").arg(end).arg(field.start));
  if (const auto fault = SerialValueFault(field, end)) return Problem(fault->text + ", so the range cannot reach it");
  return std::nullopt;
}

MaybeProblem SerialValueFault(const SerialField& field, uint64_t value) {
  // The test is the encoding itself, so it cannot disagree with the bytes that SerialFieldBytes
  // gives.
  if (EncodedSerial(field.encoding, field.width, value)) return std::nullopt;
  return Problem(QString("the serial number %1 does not fit in %2 byte%3%4")
                     .arg(value)
                     .arg(field.width)
                     .arg(field.width > 1 ? "s" : "")
                     .arg(EncodingNote(field.encoding)));
}

// A value that does not fit gives no bytes, and WriteSerial then leaves the buffer as it is.
QByteArray SerialFieldBytes(const SerialField& field, uint64_t value) {
  return EncodedSerial(field.encoding, field.width, value).value_or(QByteArray());
}

void WriteSerial(const SerialField& field, uint64_t value) {
  const QByteArray bytes = SerialFieldBytes(field, value);
  for (int i = 0; i < bytes.size() && field.address + i < BufferSize; ++i) Buffer[field.address + i] = uint8_t(bytes[i]);
}

std::optional<uint64_t> NextSerial(const SerialField& field, uint64_t value) {
  // Tested by subtraction, because value + step would wrap round to a small number that may be in
  // a chip already.
  if (value > UINT64_MAX - field.step) return std::nullopt;
  return value + field.step;
}

Result<std::optional<uint64_t>> ReadSerialFile(const QString& path) {
  // A missing file is no fault: the result is good but holds no number, unlike a file that cannot
  // be read.
  if (!QFile::exists(path)) return std::optional<uint64_t>();
  const Result<QByteArray> content = ReadWholeFile(path);
  if (!content) return content.Fault();
  const Result<SerialBook> book = SerialBook::Parse(*content);
  if (!book) return Problem::InFile(path, book.Fault().text);
  return std::optional<uint64_t>(book->next);
}

// The new file holds only the next number, so any reserved or returned lines are dropped. No lock
// is taken here.
MaybeProblem StoreSerialFile(const QString& path, uint64_t next) {
  return ReplaceFile(path, QByteArray::number(qulonglong(next)) + '\n');
}

Result<uint64_t> SerialBook::Take(const SerialField& field) {
  // Returned numbers go out first, smallest first, to close the gaps: with 103 and 101 returned
  // and next at 105, the order is 101, 103, 105.
  const auto smallest = std::min_element(returned.begin(), returned.end());
  const uint64_t number = smallest != returned.end() ? *smallest : next;
  // Checked before the book is changed. Returned numbers lie below next, so if the smallest of
  // them is past the end, next is too.
  if (field.end && number > *field.end)
    return Problem(QString("--serial-end: the serial range ends at %1").arg(qulonglong(*field.end)));
  if (smallest != returned.end()) {
    returned.erase(smallest);
  } else {
    const auto after = NextSerial(field, next);
    // next must always name a number, so one without a successor is not handed out.
    if (!after) return Problem(QString("--serial: no serial number follows %1").arg(qulonglong(next)));
    next = *after;
  }
  // Take looks only at returned and next, so if the run dies before Settle, the number stays
  // reserved and goes to no other chip.
  reserved.append(number);
  return number;
}

void SerialBook::Commit(uint64_t number) { reserved.removeOne(number); }

// With 100 taken and next at 101, giving back 100 sets next to 100 again. Had 101 been taken too,
// next would be 102 and 100 would join the returned numbers.
void SerialBook::GiveBack(const SerialField& field, uint64_t number) {
  reserved.removeOne(number);
  // Nobody took a number since: the file reads as if the chip had never been tried.
  if (NextSerial(field, number) == next)
    next = number;
  else
    returned.append(number);
}

// Committed, skipped and spent numbers all just leave the reserved list; the file keeps no trace
// of which it was.
void SerialBook::Settle(const SerialField& field, uint64_t number, SerialState state) {
  if (state == SerialState::Returned)
    GiveBack(field, number);
  else
    Commit(number);
}

QByteArray SerialBook::Text() const {
  // With nothing reserved or returned, this is the same single line that StoreSerialFile writes.
  QByteArray text = QByteArray::number(qulonglong(next)) + '\n';
  for (uint64_t n : reserved) text += "reserved " + QByteArray::number(qulonglong(n)) + '\n';
  for (uint64_t n : returned) text += "returned " + QByteArray::number(qulonglong(n)) + '\n';
  return text;
}

Result<SerialBook> SerialBook::Parse(const QByteArray& text) {
  const QStringList lines = QString::fromLatin1(text).split('\n');
  SerialBook book;
  // The line each number of the book came from.
  QHash<uint64_t, int> listedAt;
  // Lines count from 1, so 0 means that the next number has not been read yet.
  int firstLine = 0;
  // Not Problem::AtLine: these messages have always said "line" in small letters.
  const auto fail = [](int line, const QString& why) { return Problem(QString("line %1: %2").arg(line).arg(why)); };
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const int number = i + 1;
    const QString shown = QString("\"%1\"").arg(line.left(40));
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    // The number is the last word of either form, "1000" or "reserved 999".
    const auto value = DecimalOrHexValue(words.value(words.size() - 1));
    const bool listed = firstLine > 0 && words.size() == 2 && (words[0] == "reserved" || words[0] == "returned");
    if (!value || (firstLine == 0 && words.size() != 1) || (firstLine > 0 && !listed))
      return fail(number, QString("the serial file holds %1, not the next serial number").arg(shown));
    if (firstLine == 0) {
      firstLine = number;
      book.next = *value;
      continue;
    }
    // Steps only go up, so a number at or above next would be handed out a second time when next
    // reaches it.
    if (*value >= book.next)
      return fail(number, QString("%1 names a number that line %2 says was never handed out (the next is %3)")
                              .arg(shown)
                              .arg(firstLine)
                              .arg(qulonglong(book.next)));
    // A number both reserved and returned could go to a new chip although another may hold it.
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

// The path stays empty, so Reserve and Settle must ask for the pool before they call Update, which
// would otherwise use the book in memory.
SerialSource SerialSource::FromPool(const SerialField& field, std::shared_ptr<SerialPool> pool, SerialFailed failed) {
  SerialSource source(field, QString(), failed);
  source.pool = std::move(pool);
  return source;
}

// change is called with a SerialBook or a SerialList, so both need Take and Settle with the same
// parameters, even though the list ignores the field.
template <typename Change>
MaybeProblem SerialSource::Update(const Change& change) {
  if (path.isEmpty()) return change(memory);
  // A missing list is a fault, as its numbers cannot be made up; a missing book simply begins at
  // START.
  if (fromList) return UpdateFile<SerialList>(path, std::nullopt, change);
  SerialBook fresh;
  fresh.next = field.start;
  // Once the file exists, its own next number counts and START no longer matters.
  return UpdateFile<SerialBook>(path, fresh, change);
}

Result<uint64_t> SerialSource::Reserve() {
  if (pool) return pool->Take();
  uint64_t number = 0;
  const auto refused = Update([&](auto& book) -> MaybeProblem {
    const Result<uint64_t> taken = book.Take(field);
    if (!taken) return fromList ? Problem("--serial-list " + path + ": " + taken.Fault().text) : taken.Fault();
    number = *taken;
    return std::nullopt;
  });
  // A failed write ends here too, so a number taken from a file is returned only after its
  // reservation has been written.
  if (refused) return *refused;
  return number;
}

// The order matters: a pass wins over everything, and Skip gives up a failed chip's number even if
// no byte of it was sent. Only under Reuse does reachedChip decide whether the next chip may have
// it.
SerialState SerialSource::StateAfter(bool passed, bool reachedChip) const {
  if (passed) return SerialState::Committed;
  if (failed == SerialFailed::Skip) return SerialState::Skipped;
  return reachedChip ? SerialState::Spent : SerialState::Returned;
}

MaybeProblem SerialSource::Settle(uint64_t number, SerialState state) {
  if (pool) return pool->Settle(number, state);
  // This change refuses nothing, so a fault from here comes from locking, reading or replacing the
  // file.
  return Update([&](auto& book) -> MaybeProblem {
    book.Settle(field, number, state);
    return std::nullopt;
  });
}

