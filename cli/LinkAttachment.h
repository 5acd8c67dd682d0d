#pragma once
#include <QSerialPort>
#include <QTimer>
#include <functional>

// The port and the time base the link borrows, for as long as a command needs them.
class LinkAttachment {
public:
  explicit LinkAttachment(std::function<void()> onLineLost);
  ~LinkAttachment();
  LinkAttachment(const LinkAttachment&) = delete;
  LinkAttachment& operator=(const LinkAttachment&) = delete;

  void Close();

private:
  QSerialPort cm;
  QTimer totmr;
};
