/*
 * Shows one station unit's chip from start to verdict. Clear empties the tile for a new chip,
 * Refresh copies the running step and percent from the unit, and Ended works out the verdict,
 * which ShowVerdict turns into word, detail, colour and button. The tile keeps only a reference to
 * the unit, which must outlive it, and reads it afresh on each update.
 */
#include "ui/StationTile.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "production/ChipRecord.h"
#include "production/ExitCodes.h"
#include "production/StationUnit.h"

namespace {

QFont Scaled(QFont font, double factor, bool bold) {
  font.setPointSizeF(font.pointSizeF() * factor);
  font.setBold(bold);
  return font;
}

}  // namespace

StationTile::StationTile(const StationUnit& unit, QWidget* parent)
    : QFrame(parent),
      unit(unit),
      name(new QLabel(unit.Name(), this)),
      serial(new QLabel(this)),
      word(new QLabel(this)),
      detail(new QLabel(this)),
      progress(new QProgressBar(this)),
      startButton(new QPushButton("Start", this)),
      acknowledgeButton(new QPushButton("Acknowledge", this)) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setMinimumSize(220, 180);
  name->setFont(Scaled(name->font(), 1.3, true));
  name->setToolTip(unit.Port());
  word->setFont(Scaled(word->font(), 3.0, true));
  word->setAlignment(Qt::AlignCenter);
  detail->setAlignment(Qt::AlignCenter);
  detail->setWordWrap(true);
  progress->setRange(0, 100);
  progress->setValue(0);
  // The window's keys start and stop; a tile's buttons are for the mouse.
  startButton->setFocusPolicy(Qt::NoFocus);
  acknowledgeButton->setFocusPolicy(Qt::NoFocus);
  acknowledgeButton->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addWidget(serial);
  layout->addWidget(word, 1);
  layout->addWidget(detail);
  layout->addWidget(progress);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(startButton);
  buttons->addWidget(acknowledgeButton);
  layout->addLayout(buttons);
  connect(startButton, &QPushButton::clicked, this, &StationTile::startRequested);
  connect(acknowledgeButton, &QPushButton::clicked, this, &StationTile::Acknowledge);
  // Clear empties the word, so the first text is set after it. The verdict stays None, and Word()
  // then returns this label's text.
  Clear();
  word->setText("not started");
}

StationTile::Verdict StationTile::VerdictOf(const StationUnit& unit) {
  const QJsonObject& chip = unit.RoundChip();
  // The worker died, or the line went, while the chip was in the socket.
  if (unit.ChipInterrupted()) return Verdict::Lost;
  // Tested before the exit code, because a record without "exit_code" would read as code 0.
  if (chip.isEmpty() || chip["result"].toString() == NotStartedResult) return Verdict::NotStarted;
  const int code = chip["exit_code"].toInt();
  if (code == ExitSucceeded) return Verdict::Pass;
  if (code == ExitStopped) return Verdict::Stopped;
  if (code == ExitLinkFailed) return Verdict::Lost;
  // Any exit code not named above counts as a Fail.
  return Verdict::Fail;
}

QString StationTile::Word() const {
  switch (verdict) {
    case Verdict::Pass: return "PASS";
    case Verdict::Fail: return "FAIL";
    case Verdict::NotStarted: return NotStartedResult;
    case Verdict::Lost: return "lost";
    case Verdict::Stopped: return "stopped";
    case Verdict::None: break;
  }
  // Without a verdict the label itself is the source: "...", "not started" or empty.
  return word->text();
}

QString StationTile::Detail() const { return detail->text(); }

// Read from the unit, so it can differ from the label, which Clear empties.
QString StationTile::SerialText() const { return unit.SerialText(); }

void StationTile::Clear() {
  verdict = Verdict::None;
  acknowledged = false;
  acknowledgeButton->hide();
  word->clear();
  detail->clear();
  serial->clear();
  progress->setValue(0);
  // An empty palette drops the verdict's colours, and the tile takes its parent's again.
  setPalette(QPalette());
}

void StationTile::Refresh() {
  ShowSerial();
  // A dead worker's last events come after its end: the verdict waits for Ended.
  if (unit.RoundOver()) return;
  word->setText("...");
  // A negative percent means there is none to show: the step stands alone and the bar stays at 0.
  // A step "Verify" at 40 reads "Verify 40%".
  detail->setText(unit.Percent() >= 0 ? QString("%1 %2%").arg(unit.Step()).arg(unit.Percent()) : unit.Step());
  progress->setValue(qMax(0, unit.Percent()));
}

void StationTile::ShowSerial() { serial->setText(unit.SerialText().isEmpty() ? QString() : "serial " + unit.SerialText()); }

void StationTile::Ended() {
  ShowSerial();
  // Stored before ShowVerdict runs, since the word and the colour both follow from it.
  verdict = VerdictOf(unit);
  ShowVerdict();
}

void StationTile::ShowVerdict() {
  word->setText(Word());
  const QString place = unit.FailurePlace();
  QColor colour;
  switch (verdict) {
    case Verdict::Pass:
      colour = QColor(0x2e, 0xa0, 0x43);
      detail->clear();
      progress->setValue(100);
      break;
    case Verdict::Fail:
      colour = QColor(0xd0, 0x30, 0x30);
      detail->setText((place.isEmpty() ? QString() : place + "  ") + unit.RoundResult());
      acknowledgeButton->show();
      break;
    case Verdict::Lost:
      colour = QColor(0xe0, 0x90, 0x20);
      detail->setText(unit.RoundText());
      break;
    default:
      detail->setText(unit.RoundText());
      break;
  }
  QPalette palette;
  // Pass, Fail and Lost set a colour; otherwise the QColor is invalid, the palette stays empty and
  // the tile keeps its normal look.
  if (colour.isValid()) {
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
  }
  setPalette(palette);
}

void StationTile::Acknowledge() {
  // The verdict stays Fail, so the word and the colour remain; AwaitingAcknowledgement() turns
  // false.
  acknowledged = true;
  acknowledgeButton->hide();
}
