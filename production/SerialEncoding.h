#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// How a serial number's bytes look in the chip: binary either way round, as
// lines that read it with their own firmware expect, or as the digits a
// label or a test fixture shows.
enum class SerialEncoding {
  BinLe,     // binary, least significant byte first
  BinBe,     // binary, most significant byte first
  Bcd,       // two decimal digits a byte, most significant first
  AsciiDec,  // decimal digits as text, zero-padded to the width
  AsciiHex,  // upper-case hexadecimal digits as text, zero-padded
};

// "bin-le", "bin-be", "bcd", "ascii-dec", "ascii-hex".
QString SerialEncodingName(SerialEncoding encoding);
std::optional<SerialEncoding> SerialEncodingNamed(const QString& name);
QStringList SerialEncodingNames();

// The widest field the encoding fills: beyond it a 64-bit number has no
// more digits to give.
int SerialMaxWidth(SerialEncoding encoding);

// The width bytes that hold value; nothing when value needs more.
std::optional<QByteArray> EncodedSerial(SerialEncoding encoding, int width, uint64_t value);
