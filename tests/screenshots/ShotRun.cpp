/*
 * Saves pictures of windows and collects the results as lists of saved files and failures, so a
 * failed save is recorded without ending the run. Save() does the writing; SaveModal() calls it
 * from a handler given to the answerer. Shots enter one shared list through RegisterShot(), and
 * RegisteredShots() returns a sorted copy.
 */
#include "tests/screenshots/ShotRun.h"

#include <QDialog>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>

ShotRun::ShotRun(const QDir& out) : out(out) {}

void ShotRun::Settle(int ms) { QTest::qWait(ms); }

void ShotRun::Save(QWidget* window, const QString& name) {
  const QString file = out.filePath((name.isEmpty() ? shot : name) + ".png");
  if (!window) {
    failures << file + ": no window to take";
    return;
  }
  if (window->grab().save(file))
    saved << file;
  else
    failures << file + ": cannot be written";
}

void ShotRun::SaveModal(const std::function<void()>& open, const std::function<void(QWidget*)>& prepare) {
  bool seen = false;
  // Set before open(), which may not return until the modal window is closed.
  answerer.WhenModal([&](QWidget* modal) {
    seen = true;
    Settle();
    if (prepare) {
      prepare(modal);
      Settle();
    }
    Save(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  });
  open();
  if (!seen) failures << shot + ": no modal window came up";
}

QStringList ShotRun::TakeMessages() {
  QStringList lines;
  for (const ModalAnswerer::Message& m : answerer.TakeMessages()) lines << QString("[%1] %2").arg(m.title, m.text);
  return lines;
}

// A local static, built on first use, so static initializers in other files can register shots in
// any order.
static QList<RegisteredShot>& Shots() {
  static QList<RegisteredShot> shots;
  return shots;
}

bool RegisterShot(const char* name, ShotFunction take) {
  Shots().append({name, take});
  return true;
}

QList<RegisteredShot> RegisteredShots() {
  QList<RegisteredShot> shots = Shots();
  std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return shots;
}
