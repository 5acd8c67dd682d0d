/*
 * Checks the text of the hex editor's view and the rules that place and move its caret, using the
 * global Buffer as the data under view. A caret is a character offset into the whole view text,
 * and a Place pairs it with TopLine, the buffer row shown first. Most tests come as a _data table
 * plus a function that Qt Test runs once for each row. At turns a line and column of the view into
 * such an offset, so expected carets can be read against the row layout.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/BufferView.h"

using namespace BufferView;
using modFunc::Buffer;

// The editor's view text and its caret rules, walked with plain numbers.
class BufferViewTest : public QObject {
  Q_OBJECT

  static int At(int line, int column) { return FirstLine + line * LineLength + column; }

 private slots:
  // Qt Test calls this before each test function and again before each data row. Buffer is global,
  // so without it the bytes one row writes would show up in the next.
  void init() { modFunc::ClearBuffer(); }

  // Builds the expected text by hand instead of calling the formatting helpers. An erased byte is
  // FF and shows as a dot.
  void freshViewText() {
    const QString header = "ADDR                       HEX                            ASCII\r\n";
    QString expected = header;
    for (const char* address : {"0000", "0010", "0020", "0030", "0040", "0050", "0060", "0070", "0080", "0090", "00A0",
                                "00B0", "00C0", "00D0", "00E0", "00F0"})
      expected += QString(address) + "=FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ................\r\n";
    QCOMPARE(HeaderText(), header);
    QCOMPARE(ViewText(0), expected);
    // Each row takes 71 characters: 5 for the address and equals sign, 48 for sixteen bytes of two
    // digits and a space, 16 for the characters and 2 for the line end. The caret columns in the
    // tests below rest on these widths.
    QCOMPARE(expected.size(), TextLength);
    QCOMPARE(header.indexOf("HEX"), 27);
    QCOMPARE(header.indexOf("ASCII"), 58);
  }

  void exampleLine() {
    // Mixes printable bytes with ones on both sides of the printable range. 00, FF, 1F and 80 must
    // come out as dots, while 20 stays a real space.
    const uint8_t bytes[16] = {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00, 0xFF, 0x20,
                               0x31, 0x32, 0x7E, 0x1F, 0x80, 0x41, 0x42, 0x43};
    std::copy(std::begin(bytes), std::end(bytes), Buffer.begin() + 0x120);
    // The argument is a row number, not an address: row 0x12 starts at address 0x120.
    const QString view = ViewText(0x12);
    QCOMPARE(view.size(), TextLength);
    QCOMPARE(view.mid(FirstLine, LineLength),
             QString("0120=48 65 6C 6C 6F 00 FF 20 31 32 7E 1F 80 41 42 43 Hello.. 12~..ABC\r\n"));
    QCOMPARE(view.mid(FirstLine + LineLength, 5), QString("0130="));
  }

  // The rows sit on the edges of the rule: below 0x20 and from 0x80 up a dot is shown, between
  // them the character itself. 0x7F passes through unchanged although it is a control character.
  void byteCharacter_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QChar>("shown");
    const struct {
      int value;
      QChar shown;
    } rows[] = {{0x00, '.'}, {0x1F, '.'},         {0x20, ' '}, {0x41, 'A'},
                {0x7E, '~'}, {0x7F, QChar(0x7F)}, {0x80, '.'}, {0xFF, '.'}};
    for (const auto& r : rows) QTest::addRow("%02X", r.value) << r.value << r.shown;
  }
  void byteCharacter() {
    QFETCH(int, value);
    QFETCH(QChar, shown);
    QCOMPARE(ByteCharacter(uint8_t(value)), shown);
    Buffer[0x35] = uint8_t(value);
    QCOMPARE(ViewText(0).at(At(3, CharColumn + 5)), shown);
  }

  // The maximum is the number of 16-byte rows less the 16 on screen, never below 0 and capped at
  // 4080. 65536 bytes give 4096 - 16 = 4080. A fraction of a row is rounded, with halves going to
  // the even number: 0x1008 is 256.5 rows, taken as 256, giving 240, while 0x1018 is 257.5, taken
  // as 258, giving 242.
  void scrollMaximum_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("maximum");
    const struct {
      const char* name;
      int size;
      int maximum;
    } rows[] = {{"64K", 65536, 4080},
                {"8K", 8192, 496},
                {"one screen", 256, 0},
                {"smaller than a screen", 100, 0},
                {"no device", 0, 0},
                {"negative size", -16, 0},
                {"half row rounds down to even", 0x1008, 240},
                {"half row rounds up to even", 0x1018, 242},
                {"more than half a row", 0x1009, 241},
                {"larger than the view can address", 70001, 4080}};
    for (const auto& r : rows) QTest::newRow(r.name) << r.size << r.maximum;
  }
  void scrollMaximum() {
    QFETCH(int, size);
    QFETCH(int, maximum);
    QCOMPARE(ScrollMaximum(size), maximum);
  }

  // The range is the count of addresses the view can reach: the device size, limited by the last
  // row the scroll maximum brings on screen.
  void viewRange_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("range");
    QTest::newRow("64K") << 65536 << 65536;
    QTest::newRow("2K") << 2048 << 2048;
    QTest::newRow("smaller than a screen") << 100 << 100;
    QTest::newRow("no device") << 0 << 0;
    QTest::newRow("larger than the view can address") << 70001 << 65536;
    // The scroll maximum here is 240, so the last visible row is 255 and the reach ends at 256 *
    // 16 = 0x1000. One more byte rounds the row count up and brings the whole device into reach.
    QTest::newRow("half a row the scroll range leaves out") << 0x1008 << 0x1000;
    QTest::newRow("more than half a row") << 0x1009 << 0x1009;
  }
  void viewRange() {
    QFETCH(int, size);
    QFETCH(int, range);
    QCOMPARE(ViewRange(size), range);
  }

  void addressPlace_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("topLine");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("placedTop");  // -1: no place
    QTest::addColumn<int>("caret");
    const int K64 = 65536;
    QTest::newRow("first byte") << 0 << 100 << K64 << 0 << Home;
    QTest::newRow("last byte") << 0xFFFF << 0 << K64 << 4080 << At(15, 50);
    QTest::newRow("row in view keeps the view") << 0x123 << 0x10 << K64 << 0x10 << At(2, 14);
    QTest::newRow("row above the view") << 0x123 << 0x20 << K64 << 0x12 << At(0, 14);
    QTest::newRow("row below the view") << 0x123 << 0 << K64 << 0x12 << At(0, 14);
    QTest::newRow("row on the last screen") << 0xFF05 << 0 << K64 << 4080 << At(0, 20);
    QTest::newRow("last byte of a small device") << 99 << 0 << 100 << 0 << At(6, 14);
    QTest::newRow("at the device size") << 100 << 0 << 100 << -1 << 0;
    QTest::newRow("above 0xFFFF") << 0x10000 << 0 << 70001 << -1 << 0;
    QTest::newRow("negative") << -1 << 0 << K64 << -1 << 0;
    QTest::newRow("beyond the scroll range") << 0x1000 << 0 << 0x1008 << -1 << 0;
  }
  void addressPlace() {
    QFETCH(int, address);
    QFETCH(int, topLine);
    QFETCH(int, size);
    QFETCH(int, placedTop);
    QFETCH(int, caret);
    const std::optional<Place> place = AddressPlace(address, topLine, size);
    QCOMPARE(place.has_value(), placedTop >= 0);
    // Rows that expect no place end here, as there is nothing to dereference.
    if (!place) return;
    QCOMPARE(place->TopLine, placedTop);
    QCOMPARE(place->Caret, caret);
    // Turning the place back into an address must give the address asked for, which ties the two
    // conversions together.
    QCOMPARE(CaretAddress(*place), address);
  }

  void keys_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("topLine");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("nextTopLine");
    QTest::addColumn<int>("nextCaret");
    QTest::addColumn<int>("address");
    const int K64 = 65536;
    // A key with Ctrl held.
    const int Ctrl = Qt::ControlModifier;
    const struct {
      const char* name;
      int size, top, caret, key, nextTop, nextCaret, address;
    } rows[] = {
        {"Left on home at TopLine 0 stays", K64, 0, Home, Qt::Key_Left, 0, Home, 0x0000},
        {"Left on home at TopLine 5 scrolls up", K64, 5, Home, Qt::Key_Left, 4, TopLineLastDigit, 0x004F},
        {"Left from low to high digit", K64, 0, At(0, 6), Qt::Key_Left, 0, At(0, 5), 0x0000},
        {"Left over the space", K64, 0, At(0, 8), Qt::Key_Left, 0, At(0, 6), 0x0000},
        {"Left from line 3 to line 2", K64, 0, At(3, 5), Qt::Key_Left, 0, At(2, 51), 0x002F},
        {"Right from high to low digit", K64, 0, Home, Qt::Key_Right, 0, At(0, 6), 0x0000},
        {"Right over the space", K64, 0, At(0, 6), Qt::Key_Right, 0, At(0, 8), 0x0001},
        {"Right across the end of line 3", K64, 0, At(3, 51), Qt::Key_Right, 0, At(4, 5), 0x0040},
        {"Right on the bottom line scrolls", K64, 4079, At(15, 51), Qt::Key_Right, 4080, BottomLineHome, 0xFFF0},
        {"Right at the device end stays", K64, 4080, At(15, 51), Qt::Key_Right, 4080, At(15, 51), 0xFFFF},
        {"Up within the view", K64, 0, At(1, 20), Qt::Key_Up, 0, At(0, 20), 0x0005},
        {"Up on the top line at TopLine 10", K64, 10, Home, Qt::Key_Up, 9, Home, 0x0090},
        {"Up on the top line at TopLine 0 stays", K64, 0, At(0, 9), Qt::Key_Up, 0, At(0, 9), 0x0001},
        {"Down within the view", K64, 0, Home, Qt::Key_Down, 0, At(1, 5), 0x0010},
        {"Down on the bottom line scrolls", K64, 4079, At(15, 6), Qt::Key_Down, 4080, At(15, 6), 0xFFF0},
        {"Down at TopLine 4080 stays", K64, 4080, At(15, 6), Qt::Key_Down, 4080, At(15, 6), 0xFFF0},
        {"Page Down moves a screen", K64, 0, At(3, 9), Qt::Key_PageDown, 16, At(3, 9), 0x0131},
        {"Page Down near the end", K64, 4070, At(3, 9), Qt::Key_PageDown, 4080, At(9, 9), 0xFF91},
        {"Page Down at the end to the bottom line", K64, 4080, At(3, 9), Qt::Key_PageDown, 4080, At(15, 9), 0xFFF1},
        {"Page Up moves a screen", K64, 20, At(3, 9), Qt::Key_PageUp, 4, At(3, 9), 0x0071},
        {"Page Up near the start", K64, 5, At(3, 9), Qt::Key_PageUp, 0, Home + 4, 0x0001},
        {"other keys leave the caret", K64, 7, At(4, 12), Qt::Key_Insert, 7, At(4, 12), 0x00B2},
        {"Home to the row's first byte", K64, 7, At(4, 12), Qt::Key_Home, 7, At(4, 5), 0x00B0},
        {"End to the row's last byte", K64, 7, At(4, 12), Qt::Key_End, 7, At(4, 50), 0x00BF},
        {"End on a partial last row stops at the device end", 0x1018, 242, At(15, 5), Qt::Key_End, 242, At(15, 26),
         0x1017},
        {"Ctrl+Home scrolls to address 0", K64, 100, At(4, 12), Ctrl | Qt::Key_Home, 0, Home, 0x0000},
        {"Ctrl+Home with address 0 in view", K64, 0, At(5, 9), Ctrl | Qt::Key_Home, 0, Home, 0x0000},
        {"Ctrl+End scrolls to the last address", K64, 0, Home, Ctrl | Qt::Key_End, 4080, At(15, 50), 0xFFFF},
        {"Ctrl+End on a small device", 100, 0, Home, Ctrl | Qt::Key_End, 0, At(6, 14), 0x0063},
        {"Ctrl+End without a device", 0, 0, Home, Ctrl | Qt::Key_End, 0, Home, 0x0000},
        {"small device: Right stops at its last byte", 100, 0, At(6, 15), Qt::Key_Right, 0, At(6, 15), 0x0063},
        {"small device: Down stops above the end", 100, 0, At(5, 20), Qt::Key_Down, 0, At(5, 20), 0x0055},
        {"small device: Down where the row below holds the byte", 100, 0, At(5, 14), Qt::Key_Down, 0, At(6, 14),
         0x0063},
        {"small device: Page Down to its last row", 100, 0, Home, Qt::Key_PageDown, 0, At(6, 5), 0x0060},
        {"small device: the bottom line never scrolls", 100, 0, At(15, 51), Qt::Key_Right, 0, At(15, 51), 0x00FF},
        {"partial last row: the view stays in the scroll range", 0x1008, 240, At(15, 51), Qt::Key_Right, 240,
         At(15, 51), 0x0FFF},
        {"partial last row: Right stops at the device end", 0x1018, 242, At(15, 27), Qt::Key_Right, 242, At(15, 27),
         0x1017},
        {"partial last row: Down onto its bytes", 0x1018, 242, At(14, 26), Qt::Key_Down, 242, At(15, 26), 0x1017},
        {"partial last row: Down onto a missing byte stays", 0x1018, 242, At(14, 29), Qt::Key_Down, 242, At(14, 29),
         0x1008},
        {"no device: nothing moves", 0, 0, Home, Qt::Key_Right, 0, Home, 0x0000},
    };
    for (const auto& r : rows)
      QTest::newRow(r.name) << r.size << r.top << r.caret << r.key << r.nextTop << r.nextCaret << r.address;
  }
  void keys() {
    QFETCH(int, size);
    QFETCH(int, topLine);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, nextTopLine);
    QFETCH(int, nextCaret);
    QFETCH(int, address);
    // The table packs Ctrl into the key number. Qt keeps modifier bits apart from key codes, so
    // masking splits the two again.
    const Place next = KeyDown({topLine, caret}, key & ~Qt::KeyboardModifierMask, size, key & Qt::ControlModifier);
    QCOMPARE(next.TopLine, nextTopLine);
    QCOMPARE(next.Caret, nextCaret);
    QCOMPARE(CaretAddress(next), address);
  }

  void click_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("caret");  // -1: the caret stays
    const struct {
      const char* name;
      int size, p, caret;
    } rows[] = {
        {"high digit", 65536, At(2, 8), At(2, 8)},
        {"low digit of byte 15", 65536, At(2, 51), At(2, 51)},
        {"equals sign", 65536, At(2, 4), -1},
        {"address column", 65536, At(2, 0), -1},
        {"separating space", 65536, At(2, 7), -1},
        {"space after byte 15", 65536, At(2, 52), -1},
        {"header", 65536, 30, -1},
        {"line end", 65536, At(2, 69), -1},
        {"character of byte 0", 65536, At(2, CharColumn), At(2, 5)},
        {"character of byte 15", 65536, At(9, CharColumn + 15), At(9, 50)},
        {"digit of a byte outside a small device", 100, At(7, 5), -1},
        {"character of a byte outside a small device", 100, At(6, CharColumn + 4), -1},
    };
    for (const auto& r : rows) QTest::newRow(r.name) << r.size << r.p << r.caret;
  }
  void click() {
    QFETCH(int, size);
    QFETCH(int, p);
    QFETCH(int, caret);
    const std::optional<int> got = ClickedCaret(p, {0, Home}, size);
    QCOMPARE(got.value_or(-1), caret);
  }

  // A hex digit of either case replaces one half of the byte and keeps the other: 7 on the high
  // digit turns 3C into 7C, then e on the low digit makes 7E. Other characters must leave the byte
  // as it was.
  void digitEntry_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("column");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("entered");
    QTest::newRow("7 on the high digit") << 0x3C << 5 << QChar('7') << 0x7C << true;
    QTest::newRow("e on the low digit") << 0x7C << 6 << QChar('e') << 0x7E << true;
    QTest::newRow("A on the high digit") << 0xFF << 5 << QChar('A') << 0xAF << true;
    QTest::newRow("5 on the low digit") << 0xAF << 6 << QChar('5') << 0xA5 << true;
    QTest::newRow("f") << 0x00 << 5 << QChar('f') << 0xF0 << true;
    QTest::newRow("G") << 0x3C << 5 << QChar('G') << 0x3C << false;
    QTest::newRow("space") << 0x3C << 6 << QChar(' ') << 0x3C << false;
  }
  void digitEntry() {
    QFETCH(int, before);
    QFETCH(int, column);
    QFETCH(QChar, typed);
    QFETCH(int, after);
    QFETCH(bool, entered);
    Buffer[0x1234] = uint8_t(before);
    // Row 0x123 starts at 0x1230. Adding 12 columns skips four bytes of three columns each, so
    // column 5 or 6 becomes the high or low digit of address 0x1234.
    QCOMPARE(EnterDigit(typed, {0x123, At(0, column + 12)}), entered);
    QCOMPARE(int(Buffer[0x1234]), after);
    // The neighbours still hold the FF that init wrote, which shows that the entry touched one
    // byte only.
    QCOMPARE(int(Buffer[0x1233]), 0xFF);
    QCOMPARE(int(Buffer[0x1235]), 0xFF);
  }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(BufferViewTest)
#include "tst_buffer_view.moc"
