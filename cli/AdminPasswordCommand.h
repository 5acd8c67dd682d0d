#pragma once
#include <QStringList>

// quorven-cli admin-password [FILE]: the administrator's password, read as
// one line from standard input, written as its salted hash to FILE (by
// default where the window's operator mode looks for it).
int RunAdminPasswordCommand(const QStringList& arguments);
