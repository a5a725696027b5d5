#include "shell/api/tray.h"

#include "shell/api/handles.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

Result<MenuItem> MenuItem::create(const App& app, std::string_view id, std::string_view label,
                                  bool enabled, std::optional<std::string> accelerator) {
  MenuItemSpec spec;
  spec.id = std::string(id);
  spec.label = std::string(label);
  spec.enabled = enabled;
  spec.accelerator = std::move(accelerator);
  const std::uint64_t handle = VELKARIS_TRY(app.runtime_->backend().tray().create_menu_item(spec));
  return MenuItem(app.runtime_, handle, std::move(spec.id));
}

Result<CheckMenuItem> CheckMenuItem::create(const App& app, std::string_view id,
                                            std::string_view label, bool enabled, bool checked,
                                            std::optional<std::string> accelerator) {
  MenuItemSpec spec;
  spec.id = std::string(id);
  spec.label = std::string(label);
  spec.enabled = enabled;
  spec.check = true;
  spec.checked = checked;
  spec.accelerator = std::move(accelerator);
  const std::uint64_t handle = VELKARIS_TRY(app.runtime_->backend().tray().create_menu_item(spec));
  return CheckMenuItem(MenuItem(app.runtime_, handle, std::move(spec.id)));
}

Result<Menu> Menu::with_items(const App& app, const std::vector<MenuItem>& items) {
  std::vector<std::uint64_t> handles;
  handles.reserve(items.size());
  for (const MenuItem& item : items) handles.push_back(item.handle_);
  const std::uint64_t handle = VELKARIS_TRY(app.runtime_->backend().tray().create_menu(handles));
  return Menu(app.runtime_, handle);
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  description_.tooltip = std::move(text);
  return *this;
}

Result<void> TrayIconBuilder::set_icon(const Image& picture) {
  description_.icon.reset();
  if (picture.width == 0 || picture.height == 0 || picture.rgba.empty()) {
    return make_error("the tray icon picture is empty");
  }
  const std::uint64_t expected = std::uint64_t{picture.width} * picture.height * 4;
  if (picture.rgba.size() != expected) {
    return make_error("the tray icon picture has " + std::to_string(picture.rgba.size()) +
                      " bytes of pixels, " + std::to_string(expected) + " expected for " +
                      std::to_string(picture.width) + "x" + std::to_string(picture.height));
  }
  description_.icon = picture;
  return success();
}

TrayIconBuilder& TrayIconBuilder::menu(const Menu& menu) {
  description_.menu = menu.handle_;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::menu_on_left_click(bool enabled) {
  description_.menu_on_left_click = enabled;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
  description_.menu_handler = std::move(handler);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconEventHandler handler) {
  description_.icon_handler = std::move(handler);
  return *this;
}

bool TrayIcon::is_shown() const { return runtime_->backend().tray().icon_shown(id_); }

std::optional<TrayIcon> App::tray_by_id(std::string_view id) const {
  if (!runtime_->has_tray(id)) return std::nullopt;
  return TrayIcon(runtime_, std::string(id));
}

Result<TrayIcon> TrayIconBuilder::build(const App& app) {
  TraySpec spec;
  spec.id = description_.id;
  spec.tooltip = description_.tooltip;
  spec.icon = description_.icon;
  spec.menu = description_.menu;
  spec.menu_on_left_click = description_.menu_on_left_click;
  VELKARIS_TRY(app.runtime_->backend().tray().create_icon(spec));
  app.runtime_->add_tray(description_.id, Handles::listener(description_.menu_handler),
                         Handles::listener(description_.icon_handler));
  return TrayIcon(app.runtime_, description_.id);
}

}  // namespace velkaris::shell
