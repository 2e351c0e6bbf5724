// The backend without a display: it keeps the window's placement and state, the last
// presented frame, and the drop-down, text entry and folder picker a test answers.
// Window thread only.
#pragma once

#include "skinkit/backend/window_backend.h"

namespace skinkit {

class HeadlessBackend final : public WindowBackend {
 public:
  explicit HeadlessBackend(std::optional<std::string> folderAnswer) : folderAnswer_(std::move(folderAnswer)) {}

  void create(const std::string& title, Rect frame, WindowBackend* owner, bool layered) override;
  void destroy() override { created_ = false; visible_ = false; }
  void setTitle(const std::string& title) override { title_ = title; }
  void setIcon(const Bitmap& icon) override { icon_ = icon; }
  void setRoundCorner(Size) override {}
  void show(bool) override { visible_ = true; minimized_ = false; }
  void hide() override { visible_ = false; }
  bool isVisible() const override { return visible_; }
  void minimize() override { minimized_ = true; }
  void restore() override { minimized_ = false; }
  bool isMinimized() const override { return minimized_; }
  void setFrame(Rect frame) override { frame_ = frame; }
  Rect frame() const override { return frame_; }
  Rect workArea() const override { return {0, 0, 1920, 1040}; }
  void setInputEnabled(bool enabled) override { inputEnabled_ = enabled; }
  void setModal(bool modal) override { modal_ = modal; }
  double scaleFactor() const override { return scale_; }
  void present(const Bitmap&, Rect) override { ++presented_; }
  void beginCaptionDrag(Point) override { ++captionDrags_; }
  void beginTextEntry(Rect area, const std::string& text, bool password, int maxChars,
                      std::function<void(std::string)> commit) override;
  void endTextEntry() override;
  void showDropDown(Rect anchor, const std::vector<std::optional<std::string>>& items, int selected,
                    std::function<void(int)> chosen) override;
  std::optional<std::string> pickFolder(const std::string& title, const std::string& initial) override;
  // Nobody is there to read it: answered at once.
  void showPlainMessage(const std::string&) override {}

  const std::string& title() const { return title_; }
  const Bitmap& icon() const { return icon_; }
  bool inputEnabled() const { return inputEnabled_; }
  bool isModal() const { return modal_; }
  int presentedFrames() const { return presented_; }
  // As a desktop set to another scale would; the window paints at it from its next frame.
  void setScaleFactor(double scale) { scale_ = scale; }
  int captionDrags() const { return captionDrags_; }
  // The open text entry: type into it and end it as the user would.
  bool hasTextEntry() const { return static_cast<bool>(commit_); }
  void finishTextEntry(std::string text);
  // The open drop-down: its items, and the user's choice.
  bool hasDropDown() const { return static_cast<bool>(chosen_); }
  const std::vector<std::optional<std::string>>& dropDownItems() const { return dropDownItems_; }
  void chooseDropDownItem(int index);

 private:
  std::string title_;
  Bitmap icon_;
  Rect frame_;
  bool created_ = false;
  bool visible_ = false;
  bool minimized_ = false;
  bool inputEnabled_ = true;
  bool modal_ = false;
  int presented_ = 0;
  double scale_ = 1;
  int captionDrags_ = 0;
  std::function<void(std::string)> commit_;
  std::vector<std::optional<std::string>> dropDownItems_;
  std::function<void(int)> chosen_;
  std::optional<std::string> folderAnswer_;
};

}  // namespace skinkit
