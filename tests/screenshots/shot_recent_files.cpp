/*
 * Notes three paths as recent files, pops up the first menu of the menu bar just below it, saves
 * that menu and hides it.
 */
#include <QMenu>
#include <QMenuBar>

#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

// The File menu with the files last loaded and saved.
QUORVEN_SHOT("recent-files") {
  for (const char* name : {"/home/user/chips/backup-2716.bin", "/home/user/projects/clock/clock-v2.s19",
                           "/home/user/projects/clock/clock-v2.hex"})
    run.Main().NoteRecentFile(name);
  QMenu* file = run.Main().menuBar()->actions().value(0) ? run.Main().menuBar()->actions()[0]->menu() : nullptr;
  if (!file) return run.Save(nullptr);
  // popup returns at once, unlike exec, so the shot can follow.
  file->popup(run.Main().mapToGlobal(QPoint(8, run.Main().menuBar()->height())));
  ShotRun::Settle();
  run.Save(file);
  file->hide();
}
