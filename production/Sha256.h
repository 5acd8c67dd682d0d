#pragma once
#include <QByteArray>
#include <QString>

// The SHA-256 of bytes in lower-case hexadecimal, as sha256sum prints it:
// how records, events and jobs name an image.
QString Sha256Text(const QByteArray& bytes);
