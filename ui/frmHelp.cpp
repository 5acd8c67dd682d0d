#include "ui/frmHelp.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/TextItems.h"
#include "app/modFunc.h"
#include "ui/rtf/RtfReader.h"

frmHelp::frmHelp(QWidget* owner) : QDialog(owner), rtb(new QTextEdit(this)) {
  setWindowTitle("QUORVEN Help");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rtb);
  rtb->setReadOnly(true);
  resize(680, 560);
  Form_Load();
}

void frmHelp::Form_Load() {
  const QString path = modFunc::AppFile("quorven help.rtf");
  const Result<QByteArray> content = ReadWholeFile(path);
  if (content)
    ReadRtf(*content, *rtb->document());
  else
    // A blank window would leave the user guessing what went wrong.
    rtb->setPlainText("The help file could not be read.\n\n" + content.Fault().Message());
  rtb->document()->setDocumentMargin(12);
  // The reader leaves the cursor at the end, and the view would follow it.
  rtb->moveCursor(QTextCursor::Start);
}
