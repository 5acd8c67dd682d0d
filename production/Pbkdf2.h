#pragma once
#include <QByteArray>

// PBKDF2 with HMAC-SHA-256 (RFC 8018), from Qt Core's HMAC, so that a
// password's hash needs no module beyond the ones the layers link.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes);
