#include "ui/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modFunc.h"

frmAbout::frmAbout(QWidget* owner, Mode mode) : QDialog(owner), lblVersion(new QLabel(this)), cmdOk(new QPushButton("OK", this)) {
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("QUORVEN", this));
  layout->addWidget(new QLabel("USB Programmer", this));
  layout->addWidget(lblVersion);
  layout->addWidget(cmdOk);
  cmdOk->setVisible(mode == About);
  connect(cmdOk, &QPushButton::clicked, this, &frmAbout::cmdOk_Click);
  Form_Load();
}

void frmAbout::Form_Load() { lblVersion->setText("Version " + modFunc::AppVersion + ", " + modFunc::AppDate); }

void frmAbout::cmdOk_Click() { accept(); }
