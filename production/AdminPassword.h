#pragma once
#include <QByteArray>
#include <QString>

#include "app/Problem.h"

// The administrator's password that leaves the window's operator mode. It
// is kept as one line, "pbkdf2-sha256:ITERATIONS:SALT:KEY" (salt and key in
// hexadecimal), in a file the administrator writes and the operator cannot:
// the password itself is never stored.

// $QUORVEN_ADMIN_PASSWORD_FILE when set, else /etc/quorven/admin-password.
QString AdminPasswordPath();
// The line for password, under a fresh random salt.
QByteArray AdminPasswordLine(const QString& password);
// Whether password is the one the file's line was made from; a problem
// when there is no such file or its line is not one of ours.
Result<bool> AdminPasswordMatches(const QString& path, const QString& password);
