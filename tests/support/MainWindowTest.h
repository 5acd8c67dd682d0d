#pragma once
#include <QObject>
#include <QtTest/QtTest>
#include <memory>

#include "tests/support/ModalAnswerer.h"
#include "ui/mdiMain.h"

// Base of the window tests that work on a shown main window, with an answerer
// for the modal windows it raises: init() opens it, cleanup() closes it and
// checks the answerer.
class MainWindowTest : public QObject {
protected:
  // False when the window did not appear on the screen.
  bool OpenMainWindow() {
    answerer = std::make_unique<ModalAnswerer>();
    w = std::make_unique<mdiMain>();
    w->show();
    return QTest::qWaitForWindowExposed(w.get());
  }
  void CloseMainWindow() { w.reset(); }

  std::unique_ptr<mdiMain> w;
  std::unique_ptr<ModalAnswerer> answerer;
};
