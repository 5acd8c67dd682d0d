/*
 * Presents a finished comparison of a file with the buffer; the comparing was done before the
 * dialog was made. The constructor turns the counts into sentences, lists the recorded differences
 * as rows and keeps their addresses in the same order. The button and the rows both end in goTo,
 * which stores an address and accepts the dialog, while Close rejects it.
 */
#include "ui/frmCompare.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "ui/DialogLayout.h"

using namespace modFunc;

namespace {

// Size 0 is answered first, because the range ends at Size - 1. With a Size of 8192 and one
// difference the text is "1 byte differs from 0000H to 1FFFH:", the colon leading into the list
// below it.
QString Summary(const FileComparison& c) {
  if (c.Size == 0) return "The selected device has no address to compare.";
  const QString range = QString("%1H to %2H").arg(Hex4(0), Hex4(c.Size - 1));
  if (c.DifferenceCount == 0) return "The file and the buffer are equal from " + range + ".";
  const QString count =
      c.DifferenceCount == 1 ? QString("1 byte differs") : QString("%1 bytes differ").arg(c.DifferenceCount);
  // The count covers every difference found, while the list stops at DifferencesListed, so the
  // text says when rows are left out.
  const QString listed =
      c.DifferenceCount > DifferencesListed ? QString("; the first %1:").arg(DifferencesListed) : QString(":");
  return count + " from " + range + listed;
}

// Gives an empty text for an empty range; the constructor hides the label in that case.
QString NamedSummary(const FileComparison& c) {
  if (c.Size == 0) return {};
  const QString bytes = c.NamedCount == 1 ? QString("1 byte") : QString("%1 bytes").arg(c.NamedCount);
  return QString("The file names %1 of the %2 from %3H to %4H; %5 of them differ.")
      .arg(bytes)
      .arg(c.Size)
      .arg(Hex4(0), Hex4(c.Size - 1))
      .arg(c.DifferenceCount);
}

QLabel* PlainLabel(const QString& text) {
  // A file name is shown as typed, never read as markup.
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

frmCompare::frmCompare(QWidget* owner, const QString& fileName, FileFormat format, const FileComparison& comparison)
    : QDialog(owner),
      lblFile(PlainLabel(fileName + " (" + FormatName(format) + ")")),
      lblNamed(PlainLabel(NamedSummary(comparison))),
      lblResult(PlainLabel(Summary(comparison))),
      lstDifferences(new QTreeWidget),
      lblBufferCrc(PlainLabel("Buffer CRC-32: " + Crc32Text(comparison.BufferCrc32))),
      lblFileCrc(PlainLabel("File CRC-32: " + Crc32Text(comparison.FileCrc32))),
      cmdGoTo(new QPushButton("Go To First Difference")),
      cmdClose(new QPushButton("Close")) {
  setWindowTitle("Compare with File");
  lstDifferences->setHeaderLabels({"Address", "Buffer", "File"});
  lstDifferences->setRootIsDecorated(false);
  lstDifferences->setSelectionMode(QAbstractItemView::SingleSelection);
  lstDifferences->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Row n of the list and addresses[n] must describe the same difference, since a row is turned
  // back into an address by its index. Sorting the list, or skipping an entry in one of the two
  // loops, would send the user to the wrong byte.
  for (const ByteDifference& d : comparison.FirstDifferences) addresses.push_back(d.Address);
  for (const ByteDifference& d : comparison.FirstDifferences)
    lstDifferences->addTopLevelItem(new QTreeWidgetItem({Hex4(d.Address), Hex2(d.BufferValue), Hex2(d.FileValue)}));
  const int rows = int(comparison.FirstDifferences.size());
  // Without differences there is no row 0 to measure and nothing to go to, so the list is hidden,
  // its height is left alone and the button is disabled.
  lstDifferences->setVisible(rows > 0);
  // Every row in view, so the list never needs scrolling.
  if (rows > 0)
    lstDifferences->setFixedHeight(lstDifferences->header()->sizeHint().height() +
                                   rows * lstDifferences->sizeHintForRow(0) + 2 * lstDifferences->frameWidth());
  cmdGoTo->setEnabled(rows > 0);

  QVBoxLayout* layout = FixedDialogColumn(this);
  layout->addWidget(lblFile);
  layout->addWidget(lblNamed);
  lblNamed->setVisible(comparison.Size > 0);
  layout->addWidget(lblResult);
  layout->addWidget(lstDifferences);
  layout->addWidget(lblBufferCrc);
  layout->addWidget(lblFileCrc);
  AddButtonRow(layout, cmdGoTo, cmdClose);

  cmdClose->setDefault(true);
  // Each row leads to its own address in the editor.
  lstDifferences->setToolTip("Double-click a row, or select it and press Enter, to see it in the editor.");
  // The address is stored before accept(), so ChosenAddress() is already right when the dialog
  // reports its result. The connections below capture goTo by value, because this local is gone
  // once the constructor returns.
  const auto goTo = [this](int32_t address) {
    chosen = address;
    accept();
  };
  connect(cmdGoTo, &QPushButton::clicked, this, [this, goTo] {
    if (!addresses.empty()) goTo(addresses.front());
  });
  connect(lstDifferences, &QTreeWidget::itemActivated, this, [this, goTo](QTreeWidgetItem* item) {
    // indexOfTopLevelItem gives -1 for an item that is not a top-level row, hence the lower bound.
    const int row = lstDifferences->indexOfTopLevelItem(item);
    if (row >= 0 && row < int(addresses.size())) goTo(addresses[size_t(row)]);
  });
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}
