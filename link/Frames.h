#pragma once
#include <QByteArray>
#include <cstdint>
#include <initializer_list>

namespace modFunc {

// A command frame: the payload length (letter included) as four big-endian
// bytes, the letter, the parameter bytes.
QByteArray Frame(char letter, const QByteArray& parameters);
QByteArray Frame(char letter, std::initializer_list<uint8_t> parameters);

QByteArray IdentifyFrame();
// The two frames that close every device session.
QByteArray ClosingVFrame();
QByteArray ClosingSFrame();

}  // namespace modFunc
