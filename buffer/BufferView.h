#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// The buffer editor's view as one text of 1,201 characters whose positions
// encode rows and columns (every line ends in CR LF, two positions), and the
// caret rules over those positions. No widget is involved, so each rule can
// be walked through with plain numbers: a place is the row shown on the top
// line and the caret's position in the text.
namespace BufferView {

constexpr int HeaderLength = 65;  // header line with its CR LF
constexpr int LineLength = 71;    // data line with its CR LF
constexpr int ViewLines = 16;
constexpr int TextLength = HeaderLength + ViewLines * LineLength;
constexpr int FirstLine = HeaderLength;
constexpr int HexColumn = 5;    // high digit of byte 0 within a data line
constexpr int CharColumn = 53;  // character of byte 0 within a data line
constexpr int Home = FirstLine + HexColumn;
constexpr int TopLineLastDigit = Home + 46;
constexpr int BottomLineHome = Home + (ViewLines - 1) * LineLength;

// The address column has four digits, so the view ends at 0xFFFF whatever a
// device record claims; this also keeps every row it shows inside Buffer.
constexpr int32_t LargestRange = 65536;

struct Place {
  int32_t TopLine;
  int Caret;
  bool operator==(const Place& o) const { return TopLine == o.TopLine && Caret == o.Caret; }
};

QString HeaderText();
// The header followed by the sixteen data lines from topLine.
QString ViewText(int32_t topLine);
// How the character column shows a byte.
QChar ByteCharacter(uint8_t value);

// The last top row the scroll bar offers for a device of this size.
int32_t ScrollMaximum(int32_t size);

// The number of bytes from address 0 the caret can reach on a device of this
// size: the device range, cut at 0xFFFF and at the last row the scroll range
// shows. Going to an address and finding work inside it.
int32_t ViewRange(int32_t size);

// Where the caret goes to show the byte at address: on its high digit, with
// the view scrolled only when the byte's row is not shown from topLine.
// Nothing for an address outside ViewRange.
std::optional<Place> AddressPlace(int32_t address, int32_t topLine, int32_t size);

// The caret's place within the hex column of its line: div 3 is the byte,
// mod 3 is 0 for the high digit, 1 for the low digit, 2 for the space.
int CaretColumn(int caret);
int32_t CaretAddress(Place place);

// Where a key (a Qt key code) leaves the caret; keys without a rule leave it
// where it is. The caret never leaves the data lines, never goes onto a byte
// at or above the device size and never scrolls beyond ScrollMaximum.
// Home and End go to the first and last byte of the caret's row; with
// control held, to address 0 and to the last address the caret can reach.
Place KeyDown(Place place, int key, int32_t size, bool control = false);

// Where a click on text position p puts the caret: on the digit clicked, or
// on the high digit of the byte whose character was clicked; nothing when the
// click hit neither, or a byte outside the device.
std::optional<int> ClickedCaret(int p, Place place, int32_t size);

// Hex digit entry at the caret: sets the digit under it in Buffer to the
// digit typed. False, with Buffer untouched, for a character that is not a
// hex digit.
bool EnterDigit(QChar typed, Place place);

}  // namespace BufferView
