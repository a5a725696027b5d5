// The handles by which pages hold host-side resources (images, menus, tray icons): reading one
// from the arguments, finding what it names among the calling window's, and handing out a new
// one within the cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {

// `value`, read from `args` under `key`, as a resource id.
inline Result<std::uint64_t> positive_rid(const Args& args, std::string_view key,
                                          std::int64_t value) {
  if (value <= 0) return args.error(key, "resource ids are positive");
  return static_cast<std::uint64_t>(value);
}

inline Result<std::uint64_t> rid_of(OperationCall& call, std::string_view key = "rid") {
  auto rid = VELKARIS_TRY(call.args.integer(key));
  return positive_rid(call.args, key, rid);
}

// The resource `rid` names, when it is a T of the calling page's window; `kind` names a T in
// the error, which is the same for another window's resource as for none.
template <class T>
Result<T*> resource(OperationCall& call, std::uint64_t rid, std::string_view kind) {
  Resource* found = call.state.owned(rid, call.window_label());
  T* value = found == nullptr ? nullptr : std::get_if<T>(found);
  if (!value)
    return make_error("no " + std::string(kind) + " with resource id " + std::to_string(rid));
  return value;
}

inline Result<std::uint64_t> add_resource(OperationCall& call, Resource resource) {
  if (call.state.resources.size() >= kMaxResources) {
    return make_error("too many resources (" + std::to_string(kMaxResources) +
                      "); release some with resources|close");
  }
  const std::uint64_t rid = call.state.take_id();
  call.state.resources.emplace(rid, std::move(resource));
  call.state.resource_windows.emplace(rid, call.window_label());
  return rid;
}

}  // namespace velkaris::shell::bridge
