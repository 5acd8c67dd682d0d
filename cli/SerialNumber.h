#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// A serial number written into the buffer before each chip is programmed,
// so that every chip of a production run carries its own.
struct SerialField {
  int32_t address = 0;
  int width = 1;
  uint64_t start = 1;
  uint64_t step = 1;
  bool bigEndian = false;
};

// ADDR:WIDTH[:START[:STEP]]: ADDR hexadecimal, WIDTH decimal 1 to 8, START
// and STEP decimal or 0x-hexadecimal (defaults 1 and 1, STEP at least 1).
// Nothing, with the reason in error, for anything else.
std::optional<SerialField> ParseSerialField(const QString& text, QString* error);

// Why the field does not lie inside a chip of this size; empty when it does.
QString SerialRangeFault(const SerialField& field, int32_t chipSize);
// Why value cannot be written as the field's width; empty when it can.
QString SerialValueFault(const SerialField& field, uint64_t value);

// Writes value into Buffer at the field (within the chip's range, checked
// by the caller), least significant byte first unless big-endian.
void WriteSerial(const SerialField& field, uint64_t value);

// The number after value, or nothing when the step would wrap past 64 bits.
std::optional<uint64_t> NextSerial(const SerialField& field, uint64_t value);

// The serial file holds the next number to use, as decimal text. Reading a
// file that does not exist gives nothing and no error (the run starts at
// START); a file that holds anything else is an error.
std::optional<uint64_t> ReadSerialFile(const QString& path, QString* error);
// Replaces the file in one step; the reason when it could not.
QString StoreSerialFile(const QString& path, uint64_t next);
