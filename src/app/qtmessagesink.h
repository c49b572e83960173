#pragma once
// The desktop program's message sink: message boxes for messages and
// questions, the splash text and a progress bar in the main window's status
// bar. The core works synchronously on the user-interface thread, so every
// update repaints at once (user input stays queued until the work is done).
//
// In recording mode nothing modal is shown: messages and questions are kept
// in `recorded` and questions are answered from its script. Tests and
// unattended runs (the screenshot option) use it.
#include "common/messagesink.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace quorvik {

class QtMessageSink : public MessageSink {
 public:
  enum class Mode { Interactive, Recording };

  // dialogParent owns the message boxes; statusBar receives the splash text
  // and the progress bar (either may be null).
  QtMessageSink(QWidget* dialogParent, QStatusBar* statusBar, Mode mode = Mode::Interactive);
  ~QtMessageSink() override;
  QtMessageSink(const QtMessageSink&) = delete;
  QtMessageSink& operator=(const QtMessageSink&) = delete;

  void showMessage(const std::string& text) override;
  Button ask(const std::string& text, const std::vector<Button>& buttons) override;
  void setSplashText(const std::string& text) override;
  void showSplash() override;
  void hideSplash() override;
  void setProgress(int percent) override;
  void hideProgress() override;

  Mode mode() const { return mode_; }
  void setMode(Mode mode) { mode_ = mode; }

  QLabel* splashLabel() const { return splash_; }
  QProgressBar* progressBar() const { return progress_; }

  // What was shown in recording mode, and the script of answers.
  RecordingSink recorded;

 private:
  // Sizes the splash window to its text (at least 420 by 120) over the main window.
  void fitSplash();
  void repaint();

  QWidget* parent_;
  QLabel* splash_ = nullptr;  // owned by the main window, or by this sink when there is none
  QProgressBar* progress_ = nullptr;
  Mode mode_;
};

// The answer to a question when the dialog returned something not offered
// (closed with Escape or the window's close button): Cancel, else No, else
// the last offered button. OK when nothing was offered.
Button fallbackAnswer(const std::vector<Button>& buttons);

}  // namespace quorvik
