#pragma once

class QDialog;
class QPushButton;
class QVBoxLayout;

// The small dialogs' shape: their content in a column that sizes the window
// to fit, and below it one button at each end of a row.
QVBoxLayout* FixedDialogColumn(QDialog* dialog);
void AddButtonRow(QVBoxLayout* column, QPushButton* left, QPushButton* right);
