// CConfigure's side of the update server's <Downloader> document: the query, the mapping of
// the document onto the record, and the download URL of a document for the sub-programs.
#include <tinyxml2.h>

#include <chrono>
#include <cstring>

#include "config/configure.h"
#include "config/download_info_query.h"
#include "config/label_number.h"
#include "log/log.h"

namespace {

// Counted in UTF-8 characters, not bytes.
constexpr std::size_t kSoftwareNameCharacters = 259;

// A steady clock does not follow changes of the system time, so a measured duration cannot come
// out negative.
std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// GetText returns null for an element without text, and a std::string must not be built from null.
std::string elementText(const tinyxml2::XMLElement& element) {
  const char* text = element.GetText();
  return text ? text : "";
}

// The document is parsed with its whitespace preserved, so line breaks around a value arrive here.
// They are removed wherever they stand; blanks and tabs remain.
std::string withoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

// At most `limit` characters of UTF-8 text, never cutting one in two.
std::string firstCharacters(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx and are not counted. With limit 2, "aéb" counts a
    // and the first byte of é, passes over the second, and at b finds the count already 2, so it
    // cuts at byte 3, after the whole é.
    const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (startsCharacter && characters++ == limit) return text.substr(0, i);
  }
  return text;
}

// A leading decimal number (after blanks, with an optional sign); anything else leaves the
// field as it was.
bool hasLeadingNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string_view::npos) return false;
  // One sign at most: " -7" passes, "--7" does not, and a lone "+" fails the length check below.
  if (text[i] == '+' || text[i] == '-') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

template <typename Number>
void readNumber(const std::string& text, Number& field) {
  if (!hasLeadingNumber(text)) return;
  // The width of the field picks the parser: Filesize is 64 bits wide, the ids are plain int.
  if constexpr (sizeof(Number) == sizeof(std::int64_t)) {
    field = parseLabelInt64(text);
  } else {
    field = parseLabelInt(text);
  }
}

// A document that names nothing to download (an empty <Downloader></Downloader>, or a URL of
// another protocol) is no answer: the packed configure.xml is used, as when the server is away.
bool hasUsableDownloadUrl(const tinyxml2::XMLElement& root) {
  const tinyxml2::XMLElement* url = root.FirstChildElement("Download_url");
  if (url == nullptr) return false;
  const std::string text = withoutLineBreaks(elementText(*url));
  for (std::string_view scheme : {"https://", "http://"}) {
    if (text.size() > scheme.size() && std::string_view(text).substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

}  // namespace

int CConfigure::getDownloadInfoXml(bool sync, const DownloadInfoQuery& query) {
  // Ids given with the query win; otherwise the record's own current ids are sent.
  const DownloadInfoQueryIds ids = query.ids.value_or(DownloadInfoQueryIds{Language_id, Downloader_id, Site_id});
  const DownloadInfoUrl target = downloadInfoUrl(ids, query.wow64, hasDownloaderMarker(query.programFolder));
  const char* caller = sync ? "Sync" : "Async";
  LOG(INFO) << " GetDownloaderInfo(" << caller << ")...";

  const auto now = query.tickMs ? query.tickMs : std::function<std::int64_t()>(&steadyMilliseconds);
  const std::int64_t started = now();
  std::string body;
  // Without a fetch function the result is -1 and the body stays empty, which ends in the return
  // of 0 below.
  const int result = query.fetch ? query.fetch(target.url, body) : -1;
  // Whole seconds, rounded down: 2999 ms is reported as 2.
  const std::int64_t elapsedSeconds = (now() - started) / 1000;

  LOG(INFO) << " GetDownloaderInfo(" << caller << ", " << target.logLabel << ") return " << result;
  if (query.events)
    query.events->sendEvent("Other", sync ? "SyncGetCbsTime" : "AsyncGetCbsTime", std::to_string(elapsedSeconds),
                            false);

  // The body alone decides the outcome; the fetch result is only logged. The timing event above
  // has been sent by now, whether or not a document is found.
  const std::optional<std::string_view> document = cutDownloaderDocument(body);
  if (!document) return 0;
  // The view does not own its characters and body ends with this call, so the record gets its own
  // copy.
  storeDownloadInfoXml(std::string(*document));
  return 1;
}

int CConfigure::parseDownloadInfoXml() {
  const std::optional<std::string> text = downloadInfoXmlText();
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLElement* root = nullptr;
  if (text && document.Parse(text->c_str(), text->size()) == tinyxml2::XML_SUCCESS)
    root = document.FirstChildElement();
  // Checked before the first field is written, so a refused document changes loadState and leaves
  // the other fields alone.
  if (!root || !hasUsableDownloadUrl(*root)) {
    loadState = kNotLoaded;
    return 0;
  }

  // An element that is absent leaves its field as it was, as does a numeric one without a leading
  // number. Unknown names are passed over; Language_id is among them, so the record keeps its own
  // language.
  for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
       element = element->NextSiblingElement()) {
    const std::string_view name = element->Name();
    const std::string value = elementText(*element);
    if (name == "Downloader_id") readNumber(value, Downloader_id);
    else if (name == "Software_id") readNumber(value, Software_id);
    else if (name == "Site_id") readNumber(value, Site_id);
    else if (name == "Downloader_type") readNumber(value, Downloader_type);
    else if (name == "Filesize") readNumber(value, Filesize);
    else if (name == "Software_name") Software_name = firstCharacters(value, kSoftwareNameCharacters);
    else if (name == "Software_version") Software_version = value;
    else if (name == "Process_name") Process_name = withoutLineBreaks(value);
    else if (name == "Install_url") Install_url = value;
    else if (name == "Download_url") Download_url = withoutLineBreaks(value);
    else if (name == "Banner_url") Banner_url = value;
    else if (name == "Licensefile_url") Licensefile_url = value;
    else if (name == "Md5") Md5 = value;
    else if (name == "Extra_download_url") Extra_download_url = withoutLineBreaks(value);
    else if (name == "Cnet_download_url") Cnet_download_url = value;
    else if (name == "Md5_extra") Md5_extra = value;
  }
  loadState = kLoaded;
  loadSource = kSourceServer;
  // Waits for the end of the loop because the two URLs may come in either order in the document.
  addDirectUrls();
  return 1;
}

// Leaves the record untouched and returns the URL text as written, line breaks included.
std::string CConfigure::getDownloadUrlFromXml(std::string_view answer) {
  const std::optional<std::string_view> cut = cutDownloaderDocument(answer);
  if (!cut) return {};
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(cut->data(), cut->size()) != tinyxml2::XML_SUCCESS) return {};
  const tinyxml2::XMLElement* root = document.FirstChildElement();
  const tinyxml2::XMLElement* url = root ? root->FirstChildElement("Download_url") : nullptr;
  return url ? elementText(*url) : std::string();
}
