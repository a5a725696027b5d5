#include "urlpattern/case_closure.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "base/utf8.h"
#include "urlpattern/unicode_data.h"

namespace velkaris::urlpattern::detail {
namespace {

// Code points that fold together, for every folding with more than one member.
const std::vector<std::vector<char32_t>>& equivalence_classes() {
  static const std::vector<std::vector<char32_t>> classes = [] {
    std::map<char32_t, std::vector<char32_t>> by_fold;
    for (const CaseFolding& f : simple_case_foldings()) {
      std::vector<char32_t>& members = by_fold[f.to];
      if (members.empty()) members.push_back(f.to);
      members.push_back(f.from);
    }
    std::vector<std::vector<char32_t>> result;
    result.reserve(by_fold.size());
    for (auto& [fold, members] : by_fold) result.push_back(std::move(members));
    return result;
  }();
  return classes;
}

std::string hex_item(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

// Membership by PCRE2 itself, so the closure agrees with how the class is matched.
std::string compute_extras(const std::string& items) {
  const std::string pattern = "[" + items + "]";
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error_code,
                                   &error_offset, nullptr);
  if (code == nullptr) return "";  // the caller's own compile reports the error
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  std::string extras;
  std::vector<bool> in_class;
  for (const std::vector<char32_t>& members : equivalence_classes()) {
    in_class.assign(members.size(), false);
    bool any = false;
    bool all = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::string text;
      base::utf8::append(text, members[i]);
      in_class[i] = data != nullptr && pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                                   text.size(), 0, 0, data, nullptr) >= 0;
      any = any || in_class[i];
      all = all && in_class[i];
    }
    if (!any || all) continue;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!in_class[i]) extras += hex_item(members[i]);
    }
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return extras;
}

}  // namespace

char32_t simple_case_fold(char32_t c) {
  const std::span<const CaseFolding> foldings = simple_case_foldings();
  const auto it = std::lower_bound(foldings.begin(), foldings.end(), c,
                                   [](const CaseFolding& f, char32_t v) { return f.from < v; });
  return it != foldings.end() && it->from == c ? it->to : c;
}

std::string case_closure_extras(const std::string& items) {
  // Patterns repeat the same few properties; each costs a few thousand matches to close.
  static std::mutex mutex;
  static std::map<std::string, std::string> cache;
  constexpr std::size_t kMaxCached = 1024;  // more than there are property names
  {
    const std::lock_guard lock(mutex);
    if (const auto it = cache.find(items); it != cache.end()) return it->second;
  }
  std::string extras = compute_extras(items);
  const std::lock_guard lock(mutex);
  if (cache.size() < kMaxCached) cache.emplace(items, extras);
  return extras;
}

}  // namespace velkaris::urlpattern::detail
