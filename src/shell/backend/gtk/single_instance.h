// One running copy per user: a name on the session bus, and the org.freedesktop.Application
// interface that later starts (and desktop launchers) call to bring the running copy forward.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

// The bus name for an identifier: characters a bus name cannot hold become "_", as does an
// element that would start with a digit.
std::string instance_bus_name(std::string_view identifier);

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
};

// kFirst: this process owns the name (kept in `held`, released with it) and reports later
// starts to `sink`. kHandedOver: the running copy has been asked to come forward (`warn` gets
// a line when it did not answer: this start ends all the same).
Result<InstanceClaim> claim_single_instance(std::string_view identifier, EventSink& sink,
                                            std::unique_ptr<SingleInstance>& held,
                                            const std::function<void(const std::string&)>& warn);

}  // namespace velkaris::shell::gtk
