#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>

ModalAnswerer::ModalAnswerer() {
  poller.setInterval(10);
  connect(&poller, &QTimer::timeout, this, &ModalAnswerer::Poll);
  poller.start();
}

void ModalAnswerer::WhenModal(std::function<void(QWidget*)> handler) { handlers.append(std::move(handler)); }

void ModalAnswerer::AnswerNextMessage(QMessageBox::StandardButton button) { answers.append(button); }

QList<ModalAnswerer::Message> ModalAnswerer::TakeMessages() {
  QList<Message> taken;
  taken.swap(messages);
  return taken;
}

bool ModalAnswerer::WaitForMessages(int n, int ms) {
  QDeadlineTimer deadline(ms);
  while (messages.size() < n && !deadline.hasExpired()) QTest::qWait(5);
  return messages.size() >= n;
}

QString ModalAnswerer::Leftovers() {
  QStringList left = unexpected;
  for (const Message& m : messages) left << QString("message box \"%1\": %2").arg(m.title, m.text);
  if (!handlers.isEmpty()) left << QString("%1 expected modal window(s) never appeared").arg(handlers.size());
  if (!answers.isEmpty()) left << QString("%1 answer(s) for message boxes never asked").arg(answers.size());
  unexpected.clear();
  messages.clear();
  handlers.clear();
  answers.clear();
  return left.isEmpty() ? QString() : "Unexpected modal windows: " + left.join("; ");
}

void ModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // A new box may reuse the address of the last one, so the mark goes on the object.
  if (!modal || !modal->isVisible() || modal->property("answeredByTest").toBool()) return;
  modal->setProperty("answeredByTest", true);
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    messages.append({box->windowTitle(), box->text(), box->icon()});
    // A file name or a firmware text in the prompt must never turn into markup.
    if (box->textFormat() != Qt::PlainText)
      unexpected << QString("message box \"%1\" may read its text as markup").arg(box->windowTitle());
    QAbstractButton* button = answers.isEmpty() ? box->defaultButton() : box->button(answers.takeFirst());
    if (!button) button = box->escapeButton();
    if (button)
      button->click();
    else
      box->done(QMessageBox::Ok);
    return;
  }
  if (!handlers.isEmpty()) {
    // Run from the event loop, not from inside this poll: a handler whose
    // click raises a message box would otherwise block the poller that has
    // to answer it.
    auto handler = handlers.takeFirst();
    QTimer::singleShot(0, modal, [handler, modal] { handler(modal); });
    return;
  }
  unexpected << QString("window \"%1\" (%2)").arg(modal->windowTitle(), modal->metaObject()->className());
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

char* toString(const ModalAnswerer::Message& m) {
  return QTest::toString(QString("[%1] %2 (icon %3)").arg(m.title, m.text).arg(int(m.icon)));
}
