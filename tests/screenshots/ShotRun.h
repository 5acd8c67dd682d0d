#pragma once
#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

#include "tests/support/ModalAnswerer.h"

class QWidget;
class mdiMain;

// What a shot works with: the running program's main window, and the saving
// of pictures into the output folder. Message boxes that come up meanwhile
// are answered with their default button and listed on the output.
class ShotRun {
public:
  explicit ShotRun(const QDir& out);

  mdiMain& Main() { return *main; }
  void SetMain(mdiMain* window) { main = window; }
  void BeginShot(const QString& name) { shot = name; }

  // Saves window as it is now, as <name>.png (the shot's own name by default).
  void Save(QWidget* window, const QString& name = {});
  // Runs open(), which raises a modal window; once it is on screen, prepare
  // may set it up, then it is saved under the shot's name and closed.
  void SaveModal(const std::function<void()>& open, const std::function<void(QWidget*)>& prepare = {});
  // The next modal window that is not a message box goes to answer, which
  // closes it as a user would.
  void Answer(std::function<void(QWidget*)> answer) { answerer.WhenModal(std::move(answer)); }
  // Lets pending layout and painting happen.
  static void Settle(int ms = 300);

  QStringList Saved() const { return saved; }
  QStringList Failures() const { return failures; }
  // The message boxes answered so far, one line each; forgets them.
  QStringList TakeMessages();
  // Modal windows nobody asked for, and handlers never used.
  QString Leftovers() { return answerer.Leftovers(); }

private:
  QDir out;
  mdiMain* main = nullptr;
  QString shot;
  ModalAnswerer answerer;
  QStringList saved;
  QStringList failures;
};

using ShotFunction = void (*)(ShotRun&);
// Adds a shot to the run; shots run in the order of their names.
bool RegisterShot(const char* name, ShotFunction take);
struct RegisteredShot {
  QString name;
  ShotFunction take;
};
QList<RegisteredShot> RegisteredShots();

// One shot per file:  QUORVEN_SHOT("about") { run.SaveModal([&] { run.Main().HelpAbout_Click(); }); }
#define QUORVEN_SHOT(name)                                                       \
  static void TakeShot(ShotRun& run);                                            \
  [[maybe_unused]] static const bool shotRegistered = RegisterShot(name, &TakeShot); \
  static void TakeShot(ShotRun& run)
