#include "shell/backend/gtk/render_path_probe.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace velkaris::shell::gtk {
namespace {

std::vector<std::string> render_nodes(const std::string& dev_dri) {
  std::vector<std::string> nodes;
  DIR* dir = opendir(dev_dri.c_str());
  if (dir == nullptr) return nodes;  // no DRM device at all
  while (const dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with("renderD")) nodes.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// The kernel driver bound to a render node's device: the last part of its driver link.
std::string node_driver(const std::string& sys_class_drm, const std::string& node) {
  const std::string link = sys_class_drm + "/" + node + "/device/driver";
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  const std::string_view path(target, static_cast<std::size_t>(length));
  return std::string(path.substr(path.rfind('/') + 1));
}

void add_once(std::vector<std::string>& list, std::string value) {
  if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) {
    list.push_back(std::move(value));
  }
}

}  // namespace

GraphicsFacts gather_graphics_facts(const EnvironmentLookup& environment,
                                    const GraphicsFiles& files) {
  GraphicsFacts facts;
  const auto read = [&](std::string_view name) {
    const std::string key(name);
    if (const char* value = environment(key.c_str())) facts.environment[key] = value;
  };
  for (std::string_view name : kEngineRenderVariables) read(name);
  for (std::string_view name : kSoftwareGlVariables) read(name);
  facts.render_nodes = render_nodes(files.dev_dri);
  for (const std::string& node : facts.render_nodes) {
    add_once(facts.kernel_drivers, node_driver(files.sys_class_drm, node));
  }
  // NVIDIA's module may be loaded with its render node served by nvidia-drm, or with none
  // (modeset off), and still be the GL the session draws with.
  struct stat module;
  if (stat((files.sys_module + "/nvidia").c_str(), &module) == 0) {
    add_once(facts.kernel_drivers, "nvidia");
  }
  return facts;
}

}  // namespace velkaris::shell::gtk
