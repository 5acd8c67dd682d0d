#pragma once
#include <QString>
#include <QStringList>

#include "app/Problem.h"

struct Job;

// The single run's words that a job's settings stand for: auto, its image
// and every option that fixes what goes into the chip. A job's run is that
// single run, so it sends the frames those options send.
QStringList JobRunWords(const Job& job, const QString& jobPath);

// The long names of the options among words ("port" for -p or --port=X),
// in their order, and the words that are none (operands).
struct OptionWords {
  QStringList names;
  // Beside names: each one's value, empty for a switch.
  QStringList values;
  QStringList operands;
  // The value the option named last had; empty when it was not given.
  QString Value(const QString& name) const { return values.value(names.lastIndexOf(name)); }
};
OptionWords ReadOptionWords(const QStringList& words);

// What may be given beside a job at run time: where and by whom it runs and
// what is reported, never what goes into the chip. Nothing when the words
// hold only those. runner names the command in the refusal ("job run").
MaybeProblem JobRunWordsFault(const QStringList& words, const QString& runner);
