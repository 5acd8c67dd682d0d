/*
 * Turns RTF bytes into formatted text in a QTextDocument, or inserts them as plain text when they
 * do not start as RTF. ReadRtf empties the document and has a Parser walk the bytes once, looking
 * control words up in a table of actions. Braces save and restore the formatting and the
 * destination, which decides whether characters reach the document, name a font or are dropped.
 * Characters pass through Emit and Append into a run of equal formatting, which Flush inserts.
 * Fonts and colours are resolved then, so their tables must come before the text using them.
 */
#include "RtfReader.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Deeper groups are still read, but no longer restore what they change: the
// saved states stay bounded whatever the nesting of the file.
constexpr size_t MaxGroupDepth = 256;
// Digit strings saturate here while they are read, so none can overflow.
constexpr long long MaxParameter = 1'000'000'000;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 2000;
constexpr int MaxTwips = 31680;  // 22 inches, the widest page a word processor offers
constexpr double TwipsPerPixel = 15.0;  // 1440 twips and 96 pixels an inch
constexpr int MaxFallbackLength = 255;
// Qt's format store hashes every font family list alike, so formats that
// differ only in their family share one hash bucket and each new one is
// compared with all before it. A manual uses a handful of families; capping
// them keeps a file with thousands of fonts from taking quadratic time.
constexpr qsizetype MaxFamiliesShown = 64;
constexpr char16_t Replacement = 0xFFFD;

// Where the characters of a group go; a colour table keeps none of them and only acts on its
// colour words and semicolons.
enum class Destination { Text, FontTable, ColourTable, Skip };

struct CharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = DefaultHalfPoints;
  int colour = 0;
  int font = -1;  // the document's default font
  // Append starts a new run when this fails, so a field left out here would let text of different
  // looks share one format.
  bool operator==(const CharState& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline && halfPoints == o.halfPoints &&
           colour == o.colour && font == o.font;
  }
  bool operator!=(const CharState& o) const { return !(*this == o); }
};

struct ParaState {
  Qt::Alignment alignment = Qt::AlignLeft;
  int leftTwips = 0;
  int rightTwips = 0;
  int firstTwips = 0;
  int beforeTwips = 0;
  int afterTwips = 0;
};

// All that an opening brace saves and its closing brace brings back; a destination therefore ends
// with the group that set it.
struct GroupState {
  CharState chars;
  ParaState para;
  Destination destination = Destination::Text;
  int fallbackLength = 1;
};

enum class Action {
  Paragraph,
  Char,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  FontSize,
  Colour,
  Font,
  DefaultFont,
  Plain,
  ParagraphDefaults,
  FallbackLength,
  Unicode,
  Binary,
  Align,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  Red,
  Green,
  Blue,
  FontTable,
  ColourTable,
  SkipGroup,
};

struct Word {
  Action action;
  int value = 0;  // the character of Char, the alignment of Align
};

// Built on the first call. The keys only point at their characters, which works because string
// literals live as long as the program.
const std::unordered_map<std::string_view, Word>& Words() {
  static const std::unordered_map<std::string_view, Word> words = {
      {"par", {Action::Paragraph}},
      {"sect", {Action::Paragraph}},
      {"page", {Action::Paragraph}},
      // Tables come out as one line per row with tab-separated cells.
      {"row", {Action::Paragraph}},
      {"cell", {Action::Char, '\t'}},
      {"tab", {Action::Char, '\t'}},
      {"line", {Action::Char, 0x2028}},
      {"emdash", {Action::Char, 0x2014}},
      {"endash", {Action::Char, 0x2013}},
      {"emspace", {Action::Char, 0x2003}},
      {"enspace", {Action::Char, 0x2002}},
      {"bullet", {Action::Char, 0x2022}},
      {"lquote", {Action::Char, 0x2018}},
      {"rquote", {Action::Char, 0x2019}},
      {"ldblquote", {Action::Char, 0x201C}},
      {"rdblquote", {Action::Char, 0x201D}},
      {"b", {Action::Bold}},
      {"i", {Action::Italic}},
      {"ul", {Action::Underline}},
      {"uld", {Action::Underline}},
      {"uldb", {Action::Underline}},
      {"ulw", {Action::Underline}},
      {"ulnone", {Action::UnderlineNone}},
      {"fs", {Action::FontSize}},
      {"cf", {Action::Colour}},
      {"f", {Action::Font}},
      {"deff", {Action::DefaultFont}},
      {"plain", {Action::Plain}},
      {"pard", {Action::ParagraphDefaults}},
      {"uc", {Action::FallbackLength}},
      {"u", {Action::Unicode}},
      {"bin", {Action::Binary}},
      {"ql", {Action::Align, Qt::AlignLeft}},
      {"qc", {Action::Align, Qt::AlignHCenter}},
      {"qr", {Action::Align, Qt::AlignRight}},
      {"qj", {Action::Align, Qt::AlignJustify}},
      {"li", {Action::LeftIndent}},
      {"ri", {Action::RightIndent}},
      {"fi", {Action::FirstIndent}},
      {"sb", {Action::SpaceBefore}},
      {"sa", {Action::SpaceAfter}},
      {"red", {Action::Red}},
      {"green", {Action::Green}},
      {"blue", {Action::Blue}},
      {"fonttbl", {Action::FontTable}},
      {"colortbl", {Action::ColourTable}},
      // Destinations whose text is not part of the running text. Newer ones
      // are marked with \* and skipped without being named here.
      {"stylesheet", {Action::SkipGroup}},
      {"info", {Action::SkipGroup}},
      {"pict", {Action::SkipGroup}},
      {"object", {Action::SkipGroup}},
      {"shp", {Action::SkipGroup}},
      {"nonshppict", {Action::SkipGroup}},
      {"header", {Action::SkipGroup}},
      {"headerl", {Action::SkipGroup}},
      {"headerr", {Action::SkipGroup}},
      {"headerf", {Action::SkipGroup}},
      {"footer", {Action::SkipGroup}},
      {"footerl", {Action::SkipGroup}},
      {"footerr", {Action::SkipGroup}},
      {"footerf", {Action::SkipGroup}},
      {"footnote", {Action::SkipGroup}},
      {"ftnsep", {Action::SkipGroup}},
      {"ftnsepc", {Action::SkipGroup}},
      {"ftncn", {Action::SkipGroup}},
      {"aftnsep", {Action::SkipGroup}},
      {"aftnsepc", {Action::SkipGroup}},
      {"aftncn", {Action::SkipGroup}},
      {"annotation", {Action::SkipGroup}},
      {"fldinst", {Action::SkipGroup}},
      {"xe", {Action::SkipGroup}},
      {"tc", {Action::SkipGroup}},
      {"txe", {Action::SkipGroup}},
      {"rxe", {Action::SkipGroup}},
      {"filetbl", {Action::SkipGroup}},
      {"listtable", {Action::SkipGroup}},
      {"listoverridetable", {Action::SkipGroup}},
      {"revtbl", {Action::SkipGroup}},
      {"rsidtbl", {Action::SkipGroup}},
      {"pgdsctbl", {Action::SkipGroup}},
      {"pntxta", {Action::SkipGroup}},
      {"pntxtb", {Action::SkipGroup}},
      {"template", {Action::SkipGroup}},
  };
  return words;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only 0x80 to 0x9F differ from Unicode's first 256 characters: 0x93 reads high[19], the opening
// quote 0x201C; 0xE9 stays 0xE9.
char16_t Windows1252(uchar byte) {
  static const char16_t high[32] = {
      0x20AC, Replacement, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, Replacement, 0x017D, Replacement,
      Replacement, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, Replacement, 0x017E, 0x0178,
  };
  return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
}

// Control characters mean nothing in running text, and QTextDocument reserves
// the frame and object markers for itself (a frame marker in inserted text
// splits the paragraph): a file must not forge them.
bool IsShowable(char16_t unit) {
  if (unit < 0x20) return unit == '\t';
  return unit != QChar::ObjectReplacementCharacter && unit != 0xFDD0 && unit != 0xFDD1;
}

// Keeps a pointer to the bytes and a reference to the cursor, so both must outlive it.
class Parser {
 public:
  Parser(QByteArrayView rtf, QTextCursor& cursor) : data(rtf.data()), size(rtf.size()), cursor(cursor) {}

  void Run() {
    while (pos < size) {
      const char c = data[pos++];
      if (c == '{') {
        // A brace ends the fallback early; a leftover count would eat text beyond the group.
        fallbackLeft = 0;
        OpenGroup();
      } else if (c == '}') {
        fallbackLeft = 0;
        CloseGroup();
      } else if (c == '\\') {
        Control();
      } else if (c != '\r' && c != '\n' && !SkipFallback()) {
        TextByte(uchar(c));
      }
    }
    // First the waiting half, which adds to the run, then the run itself.
    DropHighSurrogate();
    Flush();
    // The last paragraph may end without a \par. The closing braces may have restored state by
    // now, so the formatting noted with its last character is used.
    cursor.setBlockFormat(BlockFormat(blockPara));
  }

 private:
  void OpenGroup() {
    // With 258 groups open, 256 are saved and overflowDepth is 2; the next two closing braces only
    // count it down to 0, and the third restores a state.
    if (saved.size() < MaxGroupDepth)
      saved.push_back(state);
    else
      ++overflowDepth;
  }

  void CloseGroup() {
    if (overflowDepth > 0) {
      --overflowDepth;
      return;
    }
    if (saved.empty()) return;  // more closing braces than opening ones
    // Takes in a last name without a semicolon, while state still says that this is the font
    // table.
    if (state.destination == Destination::FontTable) CommitFont();
    state = saved.back();
    saved.pop_back();
  }

  // The characters a \u leaves for readers that do not know it; one of them
  // is a byte, an escape or a control word.
  bool SkipFallback() {
    if (fallbackLeft == 0) return false;
    --fallbackLeft;
    return true;
  }

  void Control() {
    if (pos >= size) return;
    const char c = data[pos];
    if (IsLetter(c)) {
      ControlWord();
      return;
    }
    ++pos;
    // Read before the fallback check, so that a skipped \'e9 goes as a whole and does not leave e9
    // behind as text.
    const int hex = c == '\'' ? ReadHexByte() : -1;
    if (SkipFallback()) return;
    switch (c) {
      case '\'':
        if (hex >= 0) Emit(Windows1252(uchar(hex)));
        break;
      case '\\':
      case '{':
      case '}':
        Emit(char16_t(c));
        break;
      case '~':
        Emit(0x00A0);
        break;
      case '-':
        Emit(0x00AD);
        break;
      case '_':
        Emit(0x2011);
        break;
      case '*':
        // Holds until the closing brace restores the state; groups nested inside start as copies
        // and are skipped too.
        state.destination = Destination::Skip;
        break;
      case '\r':
      case '\n':
        // BreakParagraph writes to the document whatever the destination, hence the test. After a
        // backslash with CR LF, the CR breaks the paragraph and Run drops the LF.
        if (state.destination == Destination::Text) BreakParagraph();
        break;
      default:
        break;
    }
  }

  // -1 when no hexadecimal digit follows.
  int ReadHexByte() {
    // \'e9 gives 14, then 14 * 16 + 9 = 233; a single digit counts by itself.
    int value = -1;
    for (int i = 0; i < 2 && pos < size && HexDigit(data[pos]) >= 0; ++i)
      value = std::max(value, 0) * 16 + HexDigit(data[pos++]);
    return value;
  }

  void ControlWord() {
    const qsizetype start = pos;
    while (pos < size && IsLetter(data[pos])) ++pos;
    const std::string_view name(data + start, size_t(pos - start));
    // A hyphen is a sign only before a digit; otherwise it stays in the text.
    const bool negative = pos + 1 < size && data[pos] == '-' && IsDigit(data[pos + 1]);
    if (negative) ++pos;
    bool hasParameter = false;
    long long value = 0;
    while (pos < size && IsDigit(data[pos])) {
      hasParameter = true;
      value = std::min(value * 10 + (data[pos++] - '0'), MaxParameter);
    }
    // Only this one space belongs to the word; a second one is text.
    if (pos < size && data[pos] == ' ') ++pos;
    const int parameter = int(negative ? -value : value);

    const auto found = Words().find(name);
    if (found == Words().end()) {
      // An unknown word does nothing, but still counts as one character of the fallback.
      SkipFallback();
      return;
    }
    const Word& word = found->second;
    // The data of \bin is skipped wherever it stands; it may hold any byte.
    if (word.action == Action::Binary) pos += std::clamp<qsizetype>(parameter, 0, size - pos);
    // Comes after the \bin data, so that those bytes are passed over even when the word itself
    // belongs to a fallback.
    if (SkipFallback()) return;
    Apply(word, hasParameter, parameter);
  }

  // Handles the words that matter outside the running text; the rest go to ApplyFormatting, and
  // only when the destination is Text.
  void Apply(const Word& word, bool hasParameter, int parameter) {
    const Destination destination = state.destination;
    if (destination == Destination::Skip) return;
    switch (word.action) {
      case Action::FontTable:
        state.destination = Destination::FontTable;
        return;
      case Action::ColourTable:
        state.destination = Destination::ColourTable;
        return;
      case Action::SkipGroup:
        state.destination = Destination::Skip;
        return;
      case Action::Unicode:
        if (!hasParameter) return;
        Emit(UnicodeUnit(parameter));
        fallbackLeft = state.fallbackLength;
        return;
      case Action::FallbackLength:
        state.fallbackLength = std::clamp(hasParameter ? parameter : 1, 0, MaxFallbackLength);
        return;
      case Action::Font:
        if (destination == Destination::FontTable) {
          // \f opens the next entry here, so the name gathered so far is stored under the old
          // number first.
          CommitFont();
          fontNumber = parameter;
        } else if (destination == Destination::Text) {
          state.chars.font = parameter;
        }
        return;
      case Action::Red:
      case Action::Green:
      case Action::Blue:
        if (destination == Destination::ColourTable) SetColourPart(word.action, parameter);
        return;
      default:
        break;
    }
    if (destination != Destination::Text) return;
    ApplyFormatting(word, hasParameter, parameter);
  }

  void ApplyFormatting(const Word& word, bool hasParameter, int parameter) {
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParameter || parameter != 0;
    CharState& chars = state.chars;
    ParaState& para = state.para;
    switch (word.action) {
      case Action::Paragraph:
        BreakParagraph();
        break;
      case Action::Char:
        Emit(char16_t(word.value));
        break;
      case Action::Bold:
        chars.bold = on;
        break;
      case Action::Italic:
        chars.italic = on;
        break;
      case Action::Underline:
        chars.underline = on;
        break;
      case Action::UnderlineNone:
        chars.underline = false;
        break;
      case Action::FontSize:
        // \fs28 gives 14 points; \fs0, a negative or a missing number gives the default 12.
        chars.halfPoints = parameter > 0 ? std::min(parameter, MaxHalfPoints) : DefaultHalfPoints;
        break;
      case Action::Colour:
        chars.colour = parameter;
        break;
      case Action::DefaultFont:
        // Text without a font of its own looks this number up when its run is inserted.
        defaultFont = parameter;
        break;
      case Action::Plain:
        chars = CharState();
        break;
      case Action::ParagraphDefaults:
        para = ParaState();
        break;
      case Action::Align:
        para.alignment = Qt::Alignment(word.value);
        break;
      case Action::LeftIndent:
        para.leftTwips = std::clamp(parameter, 0, MaxTwips);
        break;
      case Action::RightIndent:
        para.rightTwips = std::clamp(parameter, 0, MaxTwips);
        break;
      case Action::FirstIndent:
        para.firstTwips = std::clamp(parameter, -MaxTwips, MaxTwips);
        break;
      case Action::SpaceBefore:
        para.beforeTwips = std::clamp(parameter, 0, MaxTwips);
        break;
      case Action::SpaceAfter:
        para.afterTwips = std::clamp(parameter, 0, MaxTwips);
        break;
      default:
        break;
    }
  }

  // \u takes a signed 16-bit value; writers give the upper half as negatives.
  static char16_t UnicodeUnit(int parameter) {
    // -3913 + 65536 = 61623, which is 0xF0B7; 70000 is no 16-bit unit and becomes the replacement
    // character.
    const int unit = parameter < 0 ? parameter + 0x10000 : parameter;
    return unit >= 0 && unit <= 0xFFFF ? char16_t(unit) : Replacement;
  }

  void SetColourPart(Action part, int parameter) {
    const int value = std::clamp(parameter, 0, 255);
    if (part == Action::Red) red = value;
    if (part == Action::Green) green = value;
    if (part == Action::Blue) blue = value;
    // Tells an explicit black, with all three parts 0, from an entry without parts.
    colourGiven = true;
  }

  // Runs at a plain semicolon in the colour table, also for an empty entry, since \cf counts
  // entries from 0: in ;\red255; entry 0 is automatic and entry 1 is red.
  void CommitColour() {
    // An entry without components is the automatic colour, usually entry 0.
    colours.append(colourGiven ? QColor(red, green, blue) : QColor());
    red = green = blue = 0;
    colourGiven = false;
  }

  void CommitFont() {
    const QString family = fontName.trimmed();
    // Nothing is stored without a name, so the closing brace after a semicolon cannot overwrite
    // the entry just made.
    if (!family.isEmpty()) fonts.insert(fontNumber, family);
    fontName.clear();
  }

  // Only a plain semicolon ends a table entry; one written as \'3b goes straight to Emit and stays
  // in the font name.
  void TextByte(uchar byte) {
    if (byte == ';' && state.destination == Destination::FontTable) {
      CommitFont();
      return;
    }
    if (byte == ';' && state.destination == Destination::ColourTable) {
      CommitColour();
      return;
    }
    // Stray 8-bit bytes in place of escapes are read in the same code page.
    Emit(Windows1252(byte));
  }

  // Pairs surrogates from consecutive \u words; a half left alone is shown
  // as the replacement character rather than as broken text.
  void Emit(char16_t unit) {
    if (QChar::isLowSurrogate(unit)) {
      if (highSurrogate == 0) {
        Append(Replacement);
        return;
      }
      Append(highSurrogate);
      highSurrogate = 0;
      Append(unit);
      return;
    }
    // Any other character means that the low half is not coming; its replacement goes in first, to
    // keep the order.
    DropHighSurrogate();
    if (QChar::isHighSurrogate(unit))
      highSurrogate = unit;
    else if (IsShowable(unit))
      Append(unit);
  }

  void DropHighSurrogate() {
    if (highSurrogate == 0) return;
    highSurrogate = 0;
    Append(Replacement);
  }

  void Append(char16_t unit) {
    if (state.destination == Destination::FontTable) {
      fontName += QChar(unit);
      return;
    }
    if (state.destination != Destination::Text) return;
    if (!run.isEmpty() && runChars != state.chars) Flush();
    runChars = state.chars;
    run += QChar(unit);
    // Noted with every character, because the state may be gone when the last paragraph ends.
    blockPara = state.para;
  }

  void Flush() {
    if (run.isEmpty()) return;
    cursor.insertText(run, CharFormat(runChars));
    run.clear();
  }

  // The paragraph takes the paragraph formatting in force where it ends.
  void BreakParagraph() {
    // The pending text belongs to the paragraph that ends, so it goes in before the next block is
    // opened.
    DropHighSurrogate();
    Flush();
    blockPara = state.para;
    cursor.setBlockFormat(BlockFormat(state.para));
    // The new block starts with the format of the old one, until its own end sets it anew.
    cursor.insertBlock(cursor.blockFormat(), CharFormat(state.chars));
  }

  QTextCharFormat CharFormat(const CharState& chars) {
    QTextCharFormat format;
    format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chars.italic);
    format.setFontUnderline(chars.underline);
    format.setFontPointSize(chars.halfPoints / 2.0);
    const QString family = ShownFamily(chars.font < 0 ? defaultFont : chars.font);
    if (!family.isEmpty()) format.setFontFamilies({family});
    // A number beyond the table and the automatic colour leave the foreground unset, so the
    // document's default shows.
    if (chars.colour >= 0 && chars.colour < colours.size() && colours[chars.colour].isValid())
      format.setForeground(colours[chars.colour]);
    return format;
  }

  // Counts families as text uses them, not as the font table lists them. Past the limit a new
  // family comes back empty and its text takes the default font, while those already counted still
  // work.
  QString ShownFamily(int font) {
    const QString family = fonts.value(font);
    if (family.isEmpty() || shownFamilies.contains(family)) return family;
    if (shownFamilies.size() >= MaxFamiliesShown) return QString();
    shownFamilies.insert(family);
    return family;
  }

  // 720 twips, half an inch, come out as 48 pixels.
  static QTextBlockFormat BlockFormat(const ParaState& para) {
    QTextBlockFormat format;
    format.setAlignment(para.alignment);
    format.setLeftMargin(para.leftTwips / TwipsPerPixel);
    format.setRightMargin(para.rightTwips / TwipsPerPixel);
    format.setTextIndent(para.firstTwips / TwipsPerPixel);
    format.setTopMargin(para.beforeTwips / TwipsPerPixel);
    format.setBottomMargin(para.afterTwips / TwipsPerPixel);
    return format;
  }

  // Not taken as null-terminated: a read of data[pos] needs pos < size first.
  const char* const data;
  const qsizetype size;
  qsizetype pos = 0;
  QTextCursor& cursor;

  GroupState state;
  std::vector<GroupState> saved;
  int overflowDepth = 0;
  int fallbackLeft = 0;
  char16_t highSurrogate = 0;

  int defaultFont = 0;
  QHash<int, QString> fonts;
  int fontNumber = 0;
  QString fontName;
  QSet<QString> shownFamilies;

  // The position is the number that \cf gives.
  QList<QColor> colours;
  int red = 0;
  int green = 0;
  int blue = 0;
  bool colourGiven = false;

  QString run;
  CharState runChars;
  ParaState blockPara;
};

// The file from its opening brace on, or nothing when it is not RTF.
QByteArrayView RtfPart(const QByteArray& bytes) {
  qsizetype start = 0;
  while (start < bytes.size() && QChar::isSpace(uchar(bytes[start]))) ++start;
  const QByteArrayView rest = QByteArrayView(bytes).sliced(start);
  return rest.startsWith("{\\rtf") ? rest : QByteArrayView();
}

// Reads UTF-8, unlike the Parser. Line feeds stay and split paragraphs; dropping the CR leaves one
// break for CR LF.
void InsertPlainText(const QByteArray& bytes, QTextCursor& cursor) {
  QString text = QString::fromUtf8(bytes);
  text.removeIf([](QChar c) { return c != '\n' && !IsShowable(c.unicode()); });
  cursor.insertText(text);
}

}  // namespace

void ReadRtf(const QByteArray& rtf, QTextDocument& document) {
  // Loading leaves nothing to undo; the caller's setting comes back at the end.
  const bool undoRedo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  document.clear();
  QTextCursor cursor(&document);
  // One edit block, so the document handles the many insertions as a single change.
  cursor.beginEditBlock();
  if (const QByteArrayView part = RtfPart(rtf); !part.isEmpty())
    Parser(part, cursor).Run();
  else
    InsertPlainText(rtf, cursor);
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undoRedo);
}
