/*
 * Builds each message box on the stack, runs it modally and turns the button pressed into the
 * return value. The questions differ in their buttons and in what Enter and Esc give, and the two
 * with Cancel share one helper. Each box gets its parent and its plain-text format from the same
 * two small functions.
 */
#include "ui/MsgBox.h"

#include <QApplication>

static QWidget* OwnerOrActive(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

// File names and firmware texts are shown as they are: "<b>" is no markup.
static void ShowAsTyped(QMessageBox& box) { box.setTextFormat(Qt::PlainText); }

void MsgBox(QWidget* owner, const QString& prompt, const QString& title, QMessageBox::Icon icon) {
  QMessageBox box(icon, title, prompt, QMessageBox::Ok, OwnerOrActive(owner));
  ShowAsTyped(box);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

bool AskYesNo(QWidget* owner, const QString& prompt, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, prompt, QMessageBox::Yes | QMessageBox::No, OwnerOrActive(owner));
  ShowAsTyped(box);
  // No is the default, so a stray Enter does not agree; anything but Yes gives false.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

static QMessageBox::StandardButton AskWithCancel(QWidget* owner, const QString& prompt, const QString& title,
                                                 QMessageBox::StandardButton yes, QMessageBox::StandardButton no) {
  QMessageBox box(QMessageBox::Question, title, prompt, yes | no | QMessageBox::Cancel, OwnerOrActive(owner));
  ShowAsTyped(box);
  box.setDefaultButton(yes);
  box.setEscapeButton(QMessageBox::Cancel);
  // exec() returns the pressed standard button as an int, so the cast gives back yes, no or
  // Cancel.
  return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton AskYesNoCancel(QWidget* owner, const QString& prompt, const QString& title) {
  return AskWithCancel(owner, prompt, title, QMessageBox::Yes, QMessageBox::No);
}

QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* owner, const QString& prompt, const QString& title) {
  return AskWithCancel(owner, prompt, title, QMessageBox::Save, QMessageBox::Discard);
}
