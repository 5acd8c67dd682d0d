#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of the program: modal, owned by owner (or the active
// window), one OK button, the prompt shown as plain text. Tests answer these
// through the modal they raise.
void MsgBox(QWidget* owner, const QString& prompt, const QString& title, QMessageBox::Icon icon);

// A yes/no question; true for Yes.
bool AskYesNo(QWidget* owner, const QString& prompt, const QString& title);

// A question with Yes (the default), No and Cancel, which Esc and the close
// box also give; the button chosen.
QMessageBox::StandardButton AskYesNoCancel(QWidget* owner, const QString& prompt, const QString& title);

// A question with Save (the default), Discard and Cancel, which Esc and the
// close box also give; the button chosen.
QMessageBox::StandardButton AskSaveDiscardCancel(QWidget* owner, const QString& prompt, const QString& title);
