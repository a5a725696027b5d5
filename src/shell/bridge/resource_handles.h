// The handles by which pages hold host-side resources (images, menus): reading one from the
// arguments, finding what it names, and handing out a new one within the cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {

inline Result<std::uint64_t> rid_of(OperationCall& call, std::string_view key = "rid") {
  auto rid = VELKARIS_TRY(call.args.integer(key));
  if (rid <= 0) return call.args.error(key, "resource ids are positive");
  return static_cast<std::uint64_t>(rid);
}

// The resource `rid` names, when it is a T; `kind` names a T in the error.
template <class T>
Result<T*> resource(OperationCall& call, std::uint64_t rid, std::string_view kind) {
  auto it = call.state.resources.find(rid);
  T* value = it == call.state.resources.end() ? nullptr : std::get_if<T>(&it->second);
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
  return rid;
}

}  // namespace velkaris::shell::bridge
