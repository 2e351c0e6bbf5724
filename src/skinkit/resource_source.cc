/*
 * Brings the paths that layouts write to one spelling and derives from it the name of a picture's
 * scaled twin.
 */
#include "skinkit/resource_source.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace skinkit {

std::string normalizeResourcePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out.push_back(c);
  }
  while (out.rfind("./", 0) == 0) out.erase(0, 2);
  return out;
}

std::string scaledPicturePath(std::string_view path, double scale) {
  std::string out = normalizeResourcePath(path);
  const std::size_t slash = out.rfind('/');
  std::size_t dot = out.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/bg" becomes "a.b/bg@2x".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  std::ostringstream factor;
  // The classic locale writes 1.5 with a point, whatever the global locale.
  factor.imbue(std::locale::classic());
  factor << std::setprecision(3) << scale;
  out.insert(dot, "@" + factor.str() + "x");
  return out;
}

}  // namespace skinkit
