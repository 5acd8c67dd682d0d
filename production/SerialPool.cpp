/*
 * Keeps a serial book as text in one row of a PostgreSQL table, so that stations sharing the
 * database draw from one range. Prepare has to succeed first: it creates the table and the row, or
 * checks the row's definition against the field. Take and Settle both go through Update, which
 * locks the row, parses the book, changes a copy and writes it back before the commit. Each
 * failure on the way rolls the transaction back, so the row keeps the book it had.
 */
#include "production/SerialPool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "production/History.h"
#include "production/HistorySql.h"

namespace {

// Text holds the whole unsigned 64-bit range, and "none" for a missing end can never equal the
// digits of a real one.
QString NumberText(const std::optional<uint64_t>& n) { return n ? QString::number(qulonglong(*n)) : QString("none"); }

// The pool's definition as it is kept and as a refusal names it.
struct Definition {
  QString start, step, end, encoding;

  static Definition Of(const SerialField& f) {
    return {NumberText(f.start), NumberText(f.step), NumberText(f.end), SerialEncodingName(f.encoding)};
  }
  bool operator==(const Definition& o) const {
    return start == o.start && step == o.step && end == o.end && encoding == o.encoding;
  }
  QString Text() const {
    return QString("start %1, step %2, end %3 and encoding %4").arg(start, step, end, encoding);
  }
};

}  // namespace

SerialPool::SerialPool(const History& history, QString name, SerialField field)
    : connection(history.Connection()), where(history.Where()), name(std::move(name)), field(field) {}

Problem SerialPool::Fault(const QString& reason) const {
  return Problem(QString("the serial pool %1 in the line database at %2: %3").arg(name, where, reason));
}

MaybeProblem SerialPool::Prepare() {
  // With false a closed connection is not reopened here; the first statement fails instead and its
  // error is reported.
  QSqlQuery q(QSqlDatabase::database(connection, false));
  const auto fail = [&] {
    // The error text is read before the rollback, which is handed the same query object and could
    // replace it.
    const Problem problem = Fault(q.lastError().text());
    RollBack(q);
    return problem;
  };
  // Rare, and never at the same moment as another station's with a different table: one lock for all pools.
  for (const char* statement :
       {"BEGIN", "SELECT pg_advisory_xact_lock(5174012)",
        "CREATE TABLE IF NOT EXISTS serial_pools (name TEXT PRIMARY KEY, start TEXT NOT NULL, step TEXT NOT NULL,"
        " last TEXT NOT NULL, encoding TEXT NOT NULL, book TEXT NOT NULL)"})
    if (!q.exec(statement)) return fail();
  const Definition wanted = Definition::Of(field);
  q.prepare("SELECT start, step, last, encoding FROM serial_pools WHERE name = ?");
  q.addBindValue(name);
  if (!q.exec()) return fail();
  // A row that is there already is only compared. Nothing was changed, so the rollback merely ends
  // the transaction and frees the lock for the next station.
  if (q.next()) {
    const Definition kept{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    q.finish();
    RollBack(q);
    if (kept == wanted) return std::nullopt;
    return Fault(QString("it was created with %1, and this run asks for %2; a pool keeps the range it was created"
                         " with, so give the same --serial, --serial-end and encoding, or another pool's name")
                     .arg(kept.Text(), wanted.Text()));
  }
  // Nothing is reserved or returned yet, so with a start of 100 the first Take hands out 100.
  SerialBook fresh;
  fresh.next = field.start;
  q.prepare("INSERT INTO serial_pools (name, start, step, last, encoding, book) VALUES (?,?,?,?,?,?)");
  for (const QVariant& v : {QVariant(name), QVariant(wanted.start), QVariant(wanted.step), QVariant(wanted.end),
                            QVariant(wanted.encoding), QVariant(QString::fromLatin1(fresh.Text()))})
    q.addBindValue(v);
  if (!q.exec() || !q.exec("COMMIT")) return fail();
  return std::nullopt;
}

template <typename Change>
MaybeProblem SerialPool::Update(const Change& change) {
  QSqlQuery q(QSqlDatabase::database(connection, false));
  const auto fail = [&](const Problem& problem) {
    RollBack(q);
    return problem;
  };
  if (!q.exec("BEGIN")) return fail(Fault(q.lastError().text()));
  // Held to the commit: every other station waits here for the book as this one leaves it.
  q.prepare("SELECT book FROM serial_pools WHERE name = ? FOR UPDATE");
  q.addBindValue(name);
  if (!q.exec()) return fail(Fault(q.lastError().text()));
  if (!q.next()) return fail(Fault("it is not there"));
  const Result<SerialBook> read = SerialBook::Parse(q.value(0).toString().toLatin1());
  // The result has to be let go before the same query object is prepared for the update.
  q.finish();
  if (!read) return fail(Fault(read.Fault().text));
  SerialBook book = *read;
  // The change works on a copy, so a refusal, such as a range that has run out, leaves the stored
  // book as it was.
  if (const MaybeProblem refused = change(book)) return fail(Fault(refused->text));
  q.prepare("UPDATE serial_pools SET book = ? WHERE name = ?");
  q.addBindValue(QString::fromLatin1(book.Text()));
  q.addBindValue(name);
  if (!q.exec() || !q.exec("COMMIT")) return fail(Fault(q.lastError().text()));
  return std::nullopt;
}

Result<uint64_t> SerialPool::Take() {
  uint64_t number = 0;
  // The number leaves this method only once Update has committed it as reserved; if the commit
  // fails, the caller gets the problem and no number.
  if (auto problem = Update([&](SerialBook& book) -> MaybeProblem {
        const Result<uint64_t> taken = book.Take(field);
        if (!taken) return taken.Fault();
        number = *taken;
        return std::nullopt;
      }))
    return *problem;
  return number;
}

// The change itself never refuses, so a problem here comes from the database or from a book that
// does not parse.
MaybeProblem SerialPool::Settle(uint64_t number, SerialState state) {
  return Update([&](SerialBook& book) -> MaybeProblem {
    book.Settle(field, number, state);
    return std::nullopt;
  });
}
