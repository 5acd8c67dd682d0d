#pragma once
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The arguments of the commands that run no operation (ports, history,
// station): flags, options with a value ("--since DATE" or "--since=DATE";
// an option given again adds a value) and the words left.
struct CommandArguments {
  QSet<QString> flags;
  QMap<QString, QStringList> values;
  QStringList positional;

  bool Has(const QString& name) const { return flags.contains(name) || values.contains(name); }
  QString Value(const QString& name) const { return values.value(name).value(0); }
  QStringList Values(const QString& name) const { return values.value(name); }
};

// Nothing, with the reason, for an unknown option or a missing value. With
// passUnknown, what is not named stays in positional, in its order.
std::optional<CommandArguments> ParseCommandArguments(const QStringList& arguments, const QStringList& flags,
                                                      const QStringList& valued, QString* error,
                                                      bool passUnknown = false);
