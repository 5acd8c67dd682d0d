#pragma once
#include <QLabel>

// A label that shows as much of its text as fits, cut in the middle, so that
// both ends of a long path stay visible. Text() is always the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  void SetText(const QString& text);
  const QString& Text() const { return whole; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();

  QString whole;
};
