/*
 * Quotes each word on its own, then joins them with single spaces.
 */
#include "production/ShellQuote.h"

#include <algorithm>

static QString Quoted(const QString& word) {
  const auto plain = [](QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || QString("_-./:=@%+,").contains(c));
  };
  // An empty word is quoted too, as '', or it would vanish from the line.
  if (!word.isEmpty() && std::all_of(word.begin(), word.end(), plain)) return word;
  // Closes the quotes around each apostrophe: it's becomes 'it'\''s'.
  return "'" + QString(word).replace("'", R"('\'')") + "'";
}

QString ShellQuoted(const QStringList& words) {
  QStringList quoted;
  for (const QString& word : words) quoted << Quoted(word);
  return quoted.join(' ');
}
