/*
 * Prepares the carousel's pictures and plays the slide from one to another. buildStrip draws the
 * captioned pictures side by side into one wide image, registered as "Merge"; playTransition cuts
 * a picture-wide view out of it at moving offsets and draws each view straight to the window.
 * Neither does anything unless the enabled value is 1. Pictures count from 1, caption indexes and
 * strip cells from 0. The paint manager holds the cut steps by name, so a step once registered is
 * shown again without being redrawn.
 */
#include "window/slide_animator.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "skinkit/font_table.h"
#include "skinkit/text_style.h"
#include "tables/language_table.h"

namespace window {
namespace {

constexpr int kCaptionPoints = 11;
constexpr skinkit::Argb kWhite = 0xFFFFFFFF;
constexpr skinkit::Argb kGrey = 0xFF4A4A4A;
constexpr int kWhiteCaptionSoftwareId = 10;

std::string framePath(int k) { return "skin/anima/" + std::to_string(k) + ".png"; }

// 11 points at the 96 dots per inch the pictures are drawn for.
int pointsToPixels(int points) { return points * 96 / 72; }

bool hasSecondFirstPicture(int n) { return n >= 2 && n <= 5; }

}  // namespace

SlideAnimator::SlideAnimator(skinkit::Rect pictureRect, skinkit::Window& window, int enabled, SlideSettings settings)
    : pictureRect_(pictureRect), window_(window), enabled_(enabled), settings_(std::move(settings)) {
  if (enabled_ == 1) buildStrip();
}

void SlideAnimator::collectCaptions() {
  captions_.clear();
  extraCaptions_.clear();
  for (int n = 1;; ++n) {
    skinkit::Control* caption = window_.findControl("anima_text_" + std::to_string(n));
    skinkit::Control* extra = window_.findControl("anima_text_extra_" + std::to_string(n));
    // Numbering ends at the first number with neither control. An empty text still takes its place
    // in the list, which keeps later captions on their pictures; drawCaptions skips it.
    if (!caption && !extra) break;
    if (caption) captions_.push_back(caption->text());
    if (extra) extraCaptions_.push_back(extra->text());
  }
}

void SlideAnimator::drawCaptions(skinkit::Bitmap& frame, int index) const {
  const skinkit::Argb colour = settings_.softwareId == kWhiteCaptionSoftwareId ? kWhite : kGrey;
  skinkit::FontSpec font;
  font.family = tables::languageInfo(settings_.languageIndex).font;
  // Integer arithmetic: 11 * 96 / 72 is 1056 / 72, which gives 14 and drops the fraction.
  font.pixelSize = pointsToPixels(kCaptionPoints);
  if (index < static_cast<int>(captions_.size()) && !captions_[index].empty()) {
    std::string text = captions_[index];
    if (auto marker = text.find("{n}"); marker != std::string::npos) text.replace(marker, 3, "\n");
    skinkit::FontSpec bold = font;
    bold.bold = true;
    frame.drawText(text, bold, colour, {30, 40, 30 + kPictureWidth - 60, 140},
                   skinkit::kAlignCenter | skinkit::kWordBreak);
  }
  if (index < static_cast<int>(extraCaptions_.size()) && !extraCaptions_[index].empty()) {
    frame.drawText(extraCaptions_[index], font, colour, {194, 40, 194 + 178, 105},
                   skinkit::kAlignCenter | skinkit::kAlignVCenter | skinkit::kWordBreak);
  }
}

void SlideAnimator::buildStrip() {
  if (enabled_ != 1) return;
  collectCaptions();
  const int n = settings_.frameCount;
  skinkit::PaintManager& manager = window_.paintManager();
  // Composed at the window's scale, so the pictures and captions stay sharp at scale 2.
  const double scale = manager.scale();
  // One cell more than there are pictures, for the copy of the first one at the end.
  skinkit::Bitmap strip((n + 1) * kPictureWidth, kPictureHeight, scale);
  // The window counted the pictures; asking for one past them would only log it missing.
  for (int k = 1; k <= n; ++k) {
    const skinkit::Bitmap* picture = manager.image(framePath(k));
    // The cells from here on stay undrawn, and "Merge" is registered all the same.
    if (!picture) break;
    skinkit::Bitmap frame(kPictureWidth, kPictureHeight, scale);
    frame.draw(*picture, {0, 0, kPictureWidth, kPictureHeight});
    drawCaptions(frame, k - 1);
    const int x = (k - 1) * kPictureWidth;
    strip.draw(frame, {x, 0, x + kPictureWidth, kPictureHeight});
    if (k == 1) {
      // The copy lets the last picture slide on to the first without running back over the strip:
      // with 4 pictures it lies at 4 widths, next to picture 4 at 3 widths.
      if (hasSecondFirstPicture(n)) strip.draw(frame, {n * kPictureWidth, 0, (n + 1) * kPictureWidth, kPictureHeight});
      manager.addImage("FirstFrame", frame);
    }
  }
  manager.addImage("Merge", strip);
}

std::optional<std::pair<int, int>> SlideAnimator::slideOffsets(int key, int n, int w) {
  // The key is 10 * from + to, and the pair holds the left edges where the view starts and ends.
  // With n = 4, key 41 goes from 3w to 4w, the copy of picture 1, and 14 starts on that copy and
  // goes back to 3w. With n = 5, key 41 runs from 3w back to 0. Equal numbers, such as 33, have no
  // slide.
  switch (key) {
    case 12: return std::pair{0, w};
    case 13: return std::pair{0, 2 * w};
    case 14: return std::pair{n == 4 ? 4 * w : 0, 3 * w};
    case 15: return std::pair{n == 5 ? 5 * w : 0, 4 * w};
    case 21: return std::pair{w, n == 2 ? 2 * w : 0};
    case 23: return std::pair{w, 2 * w};
    case 24: return std::pair{w, 3 * w};
    case 25: return std::pair{w, 4 * w};
    case 31: return std::pair{2 * w, n == 3 ? 3 * w : 0};
    case 32: return std::pair{2 * w, w};
    case 34: return std::pair{2 * w, 3 * w};
    case 35: return std::pair{2 * w, 4 * w};
    case 41: return std::pair{3 * w, n == 4 ? 4 * w : 0};
    case 42: return std::pair{3 * w, w};
    case 43: return std::pair{3 * w, 2 * w};
    case 45: return std::pair{3 * w, 4 * w};
    case 51: return std::pair{4 * w, n == 5 ? 5 * w : 0};
    case 52: return std::pair{4 * w, w};
    case 53: return std::pair{4 * w, 2 * w};
    case 54: return std::pair{4 * w, 3 * w};
    default: return std::nullopt;
  }
}

int SlideAnimator::stepOffset(int start, int end, int step) {
  // The division comes first and drops the remainder, so the last step lands exactly on `end` only
  // when kSlideSteps divides the distance.
  return start < end ? start + ((end - start) / kSlideSteps) * step : start - ((start - end) / kSlideSteps) * step;
}

std::string SlideAnimator::stepImageName(int key, int step) {
  char name[16];
  // Key 12 and step 3 give "1203".
  std::snprintf(name, sizeof name, "%02d%02d", key, step);
  return name;
}

std::string SlideAnimator::playTransition(int from, int to, int delayMs) {
  if (settings_.frameCount == 1 || enabled_ != 1) return {};
  const int key = 10 * from + to;
  const auto offsets = slideOffsets(key, settings_.frameCount);
  if (!offsets) return {};
  skinkit::PaintManager& manager = window_.paintManager();
  const skinkit::Bitmap* strip = manager.image("Merge");
  auto lastShown = std::chrono::steady_clock::time_point();
  for (int i = 1; i <= kSlideSteps; ++i) {
    const std::string name = stepImageName(key, i);
    if (!manager.hasRegisteredImage(name) && strip) {
      const int x = stepOffset(offsets->first, offsets->second, i);
      skinkit::Bitmap step(kPictureWidth, kPictureHeight, strip->scale());
      step.draw(*strip, {0, 0, kPictureWidth, kPictureHeight}, {x, 0, x + kPictureWidth, kPictureHeight});
      manager.addImage(name, step);
    }
    // Blocks the calling thread. The wait counts from just before the previous draw, so drawing
    // time is part of delayMs, and a draw slower than that means no wait.
    if (i > 1) std::this_thread::sleep_until(lastShown + std::chrono::milliseconds(delayMs));
    lastShown = std::chrono::steady_clock::now();
    window_.drawImageDirect(name, pictureRect_, settings_.dots);
  }
  const std::string last = stepImageName(key, kSlideSteps);
  // Without a strip this call registers no step, so the result is empty unless the last step was
  // registered earlier.
  return manager.hasRegisteredImage(last) ? last : std::string();
}

}  // namespace window
