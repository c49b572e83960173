/*
 * Writes messages and question answers to the error stream as single cleaned lines, and redraws
 * one progress bar in place using a carriage return and erase-line; barShown_ records whether a
 * bar is on screen so that any later output clears it first. Questions are answered without
 * reading input.
 */
#include "terminalsink.h"

#include <algorithm>

#include "common/cleantext.h"

namespace quorvik::cli {

std::string oneLine(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      // Each run of line breaks becomes one blank, with none at the start: "a\r\nb" gives "a b".
      if (!s.empty() && s.back() != ' ') s += ' ';
    } else {
      s += c;
    }
  }
  // Escape sequences and bytes that are no characters never reach the terminal.
  return cleanText(s);
}

std::string shownPath(const std::filesystem::path& path) { return oneLine(path.string()); }

void TerminalSink::clearBar() {
  if (barShown_) {
    err_ << "\r\033[K";
    barShown_ = false;
  }
}

void TerminalSink::showMessage(const std::string& text) {
  clearBar();
  err_ << oneLine(text) << '\n';
  err_.flush();
}

Button TerminalSink::ask(const std::string& text, const std::vector<Button>& buttons) {
  // The opening's questions ask whether to stop ("Abort?"): --yes stops, the
  // default and --no go on.
  Button answer = buttons.empty() ? Button::OK : buttons.front();
  // Yes takes the first button; Default or No takes the second when there is one.
  if (answer_ != Answer::Yes && buttons.size() > 1) answer = buttons[1];
  clearBar();
  err_ << oneLine(text) << " -> " << (answer_ == Answer::Yes ? "yes" : "no") << '\n';
  return answer;
}

// Only stored; it appears after the bar at the next setProgress.
void TerminalSink::setSplashText(const std::string& text) { status_ = oneLine(text); }

void TerminalSink::setProgress(int percent) {
  if (!showProgress_) return;
  percent = std::clamp(percent, 0, 100);
  const int width = 30;
  // At 45%, 45*30/100 = 13 '#' and 17 blanks.
  int filled = percent * width / 100;
  err_ << "\r\033[K[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(width - filled), ' ') << "] " << percent << "% " << status_;
  err_.flush();
  barShown_ = true;
}

void TerminalSink::hideProgress() {
  clearBar();
  err_.flush();
}

}  // namespace quorvik::cli
