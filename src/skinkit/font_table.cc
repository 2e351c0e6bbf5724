/*
 * Stores fonts by id, where a repeated id replaces the earlier font and a flagged one also becomes
 * the default.
 */
#include "skinkit/font_table.h"

namespace skinkit {

void FontTable::add(int id, FontSpec font, bool isDefault) {
  // Copied first, because the next line moves font away.
  if (isDefault) default_ = font;
  fonts_[id] = std::move(font);
}

const FontSpec& FontTable::get(int id) const {
  auto it = fonts_.find(id);
  return it == fonts_.end() ? default_ : it->second;
}

}  // namespace skinkit
