#pragma once
// The command's message sink: messages on standard error, one line each;
// questions answered from --yes/--no; a progress bar when standard error is a
// terminal.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/messagesink.h"
#include "options.h"

namespace quorvik::cli {

class TerminalSink : public MessageSink {
 public:
  TerminalSink(std::ostream& err, bool showProgress, Answer answer)
      : err_(err), showProgress_(showProgress), answer_(answer) {}
  void showMessage(const std::string& text) override;
  Button ask(const std::string& text, const std::vector<Button>& buttons) override;
  void setSplashText(const std::string& text) override;
  void setProgress(int percent) override;
  void hideProgress() override;
  void hideSplash() override { hideProgress(); }

 private:
  void clearBar();
  std::ostream& err_;
  bool showProgress_;
  Answer answer_;
  std::string status_;
  bool barShown_ = false;
};

// A message as one line: line breaks inside it become blanks; escape
// sequences and bytes that are no characters are left out.
std::string oneLine(const std::string& text);

// A file's or folder's name as the command prints it, on standard output as
// on standard error: one line, without the escape sequences a crafted name
// could carry to the terminal (writing the clipboard, clearing the screen).
std::string shownPath(const std::filesystem::path& path);

}  // namespace quorvik::cli
