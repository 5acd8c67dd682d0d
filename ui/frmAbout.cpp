/*
 * Builds one window that serves as both splash and About box. The constructor makes the labels
 * through AboutLabel, each with its own face, size and colour, stacks them in a column and then
 * has Form_Load fill in the version line. The mode decides two things: the window flags and
 * whether the OK button shows.
 */
#include "ui/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modFunc.h"

namespace {

// The faces the window was drawn with are Windows fonts; where one is missing
// Qt takes the next family in the list, and the style hint after that.
struct FaceChoice {
  QStringList families;
  QFont::StyleHint hint;
};
const FaceChoice ComicFace{{"Comic Sans MS", "Comic Neue", "Comic Relief", "DejaVu Sans"}, QFont::SansSerif};
const FaceChoice ArialFace{{"Arial", "Liberation Sans", "Helvetica", "DejaVu Sans"}, QFont::SansSerif};
const FaceChoice ConsoleFace{{"Lucida Console", "Liberation Mono", "DejaVu Sans Mono"}, QFont::TypeWriter};
const FaceChoice SansSerifFace{{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"},
                               QFont::SansSerif};

const QColor Background(0, 0, 128);

QLabel* AboutLabel(QWidget* owner, const QString& text, const FaceChoice& face, qreal points, const QColor& colour,
                   bool bold = false, bool underline = false) {
  QFont font;
  font.setFamilies(face.families);
  font.setStyleHint(face.hint);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setUnderline(underline);
  auto* label = new QLabel(text, owner);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  // A copy of the label's own palette with one role changed, so that its other colours stay as
  // they were.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

frmAbout::frmAbout(QWidget* owner, Mode mode)
    : QDialog(owner),
      Label2(AboutLabel(this, "QUORVEN", ComicFace, 24, QColor(255, 48, 48), true)),
      Label1(AboutLabel(this, "USB Programmer", ArialFace, 12, Qt::yellow, true)),
      lblVersion(AboutLabel(this, QString(), ConsoleFace, 9.75, Qt::yellow)),
      Label3(AboutLabel(this, "Quorven Devices Ltd., Little Hexton", ComicFace, 12, Qt::green)),
      Label4(AboutLabel(this, "www.quorven.example.com", SansSerifFace, 9.75, Qt::cyan, false, true)),
      Label5(AboutLabel(this, "support@quorven.example.org", SansSerifFace, 9.75, Qt::cyan, false, true)),
      cmdOk(new QPushButton("OK", this)) {
  setWindowTitle("About QUORVEN");
  // This replaces the dialog's flags as a whole. It is done while the window is still hidden,
  // because changing the flags hides a window that is showing.
  if (mode == Splash) setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Background);
  setPalette(palette);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(36, 20, 36, 20);
  layout->setSpacing(6);
  layout->addWidget(Label2);
  layout->addWidget(Label1);
  layout->addWidget(lblVersion);
  layout->addSpacing(14);
  layout->addWidget(Label3);
  layout->addWidget(Label4);
  layout->addWidget(Label5);
  layout->addSpacing(10);
  layout->addWidget(cmdOk, 0, Qt::AlignCenter);
  // The window keeps to its layout's size hint and cannot be resized by hand; in the splash the
  // hidden OK button takes no room.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdOk->setMinimumWidth(80);
  cmdOk->setDefault(true);
  cmdOk->setVisible(mode == About);
  connect(cmdOk, &QPushButton::clicked, this, &frmAbout::cmdOk_Click);
  Form_Load();
}

// Called from the constructor, so the text is read once, when the window is built, and lblVersion
// is empty until then.
void frmAbout::Form_Load() { lblVersion->setText("Version " + modFunc::AppVersion + ", " + modFunc::AppDate); }

// Ends a modal run with QDialog::Accepted and hides the window; it does not delete it.
void frmAbout::cmdOk_Click() { accept(); }
