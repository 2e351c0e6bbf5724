/*
 * Reshapes a flat JSON object into the nested report the collector reads and adds the machine's
 * facts. parseLeniently always yields an object, buildSoftDataReport moves its known members into
 * groups, with defaults for missing ones, and styled writes the text. Members it does not know are
 * dropped.
 */
#include "telemetry/soft_data_report.h"

#include <json/json.h>

#include <memory>

#include "telemetry/text_encoding.h"

namespace weblog {
namespace {

Json::Value parseLeniently(const std::string& text) {
  Json::Value input;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // The result and the errors are not looked at, so text that does not parse does not stop the
  // report.
  reader->parse(text.data(), text.data() + text.size(), &input, &errors);
  // Only an object has members to copy; anything else reports the defaults.
  return input.isObject() ? input : Json::Value(Json::objectValue);
}

std::string styled(const Json::Value& report) {
  // The collector reads the indented form of the classic styled writer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  // jsoncpp keeps members sorted by name, so the groups come out as actions, common, monitor,
  // start, ts, whatever the order of assignment.
  return writer.write(report);
#pragma GCC diagnostic pop
}

}  // namespace

std::string buildSoftDataReport(const std::string& jsonText, const SoftDataFacts& facts) {
  const Json::Value input = parseLeniently(jsonText);
  // Gives the two monitor times a 64-bit default instead of a plain int.
  const Json::Value zero64(Json::Int64{0});
  Json::Value report(Json::objectValue);

  // operator[] creates the missing member, and the reference writes straight into report.
  Json::Value& common = report["common"];
  common["uid"] = base64Encode(facts.macAddress);
  common["session_id"] = facts.sessionId;
  // The default stands in only for an absent member. A present one is copied with its own type, so
  // "pid": "7" stays a string.
  common["pid"] = input.get("pid", 0);
  common["brand"] = input.get("brand", "");
  common["model"] = input.get("model", "");
  common["channel"] = input.get("channel", "");
  common["is_new"] = input.get("is_new", 0);
  common["mac"] = facts.macAddress;
  common["os"] = "Win";
  common["os_version"] = facts.osDescription;
  common["product"] = input.get("product", "");
  common["product_version"] = input.get("product_version", "");
  common["email"] = input.get("email", "");
  common["phone"] = input.get("phone", "");

  // This one has no default: without "entry" the report has no "start" group.
  if (input.isMember("entry")) report["start"]["entry"] = input["entry"];

  Json::Value& actions = report["actions"];
  actions["event_label"] = input.get("event_label", "");
  actions["event_type"] = input.get("event_type", "");
  actions["event_category"] = input.get("event_category", "");
  actions["event_action"] = input.get("event_action", "");

  // This member alone decides whether the group exists; without it the other monitor_ members are
  // ignored.
  if (input.isMember("monitor_type")) {
    Json::Value& monitor = report["monitor"];
    monitor["monitor_type"] = input["monitor_type"];
    monitor["guid"] = input.get("monitor_guid", "");
    Json::Value& param = monitor["param"];
    param["start_time"] = input.get("monitor_start_time", zero64);
    param["error_time"] = input.get("monitor_error_time", zero64);
    param["line_id"] = input.get("monitor_line_id", 0);
    param["error_code"] = input.get("monitor_error_code", "");
    param["total_memory"] = input.get("monitor_total_memory", "");
    param["remain_memory"] = input.get("monitor_remain_memory", "");
    // These two process ids are separate from common.pid: monitor_main_pid 10 and monitor_sub_pid
    // 20 become parent_pid 10 and pid 20 under param.ext.
    param["ext"]["parent_pid"] = input.get("monitor_main_pid", 0);
    param["ext"]["pid"] = input.get("monitor_sub_pid", 0);
    param["ext"]["ext_others"] = input.get("monitor_ext1", "");
    param["user_ext"] = input.get("monitor_user_ext", "");
  }

  // The time comes from the facts; a "ts" in the input has no effect.
  report["ts"] = Json::Int64{facts.timestampMs};
  return styled(report);
}

}  // namespace weblog
