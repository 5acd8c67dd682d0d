#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "files/FileLoad.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

namespace {

// Marks the File Type question as it shows, so that the shot's answerer
// leaves it alone, and hands it to take once it is drawn.
class QuestionTaker : public QObject {
 public:
  explicit QuestionTaker(std::function<void(QMessageBox*)> take) : take(std::move(take)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box && box->windowTitle() == "File Type" &&
        !box->property("answeredByTest").toBool()) {
      box->setProperty("answeredByTest", true);
      QTimer::singleShot(300, box, [this, box] { take(box); });
    }
    return false;
  }

 private:
  std::function<void(QMessageBox*)> take;
};

}  // namespace

// The question when a file's content is not the type chosen: S-records in a
// file named and loaded as Intel HEX. Taken before it is answered (with Cancel).
QUORVEN_SHOT("file-type") {
  QTemporaryDir scratch;
  const QString path = scratch.filePath("clock-v2.hex");
  if (modFunc::SaveBufferToFile(path, modFunc::FileFormat::SRecord, 0x100)) return run.Save(nullptr);
  run.Answer([](QWidget* modal) {
    if (auto* options = qobject_cast<frmFileLoad*>(modal)) {
      options->Option1->click();
      options->cmdOk->click();
    } else {
      modal->close();
    }
  });
  // Kept from the answerer, which would close it at once, until it is taken.
  bool taken = false;
  QuestionTaker taker([&](QMessageBox* box) {
    taken = true;
    run.Save(box);
    box->button(QMessageBox::Cancel)->click();
  });
  qApp->installEventFilter(&taker);
  run.Main().LoadChosenFile(path);
  qApp->removeEventFilter(&taker);
  if (!taken) run.Save(nullptr);
}
