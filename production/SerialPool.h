#pragma once
#include <QString>
#include <cstdint>

#include "app/Problem.h"
#include "production/SerialNumber.h"

class History;

// A range of serial numbers that every station of a line draws from, kept in
// the line database as the serial file keeps one: the next number, and the
// numbers reserved and returned (a SerialBook, under the same rules). Each
// change is one transaction on the pool's row, locked for its length, so
// that no two chips on any of the computers get one number.
class SerialPool {
public:
  // The pool name of the line database history has open.
  SerialPool(const History& history, QString name, SerialField field);

  // Creates the pool with the field's start, step, end and encoding, or
  // refuses when it was created with others.
  MaybeProblem Prepare();
  // The number for the chip about to be programmed, reserved and committed before it is used.
  Result<uint64_t> Take();
  // What the chip's number became, as the serial file would keep it.
  MaybeProblem Settle(uint64_t number, SerialState state);

private:
  // Applies change to the pool's book in one transaction; the reason it did not.
  template <typename Change>
  MaybeProblem Update(const Change& change);
  Problem Fault(const QString& reason) const;

  QString connection;
  QString where;
  QString name;
  SerialField field;
};
