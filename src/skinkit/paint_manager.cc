/*
 * Keeps what the controls of one window share and passes their requests on to that window.
 * Pictures are found by registered name first, then read from the skin source and kept decoded,
 * with a key that holds path, mask and scale. Requests to repaint, lay out, forget a control or
 * open native input go through handlers the window sets, and do nothing while none is set.
 */
#include "skinkit/paint_manager.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "log/log.h"
#include "skinkit/control.h"

namespace skinkit {

PaintManager::PaintManager(std::shared_ptr<const ResourceSource> source) : source_(std::move(source)) {}

// Members are destroyed in reverse order of declaration, which would end groups_ before root_,
// hence the explicit reset.
PaintManager::~PaintManager() {
  // The tree goes first: its options leave their groups while the groups still exist.
  root_.reset();
}

void PaintManager::setRoot(std::unique_ptr<Control> root) {
  // The handler runs while the old tree still exists, so it can still use the pointer it is given.
  if (root_) controlRemoved(root_.get());
  root_ = std::move(root);
  if (root_) root_->attach(this, nullptr);
}

std::unique_ptr<Control> PaintManager::takeRoot() {
  if (root_) controlRemoved(root_.get());
  return std::move(root_);
}

Control* PaintManager::findControl(std::string_view name) const {
  if (!root_ || name.empty()) return nullptr;
  return root_->findByName(name);
}

Control* PaintManager::findControlAt(Point p) const { return root_ ? root_->findAt(p) : nullptr; }

namespace {

// The twins the skin tools paint beside each picture, in the order a scale prefers them: the
// smallest at or above it (drawn down a little, never blown up), then the larger ones below.
std::vector<double> twinScalesFor(double scale) {
  // Scale 1.25 gives 1.5 then 2; scale 1.75 gives 2 then 1.5; scale 3 has no twin at or above it
  // and gives 2 then 1.5.
  static constexpr double kTwins[] = {1.5, 2};
  std::vector<double> order;
  if (scale <= 1) return order;
  for (double twin : kTwins)
    if (twin >= scale) order.push_back(twin);
  for (auto it = std::rbegin(kTwins); it != std::rend(kTwins); ++it)
    if (*it < scale) order.push_back(*it);
  return order;
}

}  // namespace

// The result points into a std::map, whose entries stay in place when others are added. A
// registered picture's pointer ends with removeImage(). Registered names match exactly, while
// paths are normalised and lower-cased for the cache.
const Bitmap* PaintManager::image(const std::string& nameOrPath, std::optional<Argb> mask) {
  if (nameOrPath.empty()) return nullptr;
  if (auto it = registered_.find(nameOrPath); it != registered_.end()) return &it->second;
  std::string key = toLower(normalizeResourcePath(nameOrPath));
  if (mask) key += "#" + std::to_string(*mask);
  if (scale_ > 1) key += scaledPicturePath("", scale_);
  // An empty bitmap in the cache marks a picture that failed before, so the source is not read
  // again for it.
  if (auto it = decoded_.find(key); it != decoded_.end()) return it->second.empty() ? nullptr : &it->second;
  Bitmap bitmap;
  std::optional<std::string> bytes;
  double bytesScale = 1;
  for (double twin : twinScalesFor(scale_)) {
    if (!source_ || (bytes = source_->read(scaledPicturePath(nameOrPath, twin)))) {
      if (bytes) bytesScale = twin;
      break;
    }
  }
  // No twin was found, or the scale is 1: the plain file is read and bytesScale stays 1.
  if (!bytes && source_) bytes = source_->read(nameOrPath);
  if (!bytes) {
    LOG(INFO) << " Skin image not found: " << nameOrPath;
  } else {
    bitmap = Bitmap::decode(*bytes, mask);
    bitmap.setScale(bytesScale);
    if (bitmap.empty()) LOG(INFO) << " Skin image cannot be decoded: " << nameOrPath;
  }
  // A missing picture is remembered too, so it is reported once.
  auto& slot = decoded_[key] = std::move(bitmap);
  return slot.empty() ? nullptr : &slot;
}

// Pictures decoded for the former scale stay cached under their own keys, so a return to it finds
// them again. Values below 1 are ignored.
void PaintManager::setScale(double scale) {
  if (scale < 1 || scale == scale_) return;
  scale_ = scale;
  invalidate(root_ ? root_->pos() : Rect{});
}

void PaintManager::setMirrored(bool mirrored) {
  if (mirrored == mirrored_) return;
  mirrored_ = mirrored;
  needRelayout();
}

bool PaintManager::addImage(const std::string& name, Bitmap bitmap) {
  if (name.empty() || registered_.count(name)) return false;
  registered_.emplace(name, std::move(bitmap));
  return true;
}

bool PaintManager::hasRegisteredImage(const std::string& name) const { return registered_.count(name) != 0; }

void PaintManager::removeImage(const std::string& name) { registered_.erase(name); }

void PaintManager::setDefaultDisabledColor(Argb color) {
  disabledTextColor_ = color;
  invalidate({});
}

// A second list for the same class replaces the first; the two are not merged.
void PaintManager::setDefaultAttributes(const std::string& className, const std::string& attributeList) {
  defaults_[toLower(className)] = attributeList;
}

const std::string* PaintManager::defaultAttributes(std::string_view className) const {
  auto it = defaults_.find(toLower(className));
  return it == defaults_.end() ? nullptr : &it->second;
}

// An option joins a group once, however often it is added, and members keep the order in which
// they joined.
void PaintManager::addOptionToGroup(const std::string& group, Option* option) {
  auto& members = groups_[group];
  if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void PaintManager::removeOptionFromGroup(const std::string& group, Option* option) {
  auto it = groups_.find(group);
  if (it == groups_.end()) return;
  std::erase(it->second, option);
}

const std::vector<Option*>& PaintManager::optionGroup(const std::string& group) const {
  // The function returns a reference, so an unknown group needs an empty list that outlives the
  // call.
  static const std::vector<Option*> kNone;
  auto it = groups_.find(group);
  return it == groups_.end() ? kNone : it->second;
}

// The sink gets a reference to this call's own copy, so changes it makes do not reach the sender.
void PaintManager::sendNotify(Notification msg) {
  if (sink_) sink_->notify(msg);
}

void PaintManager::invalidate(Rect area) {
  if (invalidate_) invalidate_(area);
}

void PaintManager::needRelayout() {
  if (relayout_) relayout_();
}

void PaintManager::controlRemoved(Control* control) {
  if (removed_) removed_(control);
}

void PaintManager::requestNativeInput(Control* control) {
  if (nativeInput_) nativeInput_(control);
}

}  // namespace skinkit
