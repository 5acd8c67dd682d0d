/*
 * Feeds RTF sources to ReadRtf and checks the QTextDocument it fills: its text, character formats,
 * paragraph formats and the absence of earlier content. Three tests run over tables of rows, in
 * which truncated, malformed and oversized input has an exact expected result just as well-formed
 * input does. Many rows share one source and look at different places in it, so a change to such a
 * source touches all its rows. The last test reads the shipped guide through the same reader and
 * compares its contents list with its headings.
 */
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "ui/rtf/RtfReader.h"

namespace {

// For inputs that hold NUL bytes.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
  // The array's size is used because a plain C string conversion would stop at the first NUL
  // inside the text. N - 1 leaves out the literal's own terminator.
  return QByteArray(text, N - 1);
}

// A font table of count fonts F0, F1, ..., each used in turn on the text "Fn."
QByteArray ManyFonts(int count) {
  QByteArray table = "{\\fonttbl";
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    const QByteArray n = QByteArray::number(i);
    table += "{\\f" + n + " F" + n + ";}";
    // The full stop keeps a search for "F6." from finding "F63." first.
    text += "\\f" + n + " F" + n + ".";
  }
  return "{\\rtf1" + table + "}" + text + "}";
}

QByteArray Nested(int depth, const QByteArray& inside) {
  return QByteArray(depth, '{') + inside + QByteArray(depth, '}');
}

// Paragraph ends as new lines; line breaks stay U+2028.
QString Shown(const QTextDocument& document) {
  // toPlainText() would turn line breaks into new lines and no-break spaces into spaces, and the
  // rows could not tell them apart.
  return document.toRawText().replace(QChar::ParagraphSeparator, '\n');
}

}  // namespace

class tst_rtf : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs a slot once for each row that the slot of the same name with _data adds.
  void text_data();
  void text();
  void charFormat_data();
  void charFormat();
  void blockFormat_data();
  void blockFormat();
  void replacesPreviousContent();
  void shippedGuidesContentsNameItsChapters();
};

void tst_rtf::text_data() {
  QTest::addColumn<QByteArray>("rtf");
  QTest::addColumn<QString>("shown");

  // The last \par opens another, empty paragraph, hence the new line at the end.
  QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two\\par}") << "one\ntwo\n";
  QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << QStringLiteral("a\u2028b\tc");
  // Raw line ends are not text. One space after a control word belongs to the word, so of the two
  // before c one is kept; a raw tab is kept too.
  QTest::newRow("delimiters and raw line ends")
      << QByteArray("{\\rtf1 a\\par\r\nb\\par  c\\par\tt}") << "a\nb\n c\n\tt";
  // A backslash before a line end counts as \par, and CR LF makes one paragraph end, not two.
  QTest::newRow("backslash before line end") << QByteArray("{\\rtf1 a\\\r\nb}") << "a\nb";
  QTest::newRow("special characters")
      << QByteArray("{\\rtf1 \\~\\-\\_\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
      << QStringLiteral("\u00A0\u00AD\u2011\u2014\u2013\u2022\u2018\u2019\u201C\u201D");
  QTest::newRow("escaped braces and backslash") << QByteArray("{\\rtf1 \\{a\\}\\\\}") << "{a}\\";
  QTest::newRow("hex escape") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'C9}")
                              << QStringLiteral("caf\u00E9 \u00C9");
  QTest::newRow("hex escapes 0x80 to 0x9f")
      << QByteArray("{\\rtf1 \\'80\\'93x\\'94\\'85\\'9f}") << QStringLiteral("\u20AC\u201Cx\u201D\u2026\u0178");
  QTest::newRow("hex escape undefined in the code page") << QByteArray("{\\rtf1 \\'81}") << QStringLiteral("\uFFFD");
  // A broken escape loses its valid digit but keeps the character that broke it: \'4x leaves x,
  // and \'zy leaves zy.
  QTest::newRow("hex escape with one digit") << QByteArray("{\\rtf1 \\'4x\\'zy}") << "xzy";
  // A raw byte above 7F is decoded as a hex escape would be, so E9 gives the same letter as \'e9.
  QTest::newRow("stray 8-bit byte") << QByteArray("{\\rtf1 caf\xe9}") << QStringLiteral("caf\u00E9");
  QTest::newRow("unicode with fallback") << QByteArray("{\\rtf1 \\u8364?x}") << QStringLiteral("\u20ACx");
  QTest::newRow("unicode without fallback") << QByteArray("{\\rtf1\\uc0 \\u8364 x}") << QStringLiteral("\u20ACx");
  // Three units are skipped here: the escape \'80, the word \emdash with its space, and the letter
  // E.
  QTest::newRow("fallback of escapes and words")
      << QByteArray("{\\rtf1\\uc3 \\u8364\\'80\\emdash Ex}") << QStringLiteral("\u20ACx");
  QTest::newRow("fallback length restored by group")
      << QByteArray("{\\rtf1 {\\uc2 \\u233??}\\u233?x}") << QStringLiteral("\u00E9\u00E9x");
  // The group ends before any of the three fallback units came; the skipping must not run on into
  // x.
  QTest::newRow("fallback ends at group end") << QByteArray("{\\rtf1\\uc3 {\\u233}x}") << QStringLiteral("\u00E9x");
  // Parameters are signed 16-bit values: -3913 + 65536 = 61623, which is F0B7.
  QTest::newRow("unicode negative") << QByteArray("{\\rtf1 \\u-3913?}") << QStringLiteral("\uF0B7");
  // -10179 is D83D and -8704 is DE00; the two halves have to be joined into one character.
  QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("\U0001F600");
  // A high half followed by other text, a low half with nothing before it and a high half at the
  // end of the group each become U+FFFD.
  QTest::newRow("lone surrogates") << QByteArray("{\\rtf1 \\u-10179?x\\u-8704?\\u-10179?}")
                                   << QStringLiteral("\uFFFDx\uFFFD\uFFFD");
  // Values beyond 16 bits become U+FFFD, while 0 adds nothing. The fallback is skipped in all
  // three cases.
  QTest::newRow("unicode out of range and control") << QByteArray("{\\rtf1 \\u70000?\\u0?\\u-99999?x}")
                                                   << QStringLiteral("\uFFFD\uFFFDx");
  // These are U+FDD0, U+FDD1 and U+FFFC, which QTextDocument uses inside its own text for frame
  // borders and embedded objects. Let through from a file, they would be taken for structure.
  QTest::newRow("document markers not forged") << QByteArray("{\\rtf1 a\\u64976?\\u64977?\\u65532?b}") << "ab";
  QTest::newRow("ignorable destination") << QByteArray("{\\rtf1 a{\\*\\generator Writer 1.0;}b}") << "ab";
  // The \* lets a reader drop a group whose word it does not know, nested groups and their \par
  // included. Without it, as in the next row, the text is kept.
  QTest::newRow("unknown ignorable destination")
      << QByteArray("{\\rtf1 a{\\*\\qzxdest hidden {nested \\par}}b}") << "ab";
  QTest::newRow("unknown word ignored, its text kept") << QByteArray("{\\rtf1 a{\\qzxword kept}b}") << "akeptb";
  QTest::newRow("picture skipped") << QByteArray("{\\rtf1 a{\\pict\\pngblip\\picw10 89504e47\\par}b}") << "ab";
  // The four bytes after the delimiting space are a closing brace, an opening brace and two
  // backslashes. Read as RTF they would end the picture group early; the brace after them is the
  // one that closes it.
  QTest::newRow("binary picture data skipped") << QByteArray("{\\rtf1 a{\\pict\\bin4 }{\\\\}b}") << "ab";
  QTest::newRow("binary data in text skipped") << QByteArray("{\\rtf1 a\\bin3 {{{b}") << "ab";
  // The length exceeds both the integer range and the data, so the skip has to stop at the end of
  // the input.
  QTest::newRow("binary longer than the file") << QByteArray("{\\rtf1 a\\bin99999999999999999999 xyz") << "a";
  QTest::newRow("binary negative") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
  QTest::newRow("document tables and header skipped")
      << QByteArray(
             "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
             "{\\info{\\title T}{\\author A}}{\\header H}{\\footer F}{\\object{\\objdata 01}}body}")
      << "body";
  // The instruction part is an ignorable destination and is dropped; only the result part is text.
  QTest::newRow("field result shown")
      << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}") << "link";
  // A cell ends in a tab and a row in a new line, so the last cell leaves a tab before the line
  // end.
  QTest::newRow("table cells") << QByteArray("{\\rtf1\\trowd a\\cell b\\cell\\row}") << "a\tb\t\n";
  QTest::newRow("truncated after backslash") << QByteArray("{\\rtf1 ab\\") << "ab";
  QTest::newRow("truncated in control word") << QByteArray("{\\rtf1 ab\\pa") << "ab";
  QTest::newRow("truncated in hex escape") << QByteArray("{\\rtf1 ab\\'e") << "ab";
  QTest::newRow("truncated unicode") << QByteArray("{\\rtf1 ab\\u8364") << QStringLiteral("ab\u20AC");
  // A high half still waiting for its partner when the input ends must be written out as U+FFFD,
  // not lost.
  QTest::newRow("truncated surrogate pair") << QByteArray("{\\rtf1 ab\\u-10179") << QStringLiteral("ab\uFFFD");
  QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 {{\\b a\\par") << "a\n";
  // Surplus closing braces neither end the reading nor take a group state that is not there.
  QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}b}") << "ab";
  // A reader that called itself for each group could exhaust the stack here. The b after the group
  // shows that the text is still read once all levels are closed.
  QTest::newRow("deep nesting") << "{\\rtf1 " + Nested(100000, "a") + "b}"
                                << "ab";
  // The skip starts 300 groups down and must end with its own group, or y would be swallowed.
  QTest::newRow("skipped group beyond the depth limit") << "{\\rtf1 " + Nested(300, "{\\*x}") + "y}"
                                                        << "y";
  // A NUL is dropped both as a raw byte and as a hex escape.
  QTest::newRow("NUL bytes") << Bytes("{\\rtf1 a\0b\\'00c}") << "abc";
  // Digits far beyond the integer range must not overflow, whether the word is unknown or, like
  // \li, has a meaning.
  QTest::newRow("huge parameter") << QByteArray("{\\rtf1 a\\qzx99999999999999999999999 b\\li-99999999999999 c}")
                                  << "abc";
  QTest::newRow("overlong control word") << "{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}"
                                         << "ab";
  QTest::newRow("empty") << QByteArray() << "";
  QTest::newRow("leading white space") << QByteArray("\r\n {\\rtf1 x}") << "x";
  // Without an RTF opening the bytes are read as UTF-8 text: CR LF becomes one new line, the NUL
  // is dropped, and braces and control words stay visible.
  QTest::newRow("not RTF: plain text") << Bytes("caf\xc3\xa9\r\n\0second {\\b line}")
                                       << QStringLiteral("caf\u00E9\nsecond {\\b line}");
}

void tst_rtf::text() {
  QFETCH(QByteArray, rtf);
  QFETCH(QString, shown);
  QTextDocument document;
  ReadRtf(rtf, document);
  QCOMPARE(Shown(document), shown);
}

void tst_rtf::charFormat_data() {
  QTest::addColumn<QByteArray>("rtf");
  QTest::addColumn<QString>("at");  // the format of its first character is checked
  QTest::addColumn<bool>("bold");
  QTest::addColumn<bool>("italic");
  QTest::addColumn<bool>("underline");
  QTest::addColumn<qreal>("points");
  QTest::addColumn<QColor>("colour");  // invalid: no colour set
  QTest::addColumn<QString>("family");  // empty: no family set

  const QColor none;
  const QByteArray toggles("{\\rtf1 N\\b B\\i C\\ul D\\b0 E\\i0 F\\ulnone G\\ul H\\ul0 I\\b1 J}");
  QTest::newRow("default") << toggles << "N" << false << false << false << 12.0 << none << "";
  QTest::newRow("bold on") << toggles << "B" << true << false << false << 12.0 << none << "";
  QTest::newRow("italic on") << toggles << "C" << true << true << false << 12.0 << none << "";
  QTest::newRow("underline on") << toggles << "D" << true << true << true << 12.0 << none << "";
  QTest::newRow("bold off") << toggles << "E" << false << true << true << 12.0 << none << "";
  QTest::newRow("italic off") << toggles << "F" << false << false << true << 12.0 << none << "";
  QTest::newRow("ulnone") << toggles << "G" << false << false << false << 12.0 << none << "";
  QTest::newRow("ul0") << toggles << "I" << false << false << false << 12.0 << none << "";
  QTest::newRow("b1") << toggles << "J" << true << false << false << 12.0 << none << "";

  // \fs counts half points, so \fs20 is 10 points and \fs40 is 20. "out" shows that the end of the
  // group restores all four settings, and p that \plain goes back to 12 points, not to the 10 set
  // at the start.
  const QByteArray scoped("{\\rtf1\\fs20 {\\b\\i\\ul\\fs40 in}out\\b\\fs30 x\\plain p}");
  QTest::newRow("font size") << scoped << "out" << false << false << false << 10.0 << none << "";
  QTest::newRow("group sets") << scoped << "in" << true << true << true << 20.0 << none << "";
  QTest::newRow("plain resets") << scoped << "p" << false << false << false << 12.0 << none << "";
  QTest::newRow("fs0 is the default size") << QByteArray("{\\rtf1\\fs0 x}") << "x" << false << false << false << 12.0
                                           << none << "";
  QTest::newRow("huge size clamped") << QByteArray("{\\rtf1\\fs99999999999999 x}") << "x" << false << false << false
                                     << 1000.0 << none << "";
  QTest::newRow("control word as fallback is skipped")
      << QByteArray("{\\rtf1 \\u233\\b x}") << "x" << false << false << false << 12.0 << none << "";

  // The empty first entry is number 0, the automatic colour, so red is 1. In entry 2 the blue of
  // 300 is held to 255, and in entry 3 the parts not given are 0.
  const QByteArray colours(
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue300;\\green128;}"
      "\\cf2 x\\cf1 y\\cf0 z\\cf9 w\\cf3 g\\cf-1 m}");
  QTest::newRow("colour") << colours << "x" << false << false << false << 12.0 << QColor(0, 0, 255) << "";
  QTest::newRow("other colour") << colours << "y" << false << false << false << 12.0 << QColor(255, 0, 0) << "";
  QTest::newRow("partial colour") << colours << "g" << false << false << false << 12.0 << QColor(0, 128, 0) << "";
  QTest::newRow("automatic colour") << colours << "z" << false << false << false << 12.0 << none << "";
  QTest::newRow("colour past the table") << colours << "w" << false << false << false << 12.0 << none << "";
  QTest::newRow("negative colour") << colours << "m" << false << false << false << 12.0 << none << "";

  // The nested \panose group must not get into the name Arial. The third font has no semicolon, so
  // the end of its group completes the name, and the table has no font 7.
  const QByteArray fonts(
      "{\\rtf1\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss{\\*\\panose 020b0604}Arial;}"
      "{\\f2 Caf\\'e9 Sans}}a\\f1 b\\f7 c\\f2 d\\plain e}");
  QTest::newRow("default font") << fonts << "a" << false << false << false << 12.0 << none << "Times New Roman";
  QTest::newRow("font mapped") << fonts << "b" << false << false << false << 12.0 << none << "Arial";
  QTest::newRow("font not in table") << fonts << "c" << false << false << false << 12.0 << none << "";
  QTest::newRow("font entry without semicolon")
      << fonts << "d" << false << false << false << 12.0 << none << QStringLiteral("Caf\u00E9 Sans");
  QTest::newRow("plain restores default font")
      << fonts << "e" << false << false << false << 12.0 << none << "Times New Roman";
  QTest::newRow("font table without groups")
      << QByteArray("{\\rtf1{\\fonttbl\\f0 Courier;\\f1 Symbol;}\\f1 s}") << "s" << false << false << false << 12.0
      << none << "Symbol";
  // 64 families are kept, F0 to F63. Text in a later font is still shown, but has no family set.
  QTest::newRow("first families of many") << ManyFonts(70) << "F63." << false << false << false << 12.0 << none
                                          << "F63";
  QTest::newRow("families past the cap") << ManyFonts(70) << "F64." << false << false << false << 12.0 << none << "";
}

void tst_rtf::charFormat() {
  QFETCH(QByteArray, rtf);
  QFETCH(QString, at);
  QFETCH(bool, bold);
  QFETCH(bool, italic);
  QFETCH(bool, underline);
  QFETCH(qreal, points);
  QFETCH(QColor, colour);
  QFETCH(QString, family);

  QTextDocument document;
  ReadRtf(rtf, document);
  const int position = document.toRawText().indexOf(at);
  QVERIFY2(position >= 0, qPrintable(Shown(document)));
  QTextCursor cursor(&document);
  // A cursor reports the format of the character before it, so it has to stand one past the
  // character to be checked.
  cursor.setPosition(position + 1);
  const QTextCharFormat format = cursor.charFormat();
  QCOMPARE(format.fontWeight() == QFont::Bold, bold);
  QCOMPARE(format.fontItalic(), italic);
  QCOMPARE(format.fontUnderline(), underline);
  QCOMPARE(format.fontPointSize(), points);
  // With no colour set the foreground has no brush; comparing it with black would not tell the two
  // apart.
  if (colour.isValid())
    QCOMPARE(format.foreground().color(), colour);
  else
    QCOMPARE(format.foreground().style(), Qt::NoBrush);
  const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
  QCOMPARE(families, family.isEmpty() ? QStringList() : QStringList{family});
}

void tst_rtf::blockFormat_data() {
  QTest::addColumn<QByteArray>("rtf");
  QTest::addColumn<int>("block");
  QTest::addColumn<int>("alignment");
  // RTF gives indents in twips, 1440 to the inch, so \li720 is half an inch or 48 pixels, and
  // \fi-360 is -24.
  QTest::addColumn<qreal>("left");  // pixels at 96 dpi
  QTest::addColumn<qreal>("indent");

  // A paragraph takes the alignment in force at its end. In block 4 the \qr after the text still
  // counts; in block 5 the group with \qc closes before \par, so the \qr from before applies
  // again.
  const QByteArray aligned(
      "{\\rtf1\\qc c\\par\\pard l\\par\\qr r\\par\\qj j\\par\\pard a\\qr\\par{\\qc g}\\par\\qc z}");
  QTest::newRow("centred") << aligned << 0 << int(Qt::AlignHCenter) << 0.0 << 0.0;
  QTest::newRow("pard resets") << aligned << 1 << int(Qt::AlignLeft) << 0.0 << 0.0;
  QTest::newRow("right") << aligned << 2 << int(Qt::AlignRight) << 0.0 << 0.0;
  QTest::newRow("justified") << aligned << 3 << int(Qt::AlignJustify) << 0.0 << 0.0;
  QTest::newRow("set at the paragraph end") << aligned << 4 << int(Qt::AlignRight) << 0.0 << 0.0;
  QTest::newRow("group ended before the paragraph") << aligned << 5 << int(Qt::AlignRight) << 0.0 << 0.0;
  QTest::newRow("last paragraph without par") << aligned << 6 << int(Qt::AlignHCenter) << 0.0 << 0.0;

  // Both indents are held to 22 inches, 22 * 96 = 2112 pixels. The last paragraph has no \pard
  // before it, so it keeps that first-line indent while its negative left indent becomes 0.
  const QByteArray indents("{\\rtf1\\li720\\fi-360 a\\par\\pard\\li99999999999\\fi99999999 b\\par\\li-50 c}");
  QTest::newRow("indents") << indents << 0 << int(Qt::AlignLeft) << 48.0 << -24.0;
  QTest::newRow("huge indents clamped") << indents << 1 << int(Qt::AlignLeft) << 2112.0 << 2112.0;
  QTest::newRow("negative left indent") << indents << 2 << int(Qt::AlignLeft) << 0.0 << 2112.0;
}

void tst_rtf::blockFormat() {
  QFETCH(QByteArray, rtf);
  QFETCH(int, block);
  QFETCH(int, alignment);
  QFETCH(qreal, left);
  QFETCH(qreal, indent);

  QTextDocument document;
  ReadRtf(rtf, document);
  const QTextBlockFormat format = document.findBlockByNumber(block).blockFormat();
  QCOMPARE(int(format.alignment()), alignment);
  QCOMPARE(format.leftMargin(), left);
  QCOMPARE(format.textIndent(), indent);
}

void tst_rtf::replacesPreviousContent() {
  QTextDocument document;
  // The first source ends centred and bold with two paragraphs, so anything carried over into the
  // second reading would show.
  ReadRtf("{\\rtf1\\qc\\b old\\par old}", document);
  ReadRtf("{\\rtf1 new}", document);
  QCOMPARE(Shown(document), QStringLiteral("new"));
  QCOMPARE(document.blockCount(), 1);
  QCOMPARE(int(document.firstBlock().blockFormat().alignment()), int(Qt::AlignLeft));
}

// The guide's Contents list its chapters' headings, in their order: a
// chapter added without its entry (or an entry left after its chapter went)
// shows here.
void tst_rtf::shippedGuidesContentsNameItsChapters() {
  QFile file(QUORVEN_SOURCE_DIR "/data/quorven help.rtf");
  QVERIFY(file.open(QIODevice::ReadOnly));
  QTextDocument document;
  ReadRtf(file.readAll(), document);
  QStringList entries, chapters;
  bool inContents = false;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text().trimmed();
    // A heading is a paragraph whose first fragment is set in 14 points. The text is checked first
    // because an empty paragraph has no fragment to ask.
    const bool heading = text.size() > 0 && block.begin().fragment().charFormat().fontPointSize() == 14;
    if (heading) {
      // The list runs from the heading "Contents" to the next heading. "Contents" itself is not
      // counted as a chapter.
      inContents = text == "Contents";
      if (!inContents) chapters << text;
    } else if (inContents && text.startsWith(QChar(0x2022))) {
      // Drops the bullet and the white space behind it, so that the entry can equal the heading.
      entries << text.mid(1).trimmed();
    }
  }
  // If no heading were recognised, both lists would be empty and the comparison below would pass;
  // a chapter known to exist rules that out.
  QVERIFY(chapters.contains("Production jobs and serial numbers"));
  // About closes the guide without an entry of its own.
  QCOMPARE(entries, chapters.mid(0, chapters.size() - 1));
}

QTEST_MAIN(tst_rtf)
#include "tst_rtf.moc"
