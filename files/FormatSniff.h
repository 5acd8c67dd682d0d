#pragma once
#include <QByteArrayView>

#include "files/FileFormat.h"

namespace modFunc {

// Whether a file's content plainly is Intel HEX, or S-records: its first
// lines that are not blank (up to four, or up to its end record) all parse as
// records of that format, byte count and checksum included. A record file
// with a fault in those lines is neither, and so is one that merely starts
// with ":" or "S".
bool ContentIsIntelHex(QByteArrayView file);
bool ContentIsSRecords(QByteArrayView file);

// What a file's content plainly is, for a warning when the type chosen for it
// does not match: the first format whose content check it passes, else binary.
FileFormat FormatFromContent(QByteArrayView file);

}  // namespace modFunc
