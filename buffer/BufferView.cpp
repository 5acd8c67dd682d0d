#include "buffer/BufferView.h"

#include <algorithm>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

using modFunc::Buffer;

namespace BufferView {

namespace {

constexpr int LastTopLine = LargestRange / 16 - ViewLines;

int32_t Range(int32_t size) { return std::clamp(size, 0, LargestRange); }

int32_t CaretRow(Place p) { return p.TopLine + (p.Caret - FirstLine) / LineLength; }

int CaretAt(int32_t topLine, int32_t row, int column) {
  return FirstLine + (row - topLine) * LineLength + HexColumn + column;
}

// The move, or none at all when it would put the caret on a byte outside the
// device: devices smaller than the view, or not a whole number of rows.
Place InsideDevice(Place from, Place to, int32_t size) { return CaretAddress(to) < Range(size) ? to : from; }

Place Left(Place p) {
  const int caret = p.Caret - 1;
  const int column = CaretColumn(caret);
  if (column >= 0) return {p.TopLine, column % 3 == 2 ? caret - 1 : caret};
  // Off the first digit of a line: the low digit of byte 15 one line up.
  const int up = caret - 24;
  if (up != Home - 25) return {p.TopLine, up};
  if (p.TopLine == 0) return {0, Home};
  return {p.TopLine - 1, TopLineLastDigit};
}

Place Right(Place p, int32_t size) {
  const int caret = p.Caret + 1;
  const int column = CaretColumn(caret);
  if (column < 47) return InsideDevice(p, {p.TopLine, column % 3 == 2 ? caret + 1 : caret}, size);
  // Off the low digit of byte 15: the high digit of byte 0 one line down.
  const int down = caret + 24;
  if (down <= TextLength) return InsideDevice(p, {p.TopLine, down}, size);
  // Off the bottom line. On a device of whole screens the end of the scroll
  // range is where the byte after the view is at the device size.
  if (p.TopLine >= ScrollMaximum(size)) return p;
  return InsideDevice(p, {p.TopLine + 1, BottomLineHome}, size);
}

Place Up(Place p) {
  if (p.Caret - LineLength >= FirstLine) return {p.TopLine, p.Caret - LineLength};
  if (p.TopLine == 0) return p;
  return {p.TopLine - 1, p.Caret};
}

Place Down(Place p, int32_t size) {
  if (p.Caret + LineLength <= TextLength) return InsideDevice(p, {p.TopLine, p.Caret + LineLength}, size);
  if (p.TopLine >= ScrollMaximum(size)) return p;
  return InsideDevice(p, {p.TopLine + 1, p.Caret}, size);
}

// A screen at a time: the view moves sixteen rows, or as far as the scroll
// range allows, and the caret moves sixteen rows on the same digit, stopping
// at the first row or at the last row of the device that holds its byte.
Place PageUp(Place p) {
  const int32_t top = std::max(p.TopLine - ViewLines, 0);
  const int32_t row = std::max(CaretRow(p) - ViewLines, 0);
  return {top, CaretAt(top, row, CaretColumn(p.Caret))};
}

Place PageDown(Place p, int32_t size) {
  const int column = CaretColumn(p.Caret);
  const int32_t from = CaretRow(p);
  int32_t row = from + ViewLines;
  while (row > from && row * 16 + column / 3 >= Range(size)) --row;
  const int32_t top = std::clamp(std::min(p.TopLine + ViewLines, ScrollMaximum(size)), p.TopLine, row);
  row = std::min(row, top + ViewLines - 1);
  return {top, CaretAt(top, row, column)};
}

// Home and End keep the row; with Ctrl they go to the ends of the range
// the caret can reach. The caret lands on the byte's high digit.
Place RowEnd(Place p, bool last, int32_t size) {
  const int32_t row = CaretRow(p);
  const int32_t rowEnd = std::min(row * 16 + 15, ViewRange(size) - 1);
  return InsideDevice(p, {p.TopLine, CaretAt(p.TopLine, row, last ? 3 * (rowEnd - row * 16) : 0)}, size);
}

Place RangeEnd(Place p, bool last, int32_t size) {
  const std::optional<Place> to = AddressPlace(last ? ViewRange(size) - 1 : 0, p.TopLine, size);
  return to ? *to : p;
}

}  // namespace

QString HeaderText() { return "ADDR" + QString(23, ' ') + "HEX" + QString(28, ' ') + "ASCII\r\n"; }

QChar ByteCharacter(uint8_t value) { return value >= 32 && value <= 127 ? QChar(value) : QChar('.'); }

QString ViewText(int32_t topLine) {
  const int32_t top = std::clamp(topLine, 0, LastTopLine);
  QString text = HeaderText();
  text.reserve(TextLength);
  for (int r = 0; r < ViewLines; ++r) {
    const int32_t a = (top + r) * 16;
    text += modFunc::Hex4(a) + '=';
    for (int k = 0; k < 16; ++k) text += modFunc::Hex2(Buffer[a + k]) + ' ';
    for (int k = 0; k < 16; ++k) text += ByteCharacter(Buffer[a + k]);
    text += "\r\n";
  }
  return text;
}

int32_t ScrollMaximum(int32_t size) {
  // Size / 16 - 16 rounded to the nearest row, halves to even.
  const int32_t range = Range(size);
  int32_t rows = range / 16;
  const int32_t rest = range % 16;
  if (rest > 8 || (rest == 8 && rows % 2 == 1)) ++rows;
  return std::max(rows - ViewLines, 0);
}

int32_t ViewRange(int32_t size) { return std::min(Range(size), (ScrollMaximum(size) + ViewLines) * 16); }

std::optional<Place> AddressPlace(int32_t address, int32_t topLine, int32_t size) {
  if (address < 0 || address >= ViewRange(size)) return std::nullopt;
  const int32_t row = address / 16;
  const bool shown = row >= topLine && row < topLine + ViewLines;
  const int32_t top = shown ? topLine : std::min(row, ScrollMaximum(size));
  return Place{top, CaretAt(top, row, 3 * (address % 16))};
}

int CaretColumn(int caret) { return (caret - FirstLine) % LineLength - HexColumn; }

int32_t CaretAddress(Place place) {
  return ((place.Caret - FirstLine) / LineLength + place.TopLine) * 16 + CaretColumn(place.Caret) / 3;
}

Place KeyDown(Place place, int key, int32_t size, bool control) {
  switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
      return control ? RangeEnd(place, key == Qt::Key_End, size) : RowEnd(place, key == Qt::Key_End, size);
    case Qt::Key_Left:
      return Left(place);
    case Qt::Key_Right:
      return Right(place, size);
    case Qt::Key_Up:
      return Up(place);
    case Qt::Key_Down:
      return Down(place, size);
    case Qt::Key_PageUp:
      return PageUp(place);
    case Qt::Key_PageDown:
      return PageDown(place, size);
    default:
      return place;
  }
}

std::optional<int> ClickedCaret(int p, Place place, int32_t size) {
  if (p < FirstLine || p >= TextLength) return std::nullopt;
  const int c = (p - FirstLine) % LineLength;
  int caret;
  if (c >= HexColumn && c < CharColumn && (c - HexColumn) % 3 != 2)
    caret = p;
  else if (c >= CharColumn && c < CharColumn + 16)
    caret = p - c + HexColumn + 3 * (c - CharColumn);
  else
    return std::nullopt;
  if (CaretAddress({place.TopLine, caret}) >= Range(size)) return std::nullopt;
  return caret;
}

bool EnterDigit(QChar typed, Place place) {
  const int digit = modFunc::HexDigitValue(typed);
  const int32_t a = CaretAddress(place);
  if (digit < 0 || a < 0 || a > modFunc::BufferLastAddress) return false;
  uint8_t& byte = Buffer[a];
  const bool high = CaretColumn(place.Caret) % 3 == 0;
  byte = uint8_t(high ? byte % 16 + digit * 16 : byte / 16 * 16 + digit);
  return true;
}

}  // namespace BufferView
