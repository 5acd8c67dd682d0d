#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Problem.h"
#include "production/SerialEncoding.h"
#include "production/SerialList.h"

class SerialPool;

// A serial number written into the buffer before each chip is programmed,
// so that every chip of a production run carries its own.
struct SerialField {
  int32_t address = 0;
  int width = 1;
  uint64_t start = 1;
  uint64_t step = 1;
  SerialEncoding encoding = SerialEncoding::BinLe;
  // The last number the range may hand out.
  std::optional<uint64_t> end;
};

// ADDR:WIDTH[:START[:STEP]]: ADDR hexadecimal, WIDTH decimal from 1 to what
// the encoding fills (8 for binary), START and STEP decimal or
// 0x-hexadecimal (defaults 1 and 1, STEP at least 1), START written as the
// encoding has it. The reason for anything else.
Result<SerialField> ParseSerialField(const QString& text, SerialEncoding encoding = SerialEncoding::BinLe);
// Why the field cannot end its range at end; nothing when it can.
MaybeProblem SerialEndFault(const SerialField& field, uint64_t end);

// Why the field does not lie inside a chip of this size; nothing when it does.
MaybeProblem SerialRangeFault(const SerialField& field, int32_t chipSize);
// Why value cannot be written in the field's width and encoding; nothing when it can.
MaybeProblem SerialValueFault(const SerialField& field, uint64_t value);

// The bytes value takes in the field (empty when it does not fit).
QByteArray SerialFieldBytes(const SerialField& field, uint64_t value);
// Writes value into Buffer at the field (within the chip's range, checked
// by the caller) in the field's encoding.
void WriteSerial(const SerialField& field, uint64_t value);

// The number after value, or nothing when the step would wrap past 64 bits.
std::optional<uint64_t> NextSerial(const SerialField& field, uint64_t value);

// The serial file holds the next number to use, as decimal text. Reading a
// file that does not exist gives nothing and no problem (the run starts at
// START); a file that holds anything else is a problem.
Result<std::optional<uint64_t>> ReadSerialFile(const QString& path);
// Replaces the file in one step; the reason when it could not.
MaybeProblem StoreSerialFile(const QString& path, uint64_t next);

// --serial-failed: what a failed chip's number becomes.
enum class SerialFailed { Reuse, Skip };

// What a chip's number became when the chip ended: committed (it passed),
// skipped (it failed and --serial-failed skip), spent (it failed after a
// frame carried a byte of the number, which the chip may hold now), or
// returned (it failed before any did, and the next chip takes the number).
enum class SerialState { Committed, Skipped, Spent, Returned };
// The word the history, the events and the messages use.
QString SerialStateName(SerialState state);

// What the serial file holds: its first line is the next number never
// handed out; then a line "reserved N" for each number a chip is being
// programmed with, and "returned N" for each number a failed chip gave back
// for the next chip to take. A run killed in the middle of a chip leaves
// its number reserved: it is never handed out again. Every other number
// below the first line's has been used up. A file whose lines contradict
// each other (a number listed twice, or one listed that was never handed
// out) is refused, since any number taken from it might be in a chip already.
struct SerialBook {
  uint64_t next = 1;
  QList<uint64_t> reserved;
  QList<uint64_t> returned;

  // The smallest number given back, else the next one; the reason when no
  // number would follow it or it lies past the range's end.
  Result<uint64_t> Take(const SerialField& field);
  // The number is used up: its chip passed, or may carry it.
  void Commit(uint64_t number);
  // The chip failed: the next chip gets the number.
  void GiveBack(const SerialField& field, uint64_t number);
  // Commits the number, or gives it back when its state says returned.
  void Settle(const SerialField& field, uint64_t number, SerialState state);

  QByteArray Text() const;
  static Result<SerialBook> Parse(const QByteArray& text);
};

// The file whose lock guards every change of the serial file.
QString SerialLockPath(const QString& serialFile);

// Hands out the serial numbers of a run. With a serial file or list, every
// step reads and replaces the file under an exclusive lock, so that runs on
// several units sharing the file never give one number to two chips; with
// a pool, every step is a transaction in the line database.
class SerialSource {
public:
  // Counted from START, in memory or in the serial file at path.
  SerialSource(const SerialField& field, const QString& path, SerialFailed failed);
  // Taken from the serial list at path.
  static SerialSource FromList(const SerialField& field, const QString& path, SerialFailed failed);
  // Taken from a pool of the line database, prepared by the caller.
  static SerialSource FromPool(const SerialField& field, std::shared_ptr<SerialPool> pool, SerialFailed failed);

  // The number for the chip about to be programmed, or why there is none.
  Result<uint64_t> Reserve();
  // What the number of a chip that ended becomes; reachedChip: a frame
  // carried a byte of it.
  SerialState StateAfter(bool passed, bool reachedChip) const;
  // Keeps that in the file; the reason when the file could not take it.
  MaybeProblem Settle(uint64_t number, SerialState state);

private:
  // Applies change to the counter or the list, in the file under its lock.
  template <typename Change>
  MaybeProblem Update(const Change& change);

  SerialField field;
  QString path;
  SerialFailed failed;
  bool fromList = false;
  std::shared_ptr<SerialPool> pool;
  SerialBook memory;
};
