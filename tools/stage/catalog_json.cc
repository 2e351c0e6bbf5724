/*
 * Turns a JSON document into calls on a Catalog and a FaultBoard. Both entry points parse the text
 * into a tree and let a Parser check it, which queues one closure for each accepted entry. finish
 * then runs the queue in order or, after a failed check, drops it and reports the error. The
 * closures run one by one and Catalog locks for each call, so a request served meanwhile can see
 * some of a document's changes before the rest.
 */
#include "stage/catalog_json.h"

#include <json/json.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace stage {
namespace {

// Every change of a document is collected first and applied only when all of it parsed.
using Change = std::function<void()>;

// One Parser serves one document. A section method returns false at its first bad entry and leaves
// the closures queued so far, which finish then does not run. Closures hold the catalog or board
// by reference but the parsed values by copy, since the locals they came from are gone when they
// run.
struct Parser {
  std::string error;
  std::vector<Change> changes;

  bool fail(const std::string& message) {
    // The first message wins. Returning false lets a check report and leave in one `return
    // fail(...)`.
    if (error.empty()) error = message;
    return false;
  }

  // Gives a downloader element its text: a string as it is, null as empty, anything else as JSON,
  // so 5 becomes "5" and true becomes "true".
  static std::string text(const Json::Value& value) {
    return value.isString() ? value.asString() : value.isNull() ? std::string() : Json::writeString(compact(), value);
  }

  static Json::StreamWriterBuilder compact() {
    Json::StreamWriterBuilder writer;
    // An empty indentation keeps arrays and objects on one line.
    writer["indentation"] = "";
    return writer;
  }

  bool integer(const Json::Value& object, const char* key, std::int64_t& out, const std::string& where) {
    // A missing key succeeds and leaves `out` as the caller set it, which is how defaults work
    // here. A key that is present must hold a whole number: null and 1.5 both fail.
    if (!object.isMember(key)) return true;
    if (!object[key].isIntegral()) return fail(where + ": \"" + key + "\" must be a whole number");
    out = object[key].asInt64();
    return true;
  }

  bool faults(const Json::Value& value, const std::string& where, Faults& out) {
    if (!value.isObject()) return fail(where + ": faults must be an object");
    static const char* kKnown[] = {"throttle", "stall_after", "drop_after", "range_total_offset", "ignore_range",
                                   "range_shift", "status", "delay_ms", "redirect_loop", "times", "fail_first", "no_validators"};
    // Unknown names are refused so that a misspelt fault does not silently do nothing. A new fault
    // must be added to kKnown as well as read below.
    for (const auto& key : value.getMemberNames()) {
      if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* known) { return key == known; })) {
        return fail(where + ": unknown fault \"" + key + "\"");
      }
    }
    std::int64_t throttle = 0, offset = 0, status = 0, delay = 0, times = 0, failFirst = 0;
    // -1 marks an absent key because 0 is a real value: drop_after 0 sets dropAfterBytes to 0,
    // while without the key the member is not assigned.
    std::int64_t stall = -1, drop = -1;
    if (!integer(value, "throttle", throttle, where) || !integer(value, "stall_after", stall, where) ||
        !integer(value, "drop_after", drop, where) || !integer(value, "range_total_offset", offset, where) ||
        !integer(value, "status", status, where) || !integer(value, "delay_ms", delay, where) ||
        !integer(value, "times", times, where) || !integer(value, "fail_first", failFirst, where)) {
      return false;
    }
    // The isMember tests tell a written -1, which is refused, from the -1 that marks an absent
    // key.
    if (throttle < 0 || delay < 0 || times < 0 || failFirst < 0 || (value.isMember("stall_after") && stall < 0) ||
        (value.isMember("drop_after") && drop < 0)) {
      return fail(where + ": fault values cannot be negative");
    }
    // 0 is what an absent key leaves, so it skips the range test; fail_first below relies on it to
    // see that no status was chosen.
    if (status != 0 && (status < 100 || status > 599)) return fail(where + ": status must be an HTTP status");
    out.throttleBytesPerSecond = static_cast<std::uint64_t>(throttle);
    if (stall >= 0) out.stallAfterBytes = static_cast<std::uint64_t>(stall);
    if (drop >= 0) out.dropAfterBytes = static_cast<std::uint64_t>(drop);
    out.rangeTotalOffset = static_cast<int>(offset);
    out.ignoreRange = value.get("ignore_range", false).asBool();
    // Only negative shifts are kept: -4 stays -4, while 4 becomes 0.
    out.rangeShift = std::min<std::int64_t>(0, value.get("range_shift", 0).asInt64());
    out.redirectLoop = value.get("redirect_loop", false).asBool();
    out.omitValidators = value.get("no_validators", false).asBool();
    out.status = static_cast<int>(status);
    out.headerDelay = std::chrono::milliseconds(delay);
    out.times = static_cast<int>(times);
    // Takes precedence over "times": times 5 with fail_first 2 stores 2. A given status such as
    // 503 is kept.
    if (failFirst > 0) {
      // Fail the first K requests, then answer normally.
      out.times = static_cast<int>(failFirst);
      if (out.status == 0) out.status = 500;
    }
    return true;
  }

  bool faultsTable(const Json::Value& table, FaultBoard& board) {
    if (!table.isObject()) return fail("faults: must be an object of paths");
    for (const auto& path : table.getMemberNames()) {
      // kEveryPath is tested first so that it reaches the board unchanged; other keys get the
      // leading slash that urlPath gives.
      const std::string key = path == kEveryPath ? path : urlPath(path);
      // null clears the path's entry, while an empty object still sets one, with no fault chosen.
      if (table[path].isNull()) {
        changes.push_back([&board, key] { board.clear(key); });
        continue;
      }
      Faults parsed;
      if (!faults(table[path], "faults \"" + path + "\"", parsed)) return false;
      changes.push_back([&board, key, parsed] { board.set(key, parsed); });
    }
    return true;
  }

  bool downloaders(const Json::Value& table, Catalog& catalog) {
    static const std::pair<const char*, DownloaderAnswer::Kind> kKinds[] = {
        {"document", DownloaderAnswer::Kind::Document},
        {"error-page", DownloaderAnswer::Kind::ErrorPage},
        {"broken-xml", DownloaderAnswer::Kind::BrokenXml},
        {"truncated", DownloaderAnswer::Kind::Truncated}};
    for (const auto& key : table.getMemberNames()) {
      const Json::Value& entry = table[key];
      const std::string where = "downloaders \"" + key + "\"";
      if (!entry.isObject()) return fail(where + ": must be an object");
      DownloaderAnswer answer;
      const std::string kind = entry.get("answer", "document").asString();
      const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind == k.first; });
      if (found == std::end(kKinds)) return fail(where + ": unknown answer \"" + kind + "\"");
      answer.kind = found->second;
      // The default follows the kind, and integer() replaces it only when the entry has its own
      // status.
      answer.status = answer.kind == DownloaderAnswer::Kind::ErrorPage ? 502 : 200;
      std::int64_t status = answer.status;
      if (!integer(entry, "status", status, where)) return false;
      answer.status = static_cast<int>(status);
      answer.before = entry.get("before", "").asString();
      answer.after = entry.get("after", "").asString();
      // The remaining members become child elements, so these four names cannot be used for one.
      // jsoncpp lists members sorted by name: {"b": 1, "a": 2} yields a, then b.
      for (const auto& name : entry.getMemberNames()) {
        if (name == "answer" || name == "status" || name == "before" || name == "after") continue;
        answer.elements.emplace_back(name, text(entry[name]));
      }
      changes.push_back([&catalog, key, answer] { catalog.setDownloader(key, answer); });
    }
    return true;
  }

  bool crossEnds(const Json::Value& table, Catalog& catalog) {
    for (const auto& id : table.getMemberNames()) {
      const Json::Value& entry = table[id];
      CrossEndAnswer answer;
      // A bare number is short for an object with only a status: 404 and {"status": 404} queue the
      // same answer.
      if (entry.isIntegral()) {
        answer.status = entry.asInt();
      } else if (entry.isObject()) {
        answer.status = entry.get("status", 200).asInt();
        answer.body = entry.get("body", "").asString();
      } else {
        return fail("cross_end \"" + id + "\": a status or an object");
      }
      changes.push_back([&catalog, id, answer] { catalog.setCrossEnd(id, answer); });
    }
    return true;
  }

  bool files(const Json::Value& table, Catalog& catalog) {
    for (const auto& name : table.getMemberNames()) {
      const Json::Value& entry = table[name];
      const std::string where = "files \"" + name + "\"";
      if (!entry.isObject()) return fail(where + ": must be an object");
      ServedFile file;
      // "text" wins when both are given. The body is made during parsing, and the queued closure
      // shares it by pointer instead of copying its bytes.
      if (entry.isMember("text")) {
        file.body = std::make_shared<MemoryBody>(entry["text"].asString());
      } else if (entry.isMember("size")) {
        if (!entry["size"].isIntegral() || entry["size"].asInt64() < 0) return fail(where + ": bad size");
        file.body = std::make_shared<PatternBody>(entry["size"].asUInt64(), entry.get("seed", 0).asUInt64());
      } else {
        return fail(where + ": needs \"text\" or \"size\"");
      }
      file.options.contentType = entry.get("content_type", file.options.contentType).asString();
      file.options.cfCacheStatus = entry.get("cf_cache_status", "").asString();
      file.options.cfRay = entry.get("cf_ray", "").asString();
      // "/a" and "a" end at the same catalog path. jsoncpp lists "/a" first, so the entry written
      // as "a" is the one that stays.
      changes.push_back([&catalog, name, file] { catalog.addFile(name, file); });
    }
    return true;
  }

  bool redirects(const Json::Value& table, Catalog& catalog) {
    for (const auto& path : table.getMemberNames()) {
      const Json::Value& entry = table[path];
      if (entry.isNull()) {
        changes.push_back([&catalog, path] { catalog.removeRedirect(path); });
        continue;
      }
      Redirect redirect;
      // A plain string keeps the default status of 302; an object needs a string "to" and may
      // choose its own status.
      if (entry.isString()) {
        redirect.target = entry.asString();
      } else if (entry.isObject() && entry["to"].isString()) {
        redirect.target = entry["to"].asString();
        redirect.status = entry.get("status", 302).asInt();
      } else {
        return fail("redirects \"" + path + "\": a target or {\"to\": ..., \"status\": ...}");
      }
      changes.push_back([&catalog, path, redirect] { catalog.addRedirect(path, redirect); });
    }
    return true;
  }

  bool pages(const Json::Value& table, Catalog& catalog) {
    for (const auto& path : table.getMemberNames()) {
      // null is refused here, unlike in redirects and answers, because the catalog has no call to
      // remove a page.
      if (!table[path].isString()) return fail("pages \"" + path + "\": the link must be text");
      changes.push_back([&catalog, path, link = table[path].asString()] { catalog.addDownloadPage(path, link); });
    }
    return true;
  }

  bool answers(const Json::Value& table, Catalog& catalog) {
    for (const auto& path : table.getMemberNames()) {
      const Json::Value& entry = table[path];
      const std::string where = "answers \"" + path + "\"";
      if (entry.isNull()) {
        changes.push_back([&catalog, path] { catalog.removeAnswer(path); });
        continue;
      }
      if (!entry.isObject()) return fail(where + ": must be an object");
      CannedAnswer answer;
      answer.status = entry.get("status", 200).asInt();
      answer.body = entry.get("body", "").asString();
      answer.contentType = entry.get("content_type", answer.contentType).asString();
      if (entry.isMember("service")) {
        answer.service = serviceFromName(entry["service"].asString());
        // An unknown name must fail: an empty `service` would make the answer apply to requests of
        // every service.
        if (!answer.service) return fail(where + ": unknown service");
      }
      changes.push_back([&catalog, path, answer] { catalog.setAnswer(path, answer); });
    }
    return true;
  }
};

bool parseDocument(const std::string& text, Json::Value& root, std::string& error) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &error)) return false;
  // The callers list members by name, which jsoncpp allows only on an object or null, so an array
  // or a plain value is refused even though it is valid JSON.
  if (!root.isObject()) {
    error = "the document must be a JSON object";
    return false;
  }
  return true;
}

// Returns 0 after running the queue, or -1 without running any of it. `error` may be null, and on
// success it is left untouched.
int finish(Parser& parser, bool ok, std::string* error) {
  if (!ok) {
    if (error) *error = parser.error;
    return -1;
  }
  for (const auto& change : parser.changes) change();
  return 0;
}

}  // namespace

int applyCatalogJson(const std::string& text, Catalog& catalog, FaultBoard& faults, std::string* error) {
  Json::Value root;
  Parser parser;
  if (!parseDocument(text, root, parser.error)) return finish(parser, false, error);
  using Section = bool (Parser::*)(const Json::Value&, Catalog&);
  // These methods share one signature, so the table can hold pointers to them. "faults" is not
  // among them because faultsTable takes the board; the loop tests that name before it looks at
  // the search result.
  static const std::pair<const char*, Section> kSections[] = {
      {"downloaders", &Parser::downloaders}, {"cross_end", &Parser::crossEnds}, {"files", &Parser::files},
      {"redirects", &Parser::redirects},     {"pages", &Parser::pages},         {"answers", &Parser::answers}};
  bool ok = true;
  // Sections are visited sorted by name, whatever their order in the text, so with errors in both
  // "files" and "pages" the one in "files" is reported.
  for (const auto& name : root.getMemberNames()) {
    const auto* section = std::find_if(std::begin(kSections), std::end(kSections), [&](const auto& s) { return name == s.first; });
    if (name == "faults") {
      ok = parser.faultsTable(root[name], faults);
    } else if (section == std::end(kSections)) {
      ok = parser.fail("unknown section \"" + name + "\"");
    } else if (!root[name].isObject()) {
      ok = parser.fail(name + ": must be an object");
    } else {
      ok = (parser.*(section->second))(root[name], catalog);
    }
    if (!ok) break;
  }
  return finish(parser, ok, error);
}

int applyFaultsJson(const std::string& text, FaultBoard& faults, std::string* error) {
  Json::Value root;
  Parser parser;
  // The && keeps faultsTable away from a root that did not parse. The document is the table
  // itself, so a top-level key is a path and not a section name.
  const bool ok = parseDocument(text, root, parser.error) && parser.faultsTable(root, faults);
  return finish(parser, ok, error);
}

}  // namespace stage
