/*
 * Runs a modal dialog with one checkable row a port and returns the names of the checked rows.
 * Each row carries in its item data the name to return, the path that matches it to a probe
 * answer, and its first text. The Probe button starts a separate process whose signals arrive in
 * the dialog's event loop; its output is read when it ends and added to the rows. The handlers
 * hold references to locals of PickStationPorts, so the process must be over before that function
 * returns.
 */
#include "ui/StationPorts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/PortListing.h"

namespace {

// PortText keeps the description without a probe result, so that a second probe replaces the first
// result instead of adding to it.
enum Role { PortName = Qt::UserRole, PortPath, PortText };

QString Described(const PortDescription& port) {
  QString text = port.path;
  if (!port.byId.isEmpty()) text += "   " + port.byId;
  if (!port.usbSerial.isEmpty()) text += "   USB serial " + port.usbSerial;
  return text;
}

// What the probe's process said, or why it said nothing usable.
Result<QList<ListedPort>> ProbeOutcome(QProcess& probe, int exitCode, QProcess::ExitStatus status) {
  if (status != QProcess::NormalExit || exitCode != 0) {
    // Just the first line of stderr goes into the message: exit code 2 with "no port" there ends
    // it in "failed (exit code 2): no port".
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed().section('\n', 0, 0);
    return Problem(QString("quorven-cli ports --probe failed (%1)%2")
                       .arg(status == QProcess::NormalExit ? QString("exit code %1").arg(exitCode) : "it crashed")
                       .arg(err.isEmpty() ? QString(".") : ": " + err));
  }
  return ReadPortsJson(probe.readAllStandardOutput());
}

// Each probed port's firmware text (or why there is none) after its description.
void ShowProbes(QListWidget& list, const QList<ListedPort>& probed) {
  for (const ListedPort& listed : probed) {
    if (!listed.probe) continue;
    // Rows are matched by path, because paths are what the probe was given; an answer for a path
    // not in the list changes nothing.
    for (int k = 0; k < list.count(); ++k) {
      QListWidgetItem* item = list.item(k);
      if (item->data(PortPath).toString() == listed.port.path)
        item->setText(item->data(PortText).toString() + "   " + listed.probe->Line());
    }
  }
}

}  // namespace

QStringList PickStationPorts(const QList<PortDescription>& ports, const QString& cli, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Station Units");
  auto* list = new QListWidget(&dialog);
  QStringList probeArguments{"ports", "--probe", "--json"};
  for (const PortDescription& port : ports) {
    auto* item = new QListWidgetItem(Described(port), list);
    item->setData(PortName, port.byId.isEmpty() ? port.path : port.byId);
    item->setData(PortPath, port.path);
    item->setData(PortText, item->text());
    item->setCheckState(Qt::Unchecked);
    probeArguments << "--port" << port.path;
  }
  list->setCurrentRow(0);
  auto* status = new QLabel(&dialog);
  status->setObjectName("probeStatus");
  status->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* probeButton = buttons->addButton("&Probe", QDialogButtonBox::ActionRole);
  // Enter is OK's, also once the access key has put the focus on Probe.
  probeButton->setAutoDefault(false);
  probeButton->setEnabled(!ports.isEmpty());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  QProcess probe;
  const auto endProbe = [&](const QString& said) {
    status->setText(said);
    probeButton->setEnabled(true);
  };
  QObject::connect(probeButton, &QPushButton::clicked, &dialog, [&] {
    if (cli.isEmpty()) return endProbe("Cannot probe: quorven-cli is neither beside this program nor on the PATH.");
    // Off while the process runs, so that a second click cannot start it again; endProbe turns it
    // back on.
    probeButton->setEnabled(false);
    status->setText("Asking each port whether a unit answers ...");
    probe.start(cli, probeArguments);
  });
  QObject::connect(&probe, &QProcess::errorOccurred, &dialog, [&](QProcess::ProcessError error) {
    // Only a failed start is handled here, because finished is not emitted after one. A crash
    // emits both signals and is reported through finished.
    if (error == QProcess::FailedToStart) endProbe(QString("Cannot run %1: %2").arg(cli, probe.errorString()));
  });
  QObject::connect(&probe, &QProcess::finished, &dialog, [&](int exitCode, QProcess::ExitStatus exitStatus) {
    const Result<QList<ListedPort>> probed = ProbeOutcome(probe, exitCode, exitStatus);
    if (!probed) return endProbe(probed.Fault().Message());
    ShowProbes(*list, *probed);
    const auto units = std::count_if(probed->begin(), probed->end(),
                                     [](const ListedPort& p) { return p.probe && p.probe->IsUnit(); });
    endProbe(QString("Probed: %1 of %2 ports have a unit.").arg(units).arg(probed->size()));
    list->setFocus();
  });

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("The units of the station, one a programmer:", &dialog));
  layout->addWidget(list);
  layout->addWidget(status);
  layout->addWidget(buttons);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The dialog can close while a probe is still running. The signals are cut first, so that the
  // kill does not run the finished handler, and the wait lets the process end before its QProcess
  // is destroyed.
  if (probe.state() != QProcess::NotRunning) {
    probe.disconnect();
    probe.kill();
    probe.waitForFinished();
  }
  QStringList picked;
  // Cancel gives an empty list, the same as OK with nothing checked.
  if (!accepted) return picked;
  for (int k = 0; k < list->count(); ++k)
    if (list->item(k)->checkState() == Qt::Checked) picked << list->item(k)->data(PortName).toString();
  return picked;
}
