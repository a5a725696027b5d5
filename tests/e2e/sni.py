"""The tests' side of a StatusNotifierItem tray: a watcher process on the desktop's session bus
(sni_watcher.py) and a host that reads the items it lists, calls their methods and works their
dbusmenu menus as a tray host does."""
import os
import subprocess
import sys

from gi.repository import Gio, GLib

from harness import HERE, stop_process, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
TIMEOUT_MS = 5000


class WatcherProcess:
    def __init__(self, desktop, mode="accept"):
        self.proc = subprocess.Popen([sys.executable, "-u", os.path.join(HERE, "sni_watcher.py"),
                                      mode], env=desktop.env, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            self.stop()
            raise RuntimeError("the test watcher did not start")

    def stop(self):
        stop_process(self.proc)
        self.proc.stdout.close()


class Host:
    def __init__(self, desktop):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def close(self):
        if not self.bus.is_closed():
            self.bus.close_sync(None)

    def call(self, name, path, interface, method, args=None, reply=None):
        result = self.bus.call_sync(name, path, interface, method, args,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def get(self, name, path, interface, prop):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, prop)), "(v)")[0]

    def items(self):
        """The watcher's list, as (bus name, object path) pairs."""
        entries = self.get(WATCHER, "/StatusNotifierWatcher", WATCHER,
                           "RegisteredStatusNotifierItems")
        return [(e[:e.index("/")], e[e.index("/"):]) for e in entries]

    def register_as_host(self):
        self.call(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisterStatusNotifierHost",
                  GLib.Variant("(s)", (self.bus.get_unique_name(),)))

    def wait_item(self):
        return wait_for(lambda: (self.items() or [None])[0], what="a registered item")

    def owner(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner", GLib.Variant("(s)", (name,)),
                             "(s)")[0]
        except GLib.Error:
            return None

    # --- an item ---
    def prop(self, item, name):
        return self.get(*item, ITEM, name)

    def request(self, item, method, x=0, y=0):
        self.call(*item, ITEM, method, GLib.Variant("(ii)", (x, y)))

    def menu(self, item):
        """The item's menu: [(id, properties)] of its top level, top to bottom."""
        path = self.prop(item, "Menu")
        _, (_, _, children) = self.call(item[0], path, MENU, "GetLayout",
                                        GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(child[0], child[1]) for child in children]

    def click(self, item, label):
        path = self.prop(item, "Menu")
        ids = [id for id, props in self.menu(item) if props.get("label") == label]
        assert len(ids) == 1, (label, self.menu(item))
        self.call(item[0], path, MENU, "Event",
                  GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)))

    def toggle_state(self, item, label):
        return [props.get("toggle-state") for _, props in self.menu(item)
                if props.get("label") == label][0]
