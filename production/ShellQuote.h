#pragma once
#include <QString>
#include <QStringList>

// The words as a POSIX shell would need them typed to get them back:
// a word with anything but letters, digits and _ - . / : = @ % + , between
// single quotes.
QString ShellQuoted(const QStringList& words);
