#pragma once
#include <QByteArrayView>

namespace modFunc {

enum class ContentFormat { IntelHex, SRecord, Binary };

// What a file's content plainly is, for a warning when the type chosen for it
// does not match. IntelHex or SRecord only when the file's first lines that
// are not blank (up to four, or up to its end record) all parse as records of
// that format, byte count and checksum included; anything else is Binary,
// also a record file with a fault in those lines and one that merely starts
// with ":" or "S".
ContentFormat FormatFromContent(QByteArrayView file);

}  // namespace modFunc
