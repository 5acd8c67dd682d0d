#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Finding a byte sequence in Buffer, for the editor's Find.
namespace BufferSearch {

// Hexadecimal bytes as the user types them, "A5 5A" or "a55a": pairs of
// digits, blanks anywhere. Nothing for an empty text, an odd number of
// digits or any other character.
std::optional<QByteArray> HexBytes(const QString& text);

// A text as the bytes of its character codes. Nothing for an empty text or
// one holding a character whose code does not fit a byte.
std::optional<QByteArray> TextBytes(const QString& text);

struct Match {
  int32_t address;
  // Found only by starting again at address 0.
  bool wrapped;
};

// The first place at or after from where Buffer holds pattern, every byte of
// it inside addresses 0 to range - 1; if there is none, the first from
// address 0 on that starts before from. Nothing when neither exists.
// Without matchCase a letter also matches its other case (Latin-1 letters).
std::optional<Match> FindBytes(const QByteArray& pattern, int32_t from, int32_t range, bool matchCase = true);

// The same backwards: the last place that starts before from; if there is
// none, the last one from from on (wrapped: found only by starting again at
// the end).
std::optional<Match> FindBytesBefore(const QByteArray& pattern, int32_t from, int32_t range, bool matchCase = true);

// What the user looks for, as typed: kept for the whole run of the program,
// whatever window asked for it.
struct Request {
  QString entry;
  bool text = false;  // the entry is a text, not hexadecimal bytes
  bool matchCase = false;
};
Request& LastRequest();

}  // namespace BufferSearch
