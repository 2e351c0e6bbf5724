/*
 * Keeps texts in a vector, in the order they came, and a map from each text to its place there;
 * the two must change together. The folder logs what the counter admits, and a flush takes the
 * counts and logs a summary for each repeated text.
 */
#include "log/repeat_folder.h"

#include "log/log.h"

namespace logging {

bool RepeatCounter::admit(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (const auto found = index_.find(text); found != index_.end()) {
    ++texts_[found->second].more;
    return false;
  }
  // Lines that never came again hold nothing back: they make room first.
  if (texts_.size() >= kMaxTexts) forgetSingleLines();
  if (texts_.size() < kMaxTexts) {
    index_.emplace(text, texts_.size());
    texts_.push_back({text, 0});
  }
  return true;
}

void RepeatCounter::forgetSingleLines() {
  // Erasing shifts the places, so the index is built anew: with A once and B twice, A goes and B
  // moves from place 1 to 0.
  std::erase_if(texts_, [](const RepeatCount& text) { return text.more == 0; });
  index_.clear();
  for (std::size_t k = 0; k < texts_.size(); ++k) index_.emplace(texts_[k].text, k);
}

std::vector<RepeatCount> RepeatCounter::take() {
  std::vector<RepeatCount> all;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock and filtered after it, so that writers wait only briefly.
    all.swap(texts_);
    index_.clear();
  }
  std::vector<RepeatCount> repeated;
  for (RepeatCount& text : all) {
    if (text.more > 0) repeated.push_back(std::move(text));
  }
  return repeated;
}

std::string repeatLine(const RepeatCount& repeat) {
  return " Repeated " + std::to_string(repeat.more) + (repeat.more == 1 ? " more time:" : " more times:") +
         repeat.text;
}

void RepeatFolder::write(const std::string& text) {
  std::lock_guard lock(writeOrder_);
  if (counter_.admit(text)) LOG(INFO) << text;
}

void RepeatFolder::flush() {
  for (const RepeatCount& repeat : counter_.take()) LOG(INFO) << repeatLine(repeat);
}

}  // namespace logging
