#include "urlpattern/constructor_string.h"

#include <vector>

#include "urlpattern/canonicalize.h"
#include "urlpattern/component.h"
#include "urlpattern/tokenizer.h"

namespace velkaris::urlpattern::detail {
namespace {

enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

std::optional<std::string>* field(Init& init, State state) {
  switch (state) {
    case State::kProtocol:
      return &init.protocol;
    case State::kUsername:
      return &init.username;
    case State::kPassword:
      return &init.password;
    case State::kHostname:
      return &init.hostname;
    case State::kPort:
      return &init.port;
    case State::kPathname:
      return &init.pathname;
    case State::kSearch:
      return &init.search;
    case State::kHash:
      return &init.hash;
    default:
      return nullptr;
  }
}

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  base::Result<Init> run() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::kEnd) {
        if (state_ == State::kInit) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          rewind_and_set(State::kHostname);
          index_ += increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      if (is_group_open()) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      if (!step()) return base::Error{std::move(error_)};
      index_ += increment_;
    }
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  bool step() {
    switch (state_) {
      case State::kInit:
        if (is_protocol_suffix()) rewind_and_set(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_protocol_suffix()) {
          if (!compute_protocol_matches_special_scheme()) return false;
          State next = State::kPathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next = State::kAuthority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = State::kAuthority;
          }
          change_state(next, skip);
        }
        break;
      case State::kAuthority:
        if (is_identity_terminator()) {
          rewind_and_set(State::kUsername);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_password_prefix()) {
          change_state(State::kPassword, 1);
        } else if (is_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        if (is_non_special_char(index_, "[")) {
          ++ipv6_bracket_depth_;
        } else if (is_non_special_char(index_, "]")) {
          --ipv6_bracket_depth_;
        } else if (is_non_special_char(index_, ":") && ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_hash_prefix()) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone:
        break;
    }
    return true;
  }

  static bool in(State s, std::initializer_list<State> set) {
    for (State x : set) {
      if (x == s) return true;
    }
    return false;
  }

  void change_state(State next, std::size_t skip) {
    using S = State;
    if (state_ != S::kInit && state_ != S::kAuthority && state_ != S::kDone) {
      *field(result_, state_) = make_component_string();
    }
    if (state_ != S::kInit && next != S::kDone) {
      if (in(state_, {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword}) &&
          in(next, {S::kPort, S::kPathname, S::kSearch, S::kHash}) && !result_.hostname) {
        result_.hostname = std::string();
      }
      if (in(state_,
             {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword, S::kHostname, S::kPort}) &&
          in(next, {S::kSearch, S::kHash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (in(state_, {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword, S::kHostname,
                      S::kPort, S::kPathname}) &&
          next == S::kHash && !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(State state) {
    rewind();
    state_ = state;
  }

  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  bool is_non_special_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }

  bool is_protocol_suffix() const { return is_non_special_char(index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_char(index_ + 1, "/") && is_non_special_char(index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_non_special_char(index_, "@"); }
  bool is_password_prefix() const { return is_non_special_char(index_, ":"); }
  bool is_pathname_start() const { return is_non_special_char(index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_char(index_, "#"); }
  bool is_search_prefix() const {
    if (is_non_special_char(index_, "?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }
  bool is_group_open() const { return tokens_[index_].type == TokenType::kOpen; }
  bool is_group_close() const { return tokens_[index_].type == TokenType::kClose; }

  std::string make_component_string() const {
    const std::size_t end = tokens_[index_].index;
    const std::size_t start = safe_token(component_start_).index;
    return std::string(input_.substr(start, end - start));
  }

  bool compute_protocol_matches_special_scheme() {
    const std::string protocol = make_component_string();
    base::Result<CompiledComponent> component =
        CompiledComponent::compile(protocol, canonicalize_protocol, PatternOptions::defaults());
    if (!component) {
      error_ = component.error().message;
      return false;
    }
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
      if (component->test(scheme)) {
        protocol_matches_special_scheme_ = true;
        break;
      }
    }
    return true;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  Init result_;
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::kInit;
  std::string error_;
};

}  // namespace

base::Result<Init> parse_constructor_string(std::string_view input) {
  return ConstructorStringParser(input, VELKARIS_TRY(tokenize(input, TokenizePolicy::kLenient)))
      .run();
}

}  // namespace velkaris::urlpattern::detail
