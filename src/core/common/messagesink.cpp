/*
 * RecordingSink's scripted answering: queued answers first, then the default, with each question's
 * text recorded.
 */
#include "common/messagesink.h"

#include <algorithm>

namespace quorvik {

Button RecordingSink::ask(const std::string& text, const std::vector<Button>& buttons) {
  questions.push_back(text);
  Button answer = defaultAnswer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  // An answer that is not offered becomes the first offered button; an empty list accepts any
  // answer.
  if (!buttons.empty() && std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
    answer = buttons.front();
  return answer;
}

}  // namespace quorvik
