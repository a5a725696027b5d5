"""A StatusNotifierWatcher, and the host that goes with it, on the session bus it is started on.

It owns org.kde.StatusNotifierWatcher and keeps the list of registered items, as a desktop's
watcher does; the tests read that list and talk to the items themselves (sni.py). How it
answers RegisterStatusNotifierItem is the test's choice:

  sni_watcher.py accept    registers the item
  sni_watcher.py hostless  registers the item, but has no host until one registers
  sni_watcher.py refuse    answers with an error
  sni_watcher.py silent    never answers

It prints "ready" once it owns the name, and runs until it is ended.
"""
import signal
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""


class Watcher:
    def __init__(self, mode):
        self.mode = mode
        self.items = []  # "bus name/object path", in the order they registered
        self.watches = {}
        self.unanswered = []  # kept, so that the silent watcher's callers wait for nothing
        self.has_host = mode != "hostless"

    def on_bus(self, bus, _name):
        self.bus = bus
        interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object(PATH, interface, self.on_call, self.on_get, None)

    def on_call(self, bus, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
            if not self.has_host:
                self.has_host = True
                bus.emit_signal(None, PATH, WATCHER, "StatusNotifierHostRegistered", None)
            return
        if self.mode == "silent":
            self.unanswered.append(invocation)
            return
        if self.mode == "refuse":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "no items taken")
            return
        service = parameters.unpack()[0]
        # The name alone means the item's usual path; a path alone means the caller's own.
        name, path = (sender, service) if service.startswith("/") else (service,
                                                                         "/StatusNotifierItem")
        entry = f"{name}{path}"
        if entry not in self.items:
            self.items.append(entry)
            self.watches[entry] = Gio.bus_watch_name_on_connection(
                bus, name, Gio.BusNameWatcherFlags.NONE, None,
                lambda *_: self.forget(entry))
            bus.emit_signal(None, PATH, WATCHER, "StatusNotifierItemRegistered",
                            GLib.Variant("(s)", (entry,)))
        invocation.return_value(None)

    def forget(self, entry):
        if entry in self.items:
            self.items.remove(entry)
            Gio.bus_unwatch_name(self.watches.pop(entry))
            self.bus.emit_signal(None, PATH, WATCHER, "StatusNotifierItemUnregistered",
                                 GLib.Variant("(s)", (entry,)))

    def on_get(self, _bus, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", self.has_host)
        return GLib.Variant("i", 0)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "accept"
    if mode not in ("accept", "hostless", "refuse", "silent"):
        sys.exit(f"unknown mode: {mode}")
    watcher = Watcher(mode)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        sys.exit(f"{WATCHER} is taken, or the bus has gone")

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                     watcher.on_bus, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
