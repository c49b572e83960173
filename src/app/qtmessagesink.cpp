#include "qtmessagesink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QFrame>
#include <QPushButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

#include "qtext.h"

namespace quorvik {

namespace {

QMessageBox::StandardButton toQt(Button b) {
  switch (b) {
    case Button::OK: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    case Button::Abort: return QMessageBox::Abort;
    case Button::Retry: return QMessageBox::Retry;
    case Button::Ignore: return QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

// The button's text in the program's language: Qt's own texts of its
// standard buttons stay English under a Swedish, Norwegian or Finnish window.
QString buttonText(Button b) {
  switch (b) {
    case Button::OK: return QStringLiteral("OK");
    case Button::Cancel: return qsel("Avbryt", "Cancel", "Avbryt", "Cancel", "Peruuta");
    case Button::Yes: return qsel("Ja", "Yes", "Ja", "Yes", "Kyllä");
    case Button::No: return qsel("Nej", "No", "Nei", "No", "Ei");
    case Button::Abort: return qsel("Avbryt", "Abort", "Avbryt", "Abort", "Keskeytä");
    case Button::Retry: return qsel("Försök igen", "Retry", "Prøv igjen", "Retry", "Yritä uudelleen");
    case Button::Ignore: return qsel("Ignorera", "Ignore", "Ignorer", "Ignore", "Ohita");
  }
  return QStringLiteral("OK");
}

bool offered(const std::vector<Button>& buttons, Button b) {
  return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

const QString boxTitle = QStringLiteral("Quorvik");

}  // namespace

Button fallbackAnswer(const std::vector<Button>& buttons) {
  if (buttons.empty()) return Button::OK;
  if (offered(buttons, Button::Cancel)) return Button::Cancel;
  if (offered(buttons, Button::No)) return Button::No;
  return buttons.back();
}

QtMessageSink::~QtMessageSink() {
  // Without a main window nobody else owns the splash window.
  if (!parent_) delete splash_;
}

QtMessageSink::QtMessageSink(QWidget* dialogParent, QStatusBar* statusBar, Mode mode)
    : parent_(dialogParent), mode_(mode) {
  if (statusBar) {
    // The splash window: borderless, one panel with the status in a large
    // font, shown over the main window while files are read.
    splash_ = new QLabel(dialogParent, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash_->setObjectName(QStringLiteral("splash"));
    QFont f = splash_->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    splash_->setFont(f);
    splash_->setAlignment(Qt::AlignCenter);
    splash_->setMargin(24);
    splash_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    splash_->setLineWidth(2);
    splash_->setAutoFillBackground(true);
    splash_->hide();
    // The progress bar runs along the bottom of the main window.
    progress_ = new QProgressBar(statusBar);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->hide();
    statusBar->addWidget(progress_, 1);
  }
}

void QtMessageSink::repaint() {
  // Paint the changed status now; clicks and keys wait until the work is done,
  // so the window cannot change the workspace under the running stage.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtMessageSink::showMessage(const std::string& text) {
  if (mode_ == Mode::Recording) {
    recorded.showMessage(text);
    return;
  }
  QMessageBox::information(parent_, boxTitle, displayText(text));
}

Button QtMessageSink::ask(const std::string& text, const std::vector<Button>& buttons) {
  if (mode_ == Mode::Recording) return recorded.ask(text, buttons);
  if (buttons.empty()) {
    QMessageBox::information(parent_, boxTitle, displayText(text));
    return Button::OK;
  }
  QMessageBox box(QMessageBox::Question, boxTitle, displayText(text), QMessageBox::NoButton, parent_);
  for (Button b : buttons)
    if (QPushButton* added = box.addButton(toQt(b))) added->setText(buttonText(b));
  box.setDefaultButton(toQt(buttons.front()));
  const int result = box.exec();
  for (Button b : buttons)
    if (result == toQt(b)) return b;
  return fallbackAnswer(buttons);
}

void QtMessageSink::setSplashText(const std::string& text) {
  if (mode_ == Mode::Recording) recorded.setSplashText(text);
  if (!splash_) return;
  splash_->setText(displayText(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  // A longer status than the one the window was shown with ("Delar upp
  // aggregerade hpr-filer" after the sort's first status) must show whole.
  if (splash_->isVisible()) fitSplash();
  repaint();
}

void QtMessageSink::fitSplash() {
  // The text's own size, not adjustSize(), which holds a window to two
  // thirds of the screen and would cut a long status.
  const QSize text = splash_->sizeHint();
  splash_->resize(std::max(text.width(), 420), std::max(text.height(), 120));
  if (parent_) {
    const QRect frame = parent_->frameGeometry();
    splash_->move(frame.center() - QPoint(splash_->width() / 2, splash_->height() / 2));
  }
}

void QtMessageSink::showSplash() {
  if (mode_ == Mode::Recording) recorded.showSplash();
  if (!splash_) return;
  fitSplash();
  splash_->show();
  splash_->raise();
  repaint();
}

void QtMessageSink::hideSplash() {
  if (mode_ == Mode::Recording) recorded.hideSplash();
  if (!splash_) return;
  splash_->hide();
  repaint();
}

void QtMessageSink::setProgress(int percent) {
  if (mode_ == Mode::Recording) recorded.setProgress(percent);
  if (!progress_) return;
  progress_->setValue(std::clamp(percent, 0, 100));
  progress_->show();
  repaint();
}

void QtMessageSink::hideProgress() {
  if (mode_ == Mode::Recording) recorded.hideProgress();
  if (!progress_) return;
  progress_->hide();
  repaint();
}

}  // namespace quorvik
