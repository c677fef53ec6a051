/*
 * Validates an administrator's JSON over the built-in deployment values through a table of key
 * rules. Each rule pairs a key with a function that checks one JSON value and writes it into a
 * DeploymentConfig, returning an empty text on success or a complaint otherwise.
 * ParseDeploymentConfig starts from the built-in values and applies the document's keys one by
 * one, stopping at the first unknown key or bad value. LoadDeploymentConfig decides which file, if
 * any, gets parsed.
 */
#include "config/deployment_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/paths.h"
#include "deployment_defaults.h"
#include "settings/ansi_code_page.h"

namespace {

using Json = nlohmann::json;

// Keys are matched exactly and case-sensitively.
struct KeyRule {
  const char* key;
  std::function<std::string(const Json&, DeploymentConfig&)> apply;  // returns the complaint, if any
};

// Builds a rule that accepts any JSON string, the empty one included, and stores it in the given
// member.
std::function<std::string(const Json&, DeploymentConfig&)> TextInto(std::string DeploymentConfig::*member) {
  return [member](const Json& v, DeploymentConfig& c) -> std::string {
    if (!v.is_string()) return "must be a text";
    c.*member = v.get<std::string>();
    return {};
  };
}

// Accepts only JSON true or false; values such as 0, 1 or "true" are refused.
std::function<std::string(const Json&, DeploymentConfig&)> FlagInto(bool DeploymentConfig::*member) {
  return [member](const Json& v, DeploymentConfig& c) -> std::string {
    if (!v.is_boolean()) return "must be true or false";
    c.*member = v.get<bool>();
    return {};
  };
}

std::string EntryPoints(const Json& v, DeploymentConfig& c) {
  // The array must have exactly as many items as entry_points holds. A failure on a later item
  // leaves the earlier items already written.
  if (!v.is_array() || v.size() != c.entry_points.size()) return "must be an array of six texts";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string() || v[i].get<std::string>().empty()) return "must be an array of six texts";
    c.entry_points[i] = v[i].get<std::string>();
  }
  return {};
}

// A web address the connector reads or hands to the browser: http or https, nothing that a
// shell or a browser could read as more than one address. Where the built-in value is none, the
// empty text says so too.
enum class Empty { Refused, MeansNone };
std::function<std::string(const Json&, DeploymentConfig&)> WebAddressInto(std::string DeploymentConfig::*member,
                                                                          Empty empty = Empty::Refused) {
  return [member, empty](const Json& v, DeploymentConfig& c) -> std::string {
    if (!v.is_string()) return "must be a text";
    const std::string s = v.get<std::string>();
    if (s.empty() && empty == Empty::MeansNone) {
      c.*member = s;
      return {};
    }
    if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return "must begin with http:// or https://";
    if (std::any_of(s.begin(), s.end(), [](unsigned char ch) { return ch <= ' ' || ch == 0x7F; })) {
      return "must not hold blanks or control characters";
    }
    c.*member = s;
    return {};
  };
}

// A code page the cipher cannot use would turn every character of a remembered password it does not
// know into "?", silently: refused here, where the administrator sees it.
std::string CodePage(const Json& v, DeploymentConfig& c) {
  if (!v.is_string()) return "must be a text";
  const std::string name = v.get<std::string>();
  // Only a Usable result stores the name; each other outcome returns its own complaint.
  switch (CheckCodePage(name)) {
    case CodePageCheck::Usable: break;
    case CodePageCheck::Unknown: return "must name a code page iconv knows, such as \"windows-1251\"";
    case CodePageCheck::ChangesAscii: return "must name a code page that keeps ASCII as it is, such as \"windows-1251\"";
  }
  c.ansi_code_page = name;
  return {};
}

// Built once on first use; its order is the order DeploymentConfigKeys reports.
const std::vector<KeyRule>& Rules() {
  static const std::vector<KeyRule> rules = {
      {"entry_points", EntryPoints},
      {"excluded_entry_point", TextInto(&DeploymentConfig::excluded_entry_point)},
      {"reference_host", TextInto(&DeploymentConfig::reference_host)},
      {"update_server", WebAddressInto(&DeploymentConfig::update_server)},
      {"linux_download_url", WebAddressInto(&DeploymentConfig::linux_download_url, Empty::MeansNone)},
      {"app_guid", TextInto(&DeploymentConfig::app_guid)},
      {"rdp_client", TextInto(&DeploymentConfig::rdp_client)},
      {"ansi_code_page", CodePage},
      {"rdp_probe_fallback", FlagInto(&DeploymentConfig::rdp_probe_fallback)},
  };
  return rules;
}

}  // namespace

std::vector<std::string_view> DeploymentConfigKeys() {
  std::vector<std::string_view> keys;
  for (const KeyRule& rule : Rules()) keys.emplace_back(rule.key);
  return keys;
}

DeploymentConfig BuiltInDeploymentConfig() {
  // linux_download_url is not set here, so its built-in value is the empty text, which means no
  // address.
  DeploymentConfig c;
  for (std::size_t i = 0; i < c.entry_points.size(); ++i) {
    c.entry_points[i] = std::string(deployment_defaults::kEntryPoints[i]);
  }
  c.excluded_entry_point = deployment_defaults::kExcludedEntryPoint;
  c.reference_host = deployment_defaults::kReferenceHost;
  c.update_server = deployment_defaults::kUpdateServer;
  c.app_guid = deployment_defaults::kAppGuid;
  c.rdp_client = deployment_defaults::kRdpClient;
  c.ansi_code_page = deployment_defaults::kAnsiCodePage;
  c.rdp_probe_fallback = deployment_defaults::kRdpProbeFallback;
  return c;
}

DeploymentConfigResult ParseDeploymentConfig(const std::string& json_text, const std::string& source) {
  DeploymentConfigResult result{BuiltInDeploymentConfig(), {}};
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  const Json doc = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    result.error = source + ": not valid JSON";
    return result;
  }
  if (!doc.is_object()) {
    result.error = source + ": must hold one JSON object";
    return result;
  }
  // Keys are applied one at a time, so on an error the returned config already holds the values
  // applied before the bad key.
  for (const auto& item : doc.items()) {
    const std::string& key = item.key();
    const Json& value = item.value();
    const auto& rules = Rules();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const KeyRule& r) { return key == r.key; });
    // An unknown key ends the whole parse, not just that entry.
    if (rule == rules.end()) {
      result.error = source + ": unknown key \"" + key + "\"";
      return result;
    }
    if (std::string complaint = rule->apply(value, result.config); !complaint.empty()) {
      result.error = source + ": \"" + key + "\" " + complaint;
      return result;
    }
  }
  return result;
}

std::vector<std::filesystem::path> DeploymentConfigFolders(const std::filesystem::path& executable_folder) {
  std::vector<std::filesystem::path> folders{executable_folder};
  // An empty build-time system folder means the platform has none.
  if (!deployment_defaults::kSystemConfigFolder.empty()) {
    folders.emplace_back(deployment_defaults::kSystemConfigFolder);
  }
  return folders;
}

DeploymentConfigResult LoadDeploymentConfig(const std::vector<std::filesystem::path>& folders) {
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path file = folder / kDeploymentConfigFileName;
    std::error_code ec;
    // An error while checking for the file counts as no file, and the next folder is tried.
    if (!std::filesystem::exists(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that exists but whose stream has failed ends the search with the built-in values and
    // an error; later folders are not tried.
    if (!in) {
      return {BuiltInDeploymentConfig(), paths::ToUtf8(file) + ": cannot be read"};
    }
    // The first existing file decides, and its parse result is returned as is, error included.
    return ParseDeploymentConfig(content.str(), paths::ToUtf8(file));
  }
  return {BuiltInDeploymentConfig(), {}};
}
