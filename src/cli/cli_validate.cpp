// The three outputs of validate. All of them list the problems in the core's order, so two runs on the
// same project give the same bytes and a pipeline can compare them.
#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "cli/cli.h"
#include "ppr/store/file_util.h"
#include "ppr/store/settings.h"
#include "ppr/model/text_util.h"

namespace cli {
namespace {

constexpr const char* kSarifSchema = "https://json.schemastore.org/sarif-2.1.0.json";

std::string count_text(std::size_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The subjects in the order of the JSON keys; absent ones left out. Each is given as it is held: a name,
// or the list of routes.
template <class Visit>
void for_each_subject(const ppr::Problem& p, Visit&& visit) {
  if (p.pin) visit("pin", *p.pin);
  if (!p.routes.empty()) visit("routes", p.routes);
  if (p.ip) visit("ip", *p.ip);
  if (p.domain) visit("domain", *p.domain);
  if (p.property) visit("property", *p.property);
}

// Names in a project or a chip description may hold any character, control characters included. In a line
// of the text output a NUL, a line break or an ESC would cut the line or reach the terminal as a command,
// so every control character (C0, DEL and, in UTF-8, C1) is written as \u followed by four lower-case
// hexadecimal digits, the spelling of the JSON and SARIF outputs, and a backslash is doubled so that
// such an escape cannot be mistaken for one that was in the name.
void append_visible(std::string& out, std::string_view text) {
  // Runs of characters that stay as they are are appended whole.
  std::size_t run = 0;
  const auto escape = [&](std::size_t i, unsigned char code, std::size_t length) {
    out.append(text.substr(run, i - run));
    if (code == '\\') {
      out += "\\\\";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      const char digits[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xf]};
      out.append(digits, sizeof digits);
    }
    run = i + length;
  };
  // The bytes that may start an escape: C0, DEL, the backslash and the lead byte of the C1 characters.
  static const std::array<bool, 256> kMayEscape = [] {
    std::array<bool, 256> t{};
    for (unsigned c = 0; c < 0x20; ++c) t[c] = true;
    t[0x7f] = t['\\'] = t[0xc2] = true;
    return t;
  }();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kMayEscape[c]) continue;
    if (c < 0x20 || c == 0x7f || c == '\\') {
      escape(i, c, 1);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      escape(i, static_cast<unsigned char>(text[i + 1]), 2);
      ++i;
    }
  }
  out.append(text.substr(run));
}

std::string text_output(const std::vector<ppr::Problem>& problems) {
  // Appended piece by piece: a report of a large project has a line for each of thousands of problems.
  std::string out;
  for (const ppr::Problem& p : problems) {
    out += ppr::severity_name(p.severity);
    out += ' ';
    out += p.rule;
    out += ": ";
    append_visible(out, p.message[0]);
    out += " [";
    bool first = true;
    for_each_subject(p, [&](const char* key, const auto& value) {
      if (!first) out += ' ';
      first = false;
      out += key;
      out += '=';
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::vector<std::string>>)
        append_visible(out, ppr::join(value, "|"));
      else
        append_visible(out, value);
    });
    out += "]\n";
  }
  const ppr::ProblemCounts c = ppr::count_problems(problems);
  out += fmt::format("{}, {}, {}\n", count_text(c.errors, "error", "errors"),
                     count_text(c.warnings, "warning", "warnings"), count_text(c.infos, "info", "infos"));
  return out;
}

std::string json_output(const std::vector<ppr::Problem>& problems, const ValidatedProject& project) {
  ppr::Json list = ppr::Json::array();
  for (const ppr::Problem& p : problems) {
    ppr::Json item = ppr::Json::object();
    item["severity"] = ppr::severity_name(p.severity);
    item["rule"] = p.rule;
    item["message"] = p.message[0];
    for_each_subject(p, [&](const char* key, const auto& value) { item[key] = value; });
    list.push_back(std::move(item));
  }
  ppr::Json root = ppr::Json::object();
  root["project"] = project.name;
  root["chip"] = project.chip;
  root["problems"] = std::move(list);
  return ppr::dump_json(root) + "\n";
}

// RFC 3986 percent-encoding of a path: everything but unreserved characters and "/" is escaped.
std::string uri_path(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep)
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// The project file as an artifact URI: a relative path stays relative (code-scanning services resolve it
// against the checked-out repository), an absolute one becomes a file URI.
std::string artifact_uri(const fs::path& file) {
  const fs::path normal = file.lexically_normal();
  const std::string path = normal.generic_string();
  if (!normal.is_absolute()) return uri_path(path);
  // A path that starts with a drive ("C:/...") has the drive as the first segment of the URI's path,
  // "file:///C:/...", with its colon kept so that viewers on Windows find the file.
  if (path.size() >= 2 && path[1] == ':') return "file:///" + path.substr(0, 2) + uri_path(path.substr(2));
  return "file://" + uri_path(path);
}

const char* sarif_level(ppr::Severity s) {
  switch (s) {
    case ppr::Severity::Error:
      return "error";
    case ppr::Severity::Warning:
      return "warning";
    case ppr::Severity::Info:
      return "note";
  }
  return "error";
}

std::string sarif_output(const std::vector<ppr::Problem>& problems, const ValidatedProject& project) {
  const std::vector<ppr::RuleInfo>& catalogue = ppr::rule_catalogue();
  ppr::Json rules = ppr::Json::array();
  for (const ppr::RuleInfo& info : catalogue) {
    ppr::Json rule = ppr::Json::object();
    rule["id"] = info.id;
    rule["shortDescription"] = {{"text", info.description[0]}};
    rule["defaultConfiguration"] = {{"level", sarif_level(info.severity)}};
    rules.push_back(std::move(rule));
  }

  const std::string uri = artifact_uri(project.file);
  ppr::Json results = ppr::Json::array();
  for (const ppr::Problem& p : problems) {
    ppr::Json result = ppr::Json::object();
    result["ruleId"] = p.rule;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
      if (catalogue[i].id == p.rule) result["ruleIndex"] = i;
    result["level"] = sarif_level(p.severity);
    result["message"] = {{"text", p.message[0]}};
    ppr::Json location = ppr::Json::object();
    location["physicalLocation"] = {{"artifactLocation", {{"uri", uri}, {"index", 0}}}};
    result["locations"] = ppr::Json::array({std::move(location)});
    ppr::Json subjects = ppr::Json::object();
    for_each_subject(p, [&](const char* key, const auto& value) { subjects[key] = value; });
    result["properties"] = std::move(subjects);
    results.push_back(std::move(result));
  }

  ppr::Json driver = ppr::Json::object();
  driver["name"] = "muxsmith-cli";
  driver["version"] = ppr::Settings().app_version;
  driver["rules"] = std::move(rules);
  ppr::Json run = ppr::Json::object();
  run["tool"] = {{"driver", std::move(driver)}};
  ppr::Json artifact = ppr::Json::object();
  artifact["location"] = {{"uri", uri}};
  run["artifacts"] = ppr::Json::array({std::move(artifact)});
  run["results"] = std::move(results);
  run["properties"] = {{"project", project.name}, {"chip", project.chip}};

  ppr::Json log = ppr::Json::object();
  log["version"] = "2.1.0";
  log["$schema"] = kSarifSchema;
  log["runs"] = ppr::Json::array({std::move(run)});
  return ppr::dump_json(log) + "\n";
}

}  // namespace

std::string validate_text(Format format, const std::vector<ppr::Problem>& problems, const ValidatedProject& project) {
  switch (format) {
    case Format::Json:
      return json_output(problems, project);
    case Format::Sarif:
      return sarif_output(problems, project);
    case Format::Text:
      break;
  }
  return text_output(problems);
}

}  // namespace cli
