/*
 * Keeps the callback of an open text entry or drop-down until finishTextEntry() or
 * chooseDropDownItem() runs it. It is moved out and cleared first, so it runs once and may open
 * the next.
 */
#include "skinkit/backend/headless_backend.h"

namespace skinkit {

void HeadlessBackend::create(const std::string& title, Rect frame, WindowBackend*, bool) {
  title_ = title;
  frame_ = frame;
  created_ = true;
}

void HeadlessBackend::beginTextEntry(Rect, const std::string&, bool, int, std::function<void(std::string)> commit) {
  commit_ = std::move(commit);
}

// Drops the callback without running it; only finishTextEntry() delivers a text.
void HeadlessBackend::endTextEntry() { commit_ = nullptr; }

void HeadlessBackend::finishTextEntry(std::string text) {
  auto commit = std::move(commit_);
  commit_ = nullptr;
  if (commit) commit(std::move(text));
}

void HeadlessBackend::showDropDown(Rect, const std::vector<std::optional<std::string>>& items, int,
                                   std::function<void(int)> chosen) {
  dropDownItems_ = items;
  chosen_ = std::move(chosen);
}

// The index counts hidden items and is passed on as given.
void HeadlessBackend::chooseDropDownItem(int index) {
  auto chosen = std::move(chosen_);
  chosen_ = nullptr;
  if (chosen) chosen(index);
}

std::optional<std::string> HeadlessBackend::pickFolder(const std::string&, const std::string&) {
  return folderAnswer_;
}

}  // namespace skinkit
