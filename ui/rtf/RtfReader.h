#pragma once
#include <QByteArray>

class QTextDocument;

// Replaces the contents of document with the text of an RTF file, as far as a
// plain manual needs it: paragraphs and line breaks, tabs, bold, italic,
// underline, font sizes and families, text colours, paragraph alignment and
// indents, and the usual special characters. Hexadecimal escapes are read as
// Windows-1252 whatever code page the file names. Table rows come out as lines
// of tab-separated cells. Pictures, objects, headers, footers and every other
// destination it does not render are left out, and unknown control words are
// ignored.
//
// Any input is safe: a damaged or truncated file shows the text that could be
// read, and the time taken grows linearly with the input. A file that does not
// start with "{\rtf" is shown as plain UTF-8 text.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
