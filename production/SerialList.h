#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/Problem.h"

struct SerialField;
enum class SerialState;

// A list of serial numbers decided beforehand (one per line, as CSV
// "serial[,status]", an optional header line "serial,status" first), handed
// out in its order. Each line's status tells what became of its number:
// none (free), "reserved" (a chip is being programmed with it, or its run
// died then: never handed out again), "used" (its chip passed) or "failed"
// (its chip failed and the number goes to no other chip: --serial-failed
// skip, or a frame carried a byte of it). A failed chip's number that never
// left the computer is free again, and the next chip takes it.
class SerialList {
public:
  // The first free number, now reserved; the reason when every line has a status.
  Result<uint64_t> Take(const SerialField& field);
  void Settle(const SerialField& field, uint64_t number, SerialState state);
  // The numbers no chip has had yet.
  QList<uint64_t> Free() const;

  // The lines as they were read, each with its status now.
  QByteArray Text() const;
  // A list whose lines repeat a number, or hold anything but a number and a
  // known status, is refused: a number taken from it might be in a chip already.
  static Result<SerialList> Parse(const QByteArray& text);

private:
  struct Line {
    // The number as the line writes it; empty for a blank line or the header.
    QString written;
    uint64_t number = 0;
    QString status;
    // The header or a blank line, kept as it stands.
    QString kept;
  };
  Line* LineOf(uint64_t number);

  QList<Line> lines;
  QByteArray lineEnd = "\n";
};
