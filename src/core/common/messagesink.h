#pragma once
// How the core talks to the user without opening a window: messages,
// questions with buttons, the splash text and a progress bar. The desktop
// program shows dialogs, the command prints to standard error, the tests
// record what was shown and answer from a script.
#include <deque>
#include <string>
#include <vector>

namespace quorvik {

enum class Button { OK, Cancel, Yes, No, Abort, Retry, Ignore };

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A message the user must see (a message box in the window).
  virtual void showMessage(const std::string& text) = 0;
  // A question; returns one of the offered buttons.
  virtual Button ask(const std::string& text, const std::vector<Button>& buttons) = 0;
  // The splash window with its status text while long work runs.
  virtual void setSplashText(const std::string& /*text*/) {}
  virtual void showSplash() {}
  virtual void hideSplash() {}
  // The progress bar, 0..100.
  virtual void setProgress(int /*percent*/) {}
  virtual void hideProgress() {}
};

// Records everything shown and answers questions from a script (first the
// queued answers, then the default answer). For tests and scripted runs.
class RecordingSink : public MessageSink {
 public:
  void showMessage(const std::string& text) override { messages.push_back(text); }
  Button ask(const std::string& text, const std::vector<Button>& buttons) override;
  void setSplashText(const std::string& text) override { splashTexts.push_back(text); }
  void showSplash() override { splashVisible = true; }
  void hideSplash() override { splashVisible = false; }
  void setProgress(int percent) override {
    progress.push_back(percent);
    progressVisible = true;
  }
  void hideProgress() override { progressVisible = false; }

  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> splashTexts;
  std::vector<int> progress;
  std::deque<Button> answers;         // answers to the next questions, in order
  Button defaultAnswer = Button::Cancel;  // when the script is used up; the first offered button if not offered
  bool splashVisible = false;
  bool progressVisible = false;
};

}  // namespace quorvik
