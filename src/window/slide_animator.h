// SlideAnimator: the carousel of the running page. It composes the product pictures
// ("skin/anima/%d.png") with their captions into one strip registered as "Merge" (and the first
// picture as "FirstFrame"), then slides between pictures in 25 steps drawn straight onto the
// window, each step image registered once ("%02d%02d" of key and step) and reused. Window
// thread only; a slide blocks it for its steps.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skinkit/geometry.h"
#include "skinkit/window.h"

namespace window {

inline constexpr int kPictureWidth = 650;
inline constexpr int kPictureHeight = 300;
inline constexpr int kSlideSteps = 25;

struct SlideSettings {
  int frameCount = 0;      // n: pictures that exist
  int languageIndex = 0;   // chooses the captions' font
  int softwareId = 0;      // 10 draws white captions
  // Drawn again over every step: the dots, and the window's buttons that float over the picture.
  std::vector<skinkit::Control*> dots;
};

class SlideAnimator {
 public:
  // Builds the strip at once when enabled.
  SlideAnimator(skinkit::Rect pictureRect, skinkit::Window& window, int enabled, SlideSettings settings);

  void buildStrip();
  // From picture a to picture b (1-based), a step at least `delayMs` after the previous one.
  // Answers the name of the last step's image (picture b), empty when nothing slid.
  std::string playTransition(int from, int to, int delayMs);

  // Strip offsets where the slide of `key` (10·a + b) starts and ends; absent for keys that
  // do not slide.
  static std::optional<std::pair<int, int>> slideOffsets(int key, int frameCount, int width = kPictureWidth);
  // The x of step i (1..25) of a slide from S to E.
  static int stepOffset(int start, int end, int step);
  static std::string stepImageName(int key, int step);

  const std::vector<std::string>& captions() const { return captions_; }
  const std::vector<skinkit::Control*>& overlayForTesting() const { return settings_.dots; }

 private:
  void collectCaptions();
  void drawCaptions(skinkit::Bitmap& frame, int index) const;

  skinkit::Rect pictureRect_;
  skinkit::Window& window_;
  int enabled_;
  SlideSettings settings_;
  std::vector<std::string> captions_;
  std::vector<std::string> extraCaptions_;
};

}  // namespace window
