#pragma once
#include <QVariant>
#include <vector>

#include "production/ChipRecord.h"

// A record's fields by the names of the history's columns, in the order the
// columns and the CSV's header have them: a text, a number, or a null
// QVariant for a value not known. The database, the CSV and the JSON all
// read and write a record through these, so that they name and show every
// field alike.
struct ChipRecordField {
  const char* name;
  QVariant (*get)(const ChipRecord& record);
  void (*set)(ChipRecord& record, const QVariant& value);
};

const std::vector<ChipRecordField>& ChipRecordFields();

// "0BADF00D", the form the history keeps a CRC-32 in.
QString Crc32Field(uint32_t crc);
