#include "urlpattern/compiled_pattern.h"

#include "urlpattern/canonicalize.h"
#include "urlpattern/init.h"
#include "urlpattern/pattern_limits.h"

namespace velkaris::urlpattern::detail {
namespace {

bool is_ipv6_hostname_pattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

bool matches_special_scheme(const CompiledComponent& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.test(scheme)) return true;
  }
  return false;
}

}  // namespace

base::Result<std::shared_ptr<const CompiledPattern>> compile_init(const Init& init,
                                                                  const Options& options) {
  Init processed = VELKARIS_TRY(process_init(init, InitType::kPattern));
  for (Component c : kAllComponents) {
    if (!processed[c]) processed[c].emplace(1, '*');
  }
  if (is_special_scheme(*processed.protocol) &&
      *processed.port == default_port(*processed.protocol)) {
    processed.port = std::string();
  }

  auto pattern = std::make_shared<CompiledPattern>();
  auto compile = [&](Component c, EncodingCallback encode,
                     const PatternOptions& pattern_options) -> base::Result<void> {
    base::Result<CompiledComponent> component =
        CompiledComponent::compile(*processed[c], encode, pattern_options);
    if (!component) {
      return base::Error{"In the " + std::string(component_name(c)) + " pattern " +
                         quote(*processed[c]) + ": " + component.error().message};
    }
    pattern->components[static_cast<std::size_t>(c)] = std::move(component.value());
    return base::success();
  };

  const PatternOptions defaults = PatternOptions::defaults();
  const EncodingCallback hostname_encoding = is_ipv6_hostname_pattern(*processed.hostname)
                                                 ? canonicalize_ipv6_hostname
                                                 : canonicalize_hostname;
  PatternOptions with_case = defaults;
  with_case.ignore_case = options.ignore_case;
  VELKARIS_TRY(compile(Component::kProtocol, canonicalize_protocol, defaults));
  VELKARIS_TRY(compile(Component::kUsername, canonicalize_username, defaults));
  VELKARIS_TRY(compile(Component::kPassword, canonicalize_password, defaults));
  VELKARIS_TRY(compile(Component::kHostname, hostname_encoding, PatternOptions::hostname()));
  VELKARIS_TRY(compile(Component::kPort, canonicalize_port, defaults));
  // Whether the path is hierarchical depends on the protocol pattern, compiled just above.
  if (matches_special_scheme((*pattern)[Component::kProtocol])) {
    PatternOptions path_options = PatternOptions::pathname();
    path_options.ignore_case = options.ignore_case;
    VELKARIS_TRY(compile(Component::kPathname, canonicalize_pathname, path_options));
  } else {
    VELKARIS_TRY(compile(Component::kPathname, canonicalize_opaque_pathname, with_case));
  }
  VELKARIS_TRY(compile(Component::kSearch, canonicalize_search, with_case));
  VELKARIS_TRY(compile(Component::kHash, canonicalize_hash, with_case));
  return std::shared_ptr<const CompiledPattern>(std::move(pattern));
}

}  // namespace velkaris::urlpattern::detail
