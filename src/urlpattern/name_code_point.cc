#include "urlpattern/name_code_point.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "base/utf8.h"

namespace velkaris::urlpattern::detail {
namespace {

// PCRE2 carries the Unicode identifier properties, which saves us shipping our own tables.
class PropertyTest {
 public:
  explicit PropertyTest(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                          &error, &offset, nullptr);
  }
  ~PropertyTest() { pcre2_code_free(code_); }
  PropertyTest(const PropertyTest&) = delete;
  PropertyTest& operator=(const PropertyTest&) = delete;

  bool matches(char32_t cp) const {
    if (code_ == nullptr) return false;
    std::string subject;
    base::utf8::append(subject, cp);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    if (data == nullptr) return false;
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                               0, 0, data, nullptr);
    pcre2_match_data_free(data);
    return rc > 0;
  }

 private:
  pcre2_code* code_ = nullptr;
};

}  // namespace

bool is_name_code_point(char32_t cp, bool first) {
  const bool ascii_letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  if (cp < 0x80) {
    if (ascii_letter || cp == '$' || cp == '_') return true;
    return !first && cp >= '0' && cp <= '9';
  }
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (first) {
    static const PropertyTest id_start("^\\p{ID_Start}$");
    return id_start.matches(cp);
  }
  if (cp == 0x200C || cp == 0x200D) return true;
  static const PropertyTest id_continue("^\\p{ID_Continue}$");
  return id_continue.matches(cp);
}

}  // namespace velkaris::urlpattern::detail
