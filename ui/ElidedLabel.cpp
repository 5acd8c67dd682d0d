#include "ui/ElidedLabel.h"

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), whole(text) {
  // Its width comes from the layout, never from the text it holds.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
  setTextFormat(Qt::PlainText);
  Elide();
}

void ElidedLabel::SetText(const QString& text) {
  whole = text;
  Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::Elide() { setText(fontMetrics().elidedText(whole, Qt::ElideMiddle, contentsRect().width())); }
