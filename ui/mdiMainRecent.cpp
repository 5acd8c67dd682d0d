// The ways into File > Load besides the file dialog: the recent files in the
// File menu and a file dropped on the window.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/StartArguments.h"
#include "app/TextItems.h"
#include "link/Busy.h"
#include "ui/MsgBox.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// Long paths keep their start and their file name.
constexpr int RecentCaptionChars = 70;

QString RecentCaption(int index, const QString& path, const QFontMetrics& metrics) {
  const QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle,
                                           RecentCaptionChars * metrics.averageCharWidth());
  // A "&" in the path is text, not an access key.
  return QString("&%1 ").arg(index + 1) + QString(shown).replace('&', "&&");
}

// The one local file a drop carries; empty for anything else.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

void mdiMain::ShowRecentFiles() {
  // Taken out now, deleted later: the entry that was just chosen may still
  // be delivering its click.
  for (QAction* action : std::as_const(recentActions)) {
    fileMenu->removeAction(action);
    action->deleteLater();
  }
  recentActions.clear();
  const QStringList& files = recent.Files();
  // With no recent file the menu is just Load, Save, the separator and Exit.
  if (files.isEmpty()) return;
  // The whole path of a shortened entry; the other items have no tip to show.
  fileMenu->setToolTipsVisible(true);
  recentActions << fileMenu->insertSeparator(FileS1);
  for (int i = 0; i < files.size(); ++i) {
    auto* action = new QAction(RecentCaption(i, files[i], fileMenu->fontMetrics()), fileMenu);
    action->setToolTip(QDir::toNativeSeparators(files[i]));
    connect(action, &QAction::triggered, this, [this, i] {
      if (!RefusedWhileBusy()) FileRecent_Click(i);
    });
    fileMenu->insertAction(FileS1, action);
    recentActions << action;
  }
}

void mdiMain::FileRecent_Click(int index) {
  if (index < 0 || index >= recent.Files().size()) return;
  const QString fileName = recent.Files().at(index);
  if (!QFileInfo(fileName).isFile()) {
    recent.Remove(fileName);
    KeepRecentFiles();
    MsgBox(this, fileName + ":\nThe file is no longer there. It has been taken off the list of recent files.",
           "File Load Error", QMessageBox::Critical);
    return;
  }
  LoadChosenFile(fileName);
}

void mdiMain::NoteRecentFile(const QString& fileName) {
  recent.Add(fileName);
  KeepRecentFiles();
}

void mdiMain::NoteDialogFolder(const QString& fileName) {
  recent.SetFolderOf(fileName);
  KeepRecentFiles();
}

void mdiMain::NoteSkipBlankBlocks(bool skip) {
  if (recent.SkipBlankBlocks() == skip) return;
  recent.SetSkipBlankBlocks(skip);
  KeepRecentFiles();
}

void mdiMain::KeepRecentFiles() {
  ShowRecentFiles();
  // A program folder that cannot be written costs only the list of the
  // next run; this one keeps it, and the load or save it follows worked.
  [[maybe_unused]] const auto unsaved = SaveRecentFiles(recent);
}

bool mdiMain::TakesCommands() const { return !LinkBusy() && !QApplication::activeModalWidget(); }

void mdiMain::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesCommands() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void mdiMain::dropEvent(QDropEvent* event) {
  const QString fileName = DroppedFile(event->mimeData());
  if (!TakesCommands() || fileName.isEmpty()) return;
  event->acceptProposedAction();
  // The options dialog runs an event loop of its own; the drop is over first,
  // so that the program it came from is not kept waiting for it.
  QTimer::singleShot(0, this, [this, fileName] {
    if (TakesCommands()) OpenDataOrJobFile(fileName);
  });
}

void mdiMain::OpenDataOrJobFile(const QString& fileName) {
  if (IsJobFileName(fileName))
    OpenJobFile(fileName);
  else
    LoadChosenFile(fileName);
}

void mdiMain::OpenStartFile(const QString& fileName) {
  // Once the program waits for the user, as after a drop; a relative name
  // means the folder the program was started in.
  QTimer::singleShot(0, this, [this, fileName = QFileInfo(fileName).absoluteFilePath()] {
    if (TakesCommands()) OpenDataOrJobFile(fileName);
  });
}
