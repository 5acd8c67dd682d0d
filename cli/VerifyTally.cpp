/*
 * Counts the differing bytes by the kind of wrong bit and keeps the first of them, then gives the
 * result as a sentence or as JSON. Add expects a byte that does differ, since it counts without
 * comparing.
 */
#include "cli/VerifyTally.h"

#include <QJsonArray>
#include <QStringList>

#include "buffer/HexText.h"

using namespace modFunc;

void VerifyTally::Add(int32_t address, uint8_t expected, uint8_t found) {
  // Expected 0F and found F0 raise both counters below but differing by one, so the two may sum to
  // more than differing.
  ++differing;
  // A byte may have both kinds of wrong bit; it counts in each.
  if (found & ~expected) ++setThatShouldBeClear;
  if (expected & ~found) ++clearThatShouldBeSet;
  // Past ListedBytes entries the counters still rise, but the list stays as it is.
  if (first.size() < size_t(ListedBytes)) first.push_back({address, expected, found});
}

QString VerifyTally::Text() const {
  QStringList listed;
  for (const Difference& d : first)
    listed << QString("%1 expected %2, found %3").arg(Hex4(d.address), Hex2(d.expected), Hex2(d.found));
  return QString("%1 byte%2 differ%3 (%4 with bits set that should be clear, %5 with bits clear that should be set)%6")
      .arg(differing)
      .arg(differing == 1 ? "" : "s")
      .arg(differing == 1 ? "s" : "")
      .arg(setThatShouldBeClear)
      .arg(clearThatShouldBeSet)
      .arg(listed.isEmpty() ? QString() : QString("; first: ") + listed.join("; "));
}

QJsonObject VerifyTally::Json() const {
  QJsonArray list;
  for (const Difference& d : first)
    list.append(QJsonObject{{"address", Hex4(d.address)}, {"expected", Hex2(d.expected)}, {"found", Hex2(d.found)}});
  return QJsonObject{{"differing", double(differing)},
                     {"set_that_should_be_clear", double(setThatShouldBeClear)},
                     {"clear_that_should_be_set", double(clearThatShouldBeSet)},
                     {"first", list}};
}
