#pragma once
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the modal windows a test provokes, so that no exec() can hang a
// headless run. Message boxes are closed with their default button (or the
// one given to AnswerNextMessage) and recorded; every recorded box must be
// taken by the test (TakeMessages) or AssertNothingLeft fails, and so does a
// box that does not show its text as plain text. Other modal windows go to
// the handlers queued with WhenModal, in order; one that nobody asked for is
// rejected and recorded as unexpected.
class ModalAnswerer : public QObject {
public:
  struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool operator==(const Message& o) const { return title == o.title && text == o.text && icon == o.icon; }
  };

  ModalAnswerer();

  void WhenModal(std::function<void(QWidget*)> handler);
  // The button the next message box is closed with, instead of its default.
  void AnswerNextMessage(QMessageBox::StandardButton button);
  QList<Message> TakeMessages();
  // Waits in the event loop until n messages have been recorded or ms pass.
  bool WaitForMessages(int n, int ms = 5000);
  QStringList Unexpected() const { return unexpected; }
  int PendingHandlers() const { return handlers.size(); }
  // Empties every queue; returns a description of what was left over.
  QString Leftovers();

private:
  void Poll();

  QTimer poller;
  QList<std::function<void(QWidget*)>> handlers;
  QList<QMessageBox::StandardButton> answers;
  QList<Message> messages;
  QStringList unexpected;
};

char* toString(const ModalAnswerer::Message& m);

// Use in cleanup(): fails the test when a modal appeared that it did not take.
#define QUORVEN_ASSERT_NO_MODAL_LEFT(answerer)                   \
  do {                                                           \
    const QString left = (answerer).Leftovers();                 \
    if (!left.isEmpty()) QFAIL(qPrintable(left));                \
  } while (0)
