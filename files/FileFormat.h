#pragma once
#include <QString>

namespace modFunc {

enum class FileFormat { IntelHex, Binary, SRecord };

// The format a file name selects: a name whose last three characters are
// "HEX" or "hex" is Intel HEX; one ending in .s19, .s28, .s37, .srec or .mot,
// in any case, S-records; any other binary.
FileFormat FormatFromName(const QString& fileName);

// The format as the load options name it: "Intel Hex", "Motorola S-record",
// "Binary".
QString FormatName(FileFormat format);

}  // namespace modFunc
