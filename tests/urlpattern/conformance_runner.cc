#include "conformance_runner.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "urlpattern/url_pattern.h"

namespace velkaris::urlpattern::testing {
namespace {

using nlohmann::json;

// Replaces "\uD800"-"\uDFFF" escapes that do not form a pair with "\uFFFD".
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return 0;
    const unsigned value = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    if (value >= 0xD800 && value <= 0xDBFF) return 1;
    if (value >= 0xDC00 && value <= 0xDFFF) return 2;
    return 0;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'u') {
      const int kind = surrogate_at(i);
      if (kind == 1 && surrogate_at(i + 6) == 2) {
        out += text.substr(i, 12);
        i += 12;
        continue;
      }
      out += kind != 0 ? std::string("\\uFFFD") : text.substr(i, 6);
      i += 6;
      continue;
    }
    out += text.substr(i, 2);
    i += 2;
  }
  return out;
}

Init to_init(const json& object) {
  Init init;
  for (Component c : kAllComponents) {
    const std::string key(component_name(c));
    if (object.contains(key)) init[c] = object.at(key).get<std::string>();
  }
  if (object.contains("baseURL")) init.base_url = object.at("baseURL").get<std::string>();
  return init;
}

// Compiles per the constructor arguments; nothing when the call cannot be made in C++.
std::optional<base::Result<UrlPattern>> construct(const json& args) {
  Options options;
  if (!args.empty() && args.back().is_object() && args.size() >= 2) {
    options.ignore_case = args.back().value("ignoreCase", false);
  }
  if (args.empty()) return UrlPattern::compile(Init{}, options);
  const json& first = args[0];
  if (first.is_object()) {
    if (args.size() >= 2 && args[1].is_string()) return std::nullopt;
    return UrlPattern::compile(to_init(first), options);
  }
  const std::string input = first.get<std::string>();
  if (args.size() >= 2 && args[1].is_string()) {
    return UrlPattern::compile(input, args[1].get<std::string>(), options);
  }
  if (args.size() >= 3) return std::nullopt;  // options, then a base URL
  return UrlPattern::compile(input, options);
}

// The pattern string expected for a component the entry does not list.
std::string default_expectation(const json& entry, Component component) {
  const json& args = entry.at("pattern");
  const std::string name(component_name(component));
  if (entry.contains("exactly_empty_components")) {
    for (const json& c : entry.at("exactly_empty_components")) {
      if (c == name) return "";
    }
  }
  const bool dict = !args.empty() && args[0].is_object();
  if (dict && args[0].contains(name) && !args[0].at(name).get<std::string>().empty()) {
    return args[0].at(name).get<std::string>();
  }
  static const std::map<std::string, std::vector<std::string>> kEarlier{
      {"protocol", {}},
      {"username", {}},
      {"password", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (dict) {
    for (const std::string& earlier : kEarlier.at(name)) {
      if (args[0].contains(earlier)) return "*";
    }
  }
  std::optional<url::Url> base;
  if (dict && args[0].contains("baseURL")) {
    base = url::Url::parse(args[0].at("baseURL").get<std::string>());
  } else if (args.size() > 1 && args[1].is_string()) {
    base = url::Url::parse(args[1].get<std::string>());
  }
  if (base && component != Component::kUsername && component != Component::kPassword) {
    switch (component) {
      case Component::kProtocol:
        return std::string(base->scheme());
      case Component::kHostname:
        return std::string(base->hostname());
      case Component::kPort:
        return std::string(base->port());
      case Component::kPathname:
        return std::string(base->pathname());
      case Component::kSearch:
        return std::string(base->search().substr(base->search().empty() ? 0 : 1));
      case Component::kHash:
        return std::string(base->hash().substr(base->hash().empty() ? 0 : 1));
      default:
        break;
    }
  }
  return "*";
}

std::string describe(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "undefined";
}

// Compares one component's match with the expectation; returns a description of a mismatch.
std::string check_component(const json& entry, Component component, const ComponentMatch& got) {
  const std::string name(component_name(component));
  const json& expected_match = entry.at("expected_match");
  std::string input;
  std::map<std::string, std::optional<std::string>> groups;
  if (expected_match.contains(name)) {
    const json& e = expected_match.at(name);
    input = e.at("input").get<std::string>();
    for (const auto& [key, value] : e.at("groups").items()) {
      groups[key] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    }
  } else {
    bool exactly_empty = false;
    if (entry.contains("exactly_empty_components")) {
      for (const json& c : entry.at("exactly_empty_components")) exactly_empty |= c == name;
    }
    if (!exactly_empty) groups["0"] = "";
  }
  std::map<std::string, std::optional<std::string>> got_groups;
  for (const Group& g : got.groups) got_groups[g.name] = g.value;
  if (got.input != input) return name + " input \"" + got.input + "\", expected \"" + input + "\"";
  if (got_groups != groups) {
    std::string text = name + " groups {";
    for (const auto& [k, v] : got_groups) text += k + ": " + describe(v) + ", ";
    text += "}, expected {";
    for (const auto& [k, v] : groups) text += k + ": " + describe(v) + ", ";
    return text + "}";
  }
  return "";
}

}  // namespace

json parse_conformance_data(const std::string& text) {
  return json::parse(replace_lone_surrogates(text));
}

std::string run_conformance_entry(const json& entry) {
  const json& args = entry.at("pattern");
  const json expected_obj = entry.value("expected_obj", json::object());
  std::optional<base::Result<UrlPattern>> compiled = construct(args);
  if (!compiled) {
    return expected_obj == "error" ? "" : "arguments not expressible but success expected";
  }
  if (expected_obj == "error") {
    return compiled->ok() ? "compiled, expected an error" : "";
  }
  if (!compiled->ok()) return "compile error: " + compiled->error().message;
  const UrlPattern& pattern = compiled->value();
  for (Component c : kAllComponents) {
    const std::string name(component_name(c));
    const std::string expected = expected_obj.contains(name)
                                     ? expected_obj.at(name).get<std::string>()
                                     : default_expectation(entry, c);
    if (pattern.pattern_string(c) != expected) {
      return name + " pattern \"" + pattern.pattern_string(c) + "\", expected \"" + expected + "\"";
    }
  }
  if (!entry.contains("expected_match")) return "";

  const json& inputs = entry.value("inputs", json::array());
  const json& expected_match = entry.at("expected_match");
  bool tested = false;
  std::optional<Match> match;
  if (inputs.empty() || inputs[0].is_object()) {
    if (inputs.size() >= 2) {
      return expected_match == "error" ? "" : "arguments not expressible but success expected";
    }
    const Init input = inputs.empty() ? Init{} : to_init(inputs[0]);
    tested = pattern.test(input);
    match = pattern.exec(input);
  } else {
    const std::string url = inputs[0].get<std::string>();
    std::optional<std::string> base;
    if (inputs.size() >= 2) base = inputs[1].get<std::string>();
    tested = pattern.test(url, base);
    match = pattern.exec(url, base);
  }
  if (expected_match == "error") return "matched without error, expected an error";
  if (tested != match.has_value()) return "test() and exec() disagree";
  if (expected_match.is_null()) return match ? "matched, expected no match" : "";
  if (!match) return "no match, expected a match";
  // "inputs" in the expectation echoes the arguments, which Match does not carry.
  for (Component c : kAllComponents) {
    const std::string problem = check_component(entry, c, (*match)[c]);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace velkaris::urlpattern::testing
