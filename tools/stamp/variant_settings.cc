/*
 * Edits configure.xml as plain text rather than through an XML parser, so everything outside the
 * changed values stays byte for byte. labelText finds a value's range, and readLabel and
 * writeLabel copy or replace it for readSettings and writeSettings. refusal is a separate step:
 * the writer neither checks nor escapes, so values should pass it first.
 */
#include "variant_settings.h"

#include <array>
#include <regex>

namespace stamp {

namespace {

// The languages with a product page label of their own (configure.xml).
constexpr std::array<const char*, 10> kProductPageLanguages = {
    "english", "japanese", "german", "russian", "french", "spanish", "portuguese", "italiano", "chinesesimp", "chinesetrad"};

// Where a label's text value lies: [begin, end) of the attribute's content.
std::optional<std::pair<std::size_t, std::size_t>> labelText(std::string_view xml, std::string_view name) {
  // The match is literal: name first, then text, one space between, double quotes. For Site_id
  // with the text 12, the opening is 28 characters long, so the range is [at + 28, at + 30).
  const std::string opening = "<Label name=\"" + std::string(name) + "\" text=\"";
  const std::size_t at = xml.find(opening);
  // A label that occurs twice counts as missing, since it would be unclear which one to change.
  if (at == std::string_view::npos || xml.find(opening, at + 1) != std::string_view::npos) return std::nullopt;
  const std::size_t begin = at + opening.size();
  const std::size_t end = xml.find('"', begin);
  if (end == std::string_view::npos) return std::nullopt;
  return std::make_pair(begin, end);
}

std::optional<std::string> readLabel(std::string_view xml, std::string_view name) {
  const auto where = labelText(xml, name);
  if (!where) return std::nullopt;
  return std::string(xml.substr(where->first, where->second - where->first));
}

bool writeLabel(std::string& xml, std::string_view name, const std::string& value) {
  // Searched anew for each write, because an earlier replacement of another length shifts the
  // offsets behind it.
  const auto where = labelText(xml, name);
  if (!where) return false;
  xml.replace(where->first, where->second - where->first, value);
  return true;
}

}  // namespace

std::optional<VariantSettings> readSettings(std::string_view configureXml) {
  VariantSettings settings;
  // The English label stands for the product page of all languages; the other nine are not
  // compared with it.
  const std::pair<const char*, std::string*> labels[] = {
      {"Downloader_id", &settings.downloaderId}, {"Software_id", &settings.softwareId},
      {"Site_id", &settings.siteId},             {"Language_id", &settings.languageId},
      {"ProductSize", &settings.productSize},    {"product_url_english", &settings.productUrl}};
  for (const auto& [name, value] : labels) {
    auto text = readLabel(configureXml, name);
    if (!text) return std::nullopt;
    *value = std::move(*text);
  }
  return settings;
}

std::string refusal(const VariantSettings& settings) {
  const std::pair<const char*, const std::string*> ids[] = {{"WAYLOFT_DOWNLOADER_ID", &settings.downloaderId},
                                                            {"WAYLOFT_SOFTWARE_ID", &settings.softwareId},
                                                            {"WAYLOFT_SITE_ID", &settings.siteId},
                                                            {"WAYLOFT_LANGUAGE_ID", &settings.languageId}};
  // regex_match must cover the whole value, so an empty string, "-1" and "12a" are refused while
  // "007" passes. The first setting that fails decides the message.
  static const std::regex decimal("[0-9]+");
  for (const auto& [name, value] : ids) {
    if (!std::regex_match(*value, decimal)) return std::string(name) + " must be a decimal number, not '" + *value + "'";
  }
  // Both are written into XML attributes: nothing that would end one or start markup.
  static const std::regex size("[^\"<>&]*");
  if (!std::regex_match(settings.productSize, size)) return "WAYLOFT_PRODUCT_SIZE must not hold quotes, <, > or &";
  static const std::regex page("https?://[^\"<>&' ]+");
  // An empty product page is allowed; the pattern alone would refuse it.
  if (!settings.productUrl.empty() && !std::regex_match(settings.productUrl, page)) {
    return "WAYLOFT_PRODUCT_URL must be an http(s) URL without quotes, <, > or &";
  }
  return {};
}

bool writeSettings(std::string& configureXml, const VariantSettings& settings) {
  // Works on a copy, so a label missing halfway leaves the caller's text as it was.
  std::string xml = configureXml;
  bool written = writeLabel(xml, "Downloader_id", settings.downloaderId) &&
                 writeLabel(xml, "Software_id", settings.softwareId) && writeLabel(xml, "Site_id", settings.siteId) &&
                 writeLabel(xml, "Language_id", settings.languageId) &&
                 writeLabel(xml, "ProductSize", settings.productSize);
  for (const char* language : kProductPageLanguages) {
    // Once one write has failed, the && skips the remaining ones.
    written = written && writeLabel(xml, std::string("product_url_") + language, settings.productUrl);
  }
  if (written) configureXml = std::move(xml);
  return written;
}

}  // namespace stamp
