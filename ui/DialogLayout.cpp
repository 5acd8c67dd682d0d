/*
 * Layout helpers for small dialogs: the column is installed on the dialog as it is constructed,
 * and the button row becomes its child layout.
 */
#include "ui/DialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout* FixedDialogColumn(QDialog* dialog) {
  auto* column = new QVBoxLayout(dialog);
  column->setSizeConstraint(QLayout::SetFixedSize);
  return column;
}

void AddButtonRow(QVBoxLayout* column, QPushButton* left, QPushButton* right) {
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(left);
  buttons->addStretch();
  buttons->addWidget(right);
  column->addLayout(buttons);
}
