#include "shell/backend/gtk/tray.h"

#include <gdk/gdkx.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend/gtk/compat.h"
#include "shell/backend/gtk/page_menu.h"
#include "shell/backend/gtk/pixbuf.h"
#include "shell/backend/gtk/sni_item.h"

namespace velkaris::shell::gtk {
namespace {

// What the tray tests and tray hosts know our icon's window by.
constexpr const char* kTrayWindowClass = "velkaris-tray";
// And the icons that pages make.
constexpr const char* kPageTrayWindowClass = "velkaris-page-tray";
// How long the XEmbed icon waits for the StatusNotifierItem to find its watcher before it shows
// anyway. Waiting at all keeps the icon from flashing up in an XEmbed tray for the moment it
// takes a desktop with a watcher to take the item.
constexpr guint kSniAnswerWaitMs = 2000;

std::optional<MouseButton> mouse_button(guint button) {
  switch (button) {
    case GDK_BUTTON_PRIMARY:
      return MouseButton::kLeft;
    case GDK_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    case GDK_BUTTON_SECONDARY:
      return MouseButton::kRight;
    default:
      return std::nullopt;
  }
}

// Native menus, and the tray icon as a StatusNotifierItem where the desktop has a watcher, as an
// XEmbed icon (GtkStatusIcon) where it has not. The icon follows the watcher as it comes and
// goes; its menu is the same GtkMenu either way, so a choice reports the same events.
class Tray final : public BackendTray {
 public:
  explicit Tray(EventSink& sink) : sink_(sink) {}

  ~Tray() override {
    page_icons_.clear();
    for (auto& icon : icons_) {
      if (icon->answer_wait != 0) g_source_remove(icon->answer_wait);
      icon->sni.reset();
      if (icon->pixbuf != nullptr) g_object_unref(icon->pixbuf);
      if (icon->status_icon == nullptr) continue;
      g_signal_handlers_disconnect_by_data(icon->status_icon, icon.get());
      compat::status_icon_set_visible(icon->status_icon, false);
      g_object_unref(icon->status_icon);
    }
    for (auto& [handle, menu] : menus_) {
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
    for (auto& [handle, item] : items_) g_object_unref(item.widget);
  }

  Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) override {
    GtkWidget* widget = spec.check ? gtk_check_menu_item_new_with_label(spec.label.c_str())
                                   : gtk_menu_item_new_with_label(spec.label.c_str());
    if (widget == nullptr) return make_error("could not create menu item " + spec.id);
    g_object_ref_sink(widget);
    if (spec.check) {
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), spec.checked ? TRUE : FALSE);
    }
    gtk_widget_set_sensitive(widget, spec.enabled ? TRUE : FALSE);
    if (spec.accelerator && !spec.accelerator->empty()) {
      // Shown beside the label only; the item is chosen from the menu, never by the key.
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
      if (GTK_IS_ACCEL_LABEL(label)) {
        guint key = 0;
        GdkModifierType modifiers = static_cast<GdkModifierType>(0);
        gtk_accelerator_parse(spec.accelerator->c_str(), &key, &modifiers);
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
      }
    }
    gtk_widget_show(widget);
    const std::uint64_t handle = next_handle_++;
    items_.emplace(handle, Item{widget, spec.id, false});
    // For a check item GTK flips the tick in its class handler, which runs before this one.
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
    return handle;
  }

  Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) override {
    for (std::uint64_t handle : items) {
      auto item = items_.find(handle);
      if (item == items_.end()) return make_error("unknown menu item");
      if (item->second.in_menu) return make_error("menu item " + item->second.id + " is in a menu");
    }
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    for (std::uint64_t handle : items) {
      Item& item = items_.at(handle);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item.widget);
      item.in_menu = true;
    }
    const std::uint64_t handle = next_handle_++;
    menus_.emplace(handle, menu);
    return handle;
  }

  bool icon_shown(std::string_view id) const override {
    for (const auto& icon : icons_) {
      if (icon->id != id) continue;
      return (icon->sni != nullptr && icon->sni->registered()) ||
             (icon->status_icon != nullptr && compat::status_icon_is_embedded(icon->status_icon));
    }
    return false;
  }

  // Never fails for want of a tray host: the icon appears when one turns up. Only the first icon
  // is offered as a StatusNotifierItem: hosts look for an item at one fixed path of its
  // connection, and the process has one connection to the session bus.
  Result<void> create_icon(const TraySpec& spec) override {
    GtkWidget* menu = nullptr;
    if (spec.menu) {
      auto found = menus_.find(*spec.menu);
      if (found == menus_.end()) return make_error("unknown menu");
      menu = found->second;
    }
    auto icon = std::make_unique<Icon>(Icon{
        .tray = this,
        .id = spec.id,
        .tooltip = spec.tooltip,
        .pixbuf = spec.icon ? pixbuf_from_image(*spec.icon) : nullptr,
        .menu = menu,
        .menu_on_left_click = spec.menu_on_left_click,
        .status_icon = nullptr,
        .sni = nullptr,
        .answer_wait = 0,
    });
    if (!offers_sni_) {
      offers_sni_ = true;
      Icon* shown = icon.get();
      icon->sni = start_sni_item(
          SniItemSpec{
              .id = g_get_prgname() != nullptr ? g_get_prgname() : spec.id,
              .title = spec.tooltip.value_or(""),
              .icon = spec.icon,
              .menu = menu,
              .menu_on_left_click = spec.menu_on_left_click,
          },
          SniItemCallbacks{
              .on_registration_changed = [shown] { show_one_way(*shown); },
              .on_request = [shown](SniRequest request, int x,
                                    int y) { on_sni_request(*shown, request, x, y); },
          });
      icon->answer_wait = g_timeout_add(kSniAnswerWaitMs, on_answer_wait_over, shown);
    }
    show_one_way(*icon);
    icons_.push_back(std::move(icon));
    return success();
  }

  // Pages' icons are XEmbed icons only: a StatusNotifierItem lives at the one path of the
  // process's bus connection that the client's own icon has, and an XEmbed icon is the one
  // whose place on the screen the desktop tells (for positions beside it).
  Result<void> add_page_icon(std::uint64_t tray, const PageTraySpec& spec) override {
    if (page_icons_.contains(tray)) return make_error("the tray icon exists already");
    auto icon = std::make_unique<PageIcon>(this, tray);
    icon->apply(spec);
    page_icons_.emplace(tray, std::move(icon));
    return success();
  }

  Result<void> update_page_icon(std::uint64_t tray, const PageTraySpec& spec) override {
    auto found = page_icons_.find(tray);
    if (found == page_icons_.end()) return make_error("unknown tray icon");
    found->second->apply(spec);
    return success();
  }

  void remove_page_icon(std::uint64_t tray) override { page_icons_.erase(tray); }

  Result<Rect> page_icon_rect(std::uint64_t tray) override {
    auto found = page_icons_.find(tray);
    if (found == page_icons_.end()) return make_error("unknown tray icon");
    GtkStatusIcon* status_icon = found->second->status_icon;
    if (status_icon == nullptr || !found->second->visible ||
        !compat::status_icon_is_embedded(status_icon)) {
      return make_error("the tray icon is not on the screen");
    }
    GdkRectangle area = {0, 0, 0, 0};
    if (!compat::status_icon_area(status_icon, &area)) {
      return make_error("the tray host does not tell where the icon is");
    }
    const int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
    return Rect{{area.x * scale, area.y * scale},
                {static_cast<std::uint32_t>(area.width * scale),
                 static_cast<std::uint32_t>(area.height * scale)}};
  }

 private:
  struct Item {
    GtkWidget* widget = nullptr;
    std::string id;
    bool in_menu = false;
  };
  struct Icon {
    Tray* tray = nullptr;
    std::string id;
    std::optional<std::string> tooltip;
    GdkPixbuf* pixbuf = nullptr;  // the picture, for the XEmbed icon when it is made
    GtkWidget* menu = nullptr;
    bool menu_on_left_click = false;
    // Made the first time it is to show: an XEmbed icon made and hidden again at once, before
    // its tray host has finished embedding it, upsets GDK, and a desktop with a watcher never
    // needs one.
    GtkStatusIcon* status_icon = nullptr;
    std::unique_ptr<SniItem> sni;
    guint answer_wait = 0;  // the timer while the XEmbed icon waits for the item's answer
  };

  // A page's icon: an XEmbed icon, made the first time it is to show (see Icon), with the
  // page's menu built from the copy the host gave. Never on Wayland, which has no XEmbed.
  struct PageIcon {
    PageIcon(Tray* owner, std::uint64_t handle) : tray(owner), handle(handle) {}
    ~PageIcon() {
      if (status_icon != nullptr) {
        g_signal_handlers_disconnect_by_data(status_icon, this);
        compat::status_icon_set_visible(status_icon, false);
        g_object_unref(status_icon);
      }
      drop_menu();
    }
    PageIcon(const PageIcon&) = delete;
    PageIcon& operator=(const PageIcon&) = delete;

    void apply(const PageTraySpec& spec) {
      GdkPixbuf* pixbuf = spec.icon ? pixbuf_from_image(*spec.icon) : nullptr;
      if (status_icon == nullptr && spec.visible && on_x11()) {
        status_icon = compat::status_icon_new();
        compat::status_icon_set_name(status_icon, kPageTrayWindowClass);
        g_signal_connect(status_icon, "button-press-event", G_CALLBACK(on_page_button), this);
        g_signal_connect(status_icon, "button-release-event", G_CALLBACK(on_page_button), this);
      }
      if (status_icon != nullptr) {
        compat::status_icon_set_from_pixbuf(status_icon, pixbuf);
        compat::status_icon_set_tooltip(status_icon,
                                        spec.tooltip ? spec.tooltip->c_str() : nullptr);
        const std::string& title = spec.title ? *spec.title : spec.tooltip.value_or("");
        compat::status_icon_set_title(status_icon, title.c_str());
        compat::status_icon_set_visible(status_icon, spec.visible);
      }
      if (pixbuf != nullptr) g_object_unref(pixbuf);
      drop_menu();
      if (spec.menu) menu = build_page_menu(*spec.menu, tray->sink_);
      menu_on_left_click = spec.menu_on_left_click;
      visible = spec.visible;
    }

    void drop_menu() {
      if (menu == nullptr) return;
      gtk_widget_destroy(menu);
      g_object_unref(menu);
      menu = nullptr;
    }

    Tray* tray;
    std::uint64_t handle;
    GtkStatusIcon* status_icon = nullptr;
    GtkWidget* menu = nullptr;
    bool menu_on_left_click = true;
    bool visible = true;
  };

  static gboolean on_page_button(GtkStatusIcon* status_icon, GdkEventButton* event, gpointer data) {
    auto* icon = static_cast<PageIcon*>(data);
    std::optional<TrayIconEvent> report = click_report(status_icon, event);
    if (!report) return TRUE;
    const bool opens_menu = report->button == MouseButton::kRight ||
                            (report->button == MouseButton::kLeft && icon->menu_on_left_click);
    if (report->button_state == MouseButtonState::kDown && opens_menu && icon->menu != nullptr) {
      gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), reinterpret_cast<GdkEvent*>(event));
    }
    icon->tray->sink_.page_tray_event(icon->handle, *report);
    return TRUE;
  }

  // A press or release on an XEmbed icon as the application hears of it; nothing for double
  // clicks (their presses and releases come as well) and other buttons.
  static std::optional<TrayIconEvent> click_report(GtkStatusIcon* status_icon,
                                                   GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return std::nullopt;
    const std::optional<MouseButton> button = mouse_button(event->button);
    if (!button) return std::nullopt;
    const int scale = event->window != nullptr ? gdk_window_get_scale_factor(event->window) : 1;
    TrayIconEvent report;
    report.kind = TrayIconEvent::Kind::kClick;
    report.position = {static_cast<std::int32_t>(event->x_root * scale),
                       static_cast<std::int32_t>(event->y_root * scale)};
    GdkRectangle area = {0, 0, 0, 0};
    if (compat::status_icon_area(status_icon, &area)) {
      report.icon_rect = {{area.x * scale, area.y * scale},
                          {static_cast<std::uint32_t>(area.width * scale),
                           static_cast<std::uint32_t>(area.height * scale)}};
    }
    report.button = *button;
    report.button_state =
        event->type == GDK_BUTTON_PRESS ? MouseButtonState::kDown : MouseButtonState::kUp;
    return report;
  }

  // The icon shows as the item while a watcher has it, and as the XEmbed icon otherwise, which
  // needs an X display: on Wayland there is no icon without a watcher.
  static void show_one_way(Icon& icon) {
    const bool waiting = icon.sni != nullptr && !icon.sni->settled() && icon.answer_wait != 0;
    const bool as_item = icon.sni != nullptr && icon.sni->registered();
    const bool as_xembed = !as_item && !waiting && on_x11();
    if (as_xembed && icon.status_icon == nullptr) make_status_icon(icon);
    if (icon.status_icon != nullptr) compat::status_icon_set_visible(icon.status_icon, as_xembed);
  }

  static void make_status_icon(Icon& icon) {
    icon.status_icon = icon.pixbuf != nullptr ? compat::status_icon_new_from_pixbuf(icon.pixbuf)
                                              : compat::status_icon_new();
    compat::status_icon_set_name(icon.status_icon, kTrayWindowClass);
    if (icon.tooltip) {
      compat::status_icon_set_tooltip(icon.status_icon, icon.tooltip->c_str());
      compat::status_icon_set_title(icon.status_icon, icon.tooltip->c_str());
    }
    g_signal_connect(icon.status_icon, "button-press-event", G_CALLBACK(on_button), &icon);
    g_signal_connect(icon.status_icon, "button-release-event", G_CALLBACK(on_button), &icon);
  }

  static gboolean on_answer_wait_over(gpointer data) {
    auto* icon = static_cast<Icon*>(data);
    icon->answer_wait = 0;
    show_one_way(*icon);
    return G_SOURCE_REMOVE;
  }

  // A host asks with the pointer's position on the screen; the item reports it as the click of
  // the XEmbed icon that does the same, so the application sees one kind of icon.
  static void on_sni_request(Icon& icon, SniRequest request, int x, int y) {
    TrayIconEvent report;
    report.kind = TrayIconEvent::Kind::kClick;
    report.id = icon.id;
    report.position = {x, y};
    switch (request) {
      case SniRequest::kActivate:
        report.button = MouseButton::kLeft;
        break;
      case SniRequest::kSecondaryActivate:
        report.button = MouseButton::kMiddle;
        break;
      case SniRequest::kContextMenu:
        report.button = MouseButton::kRight;
        // Asked by hosts that do not draw the published menu themselves.
        if (icon.menu != nullptr) pop_up_at(GTK_MENU(icon.menu), x, y);
        break;
    }
    for (const MouseButtonState state : {MouseButtonState::kDown, MouseButtonState::kUp}) {
      report.button_state = state;
      icon.tray->sink_.tray_icon_event(report);
    }
  }

  static bool on_x11() { return GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

  static void pop_up_at(GtkMenu* menu, int x, int y) {
    // A Wayland menu needs a window of ours to hang from and a press the compositor knows; hosts
    // there draw the published menu themselves.
    if (!on_x11()) return;
    GdkWindow* root = gdk_get_default_root_window();
    const int scale = gdk_window_get_scale_factor(root);
    const GdkRectangle at = {x / scale, y / scale, 1, 1};
    // The host's request came without a press of ours; a menu that cannot take the pointer is
    // not shown, which the host sees.
    (void)pop_up_page_menu(GTK_WIDGET(menu), root, at);
  }

  static void on_activate(GtkMenuItem* widget, gpointer data) {
    auto* self = static_cast<Tray*>(data);
    for (const auto& [handle, item] : self->items_) {
      if (item.widget == GTK_WIDGET(widget)) {
        self->sink_.menu_event(MenuEvent{item.id});
        return;
      }
    }
  }

  static gboolean on_button(GtkStatusIcon* status_icon, GdkEventButton* event, gpointer data) {
    auto* icon = static_cast<Icon*>(data);
    std::optional<TrayIconEvent> report = click_report(status_icon, event);
    if (!report) return TRUE;
    report->id = icon->id;
    // The menu opens as the button goes down, like the native trays do.
    const bool opens_menu = report->button == MouseButton::kRight ||
                            (report->button == MouseButton::kLeft && icon->menu_on_left_click);
    if (report->button_state == MouseButtonState::kDown && opens_menu && icon->menu != nullptr) {
      gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), reinterpret_cast<GdkEvent*>(event));
    }
    icon->tray->sink_.tray_icon_event(*report);
    return TRUE;
  }

  EventSink& sink_;
  std::uint64_t next_handle_ = 1;
  std::map<std::uint64_t, Item> items_;
  std::map<std::uint64_t, GtkWidget*> menus_;
  std::vector<std::unique_ptr<Icon>> icons_;
  bool offers_sni_ = false;
  std::map<std::uint64_t, std::unique_ptr<PageIcon>> page_icons_;
};

}  // namespace

std::unique_ptr<BackendTray> create_tray(EventSink& sink) { return std::make_unique<Tray>(sink); }

}  // namespace velkaris::shell::gtk
