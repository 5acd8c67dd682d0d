/*
 * Sorts a command's words in one pass into flags, option values and positional words, and stops
 * with a message at the first one it cannot place.
 */
#include "cli/CommandArguments.h"

std::optional<CommandArguments> ParseCommandArguments(const QStringList& arguments, const QStringList& flags,
                                                      const QStringList& valued, QString* error, bool passUnknown) {
  CommandArguments parsed;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (!a.startsWith("--")) {
      parsed.positional << a;
      continue;
    }
    const qsizetype equals = a.indexOf('=');
    // For "--since=X" equals is 7, so five characters from position 2 give "since"; without an
    // equals sign, -1 takes the rest.
    const QString name = a.mid(2, equals < 0 ? -1 : equals - 2);
    if (flags.contains(name) && equals < 0) {
      parsed.flags.insert(name);
    } else if (valued.contains(name)) {
      QString value;
      if (equals >= 0) {
        value = a.mid(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      // Both "--since=" and a "--since" with no word after it end here.
      if (value.isEmpty()) {
        *error = QString("--%1 needs a value").arg(name);
        return std::nullopt;
      }
      parsed.values[name] << value;
    } else if (passUnknown) {
      parsed.positional << a;
    } else {
      *error = QString("unknown option '%1'").arg(a);
      return std::nullopt;
    }
  }
  return parsed;
}
