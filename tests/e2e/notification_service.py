"""A notification service on the session bus it is started on, playing a player who acts at once.

It owns org.freedesktop.Notifications, shows actions (GetCapabilities lists "actions"), and
appends each notification it is given, with its actions, as a JSON line to the record file named
by its first argument. A moment after each notification (the second argument, in milliseconds;
500 by default) it emits, in order: ActionInvoked for an id it
never gave out (another program's notification), ActionInvoked for the notification with its last
action key (a button, else "default"; none when it has no actions), and NotificationClosed with
reason 2 (dismissed by the player). It prints "ready" once the name is its own.
"""
import json
import signal
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
XML = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>"""
FOREIGN_ID_OFFSET = 1000


class Service:
    def __init__(self, record_path, act_after_ms):
        self.record_path = record_path
        self.act_after_ms = act_after_ms
        self.next_id = 1
        self.bus = None

    def on_bus(self, bus, _name):
        self.bus = bus
        interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object(PATH, interface, self.on_call, None, None)

    def emit(self, signal_name, signature, values):
        self.bus.emit_signal(None, PATH, NAME, signal_name, GLib.Variant(signature, values))

    def on_call(self, _bus, _sender, _path, _interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("vlks-test", "velkaris", "1", "1.2")))
        elif method == "CloseNotification":
            invocation.return_value(None)
            self.emit("NotificationClosed", "(uu)", (parameters.unpack()[0], 3))
        elif method == "Notify":
            app, _replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
            number = self.next_id
            self.next_id += 1
            with open(self.record_path, "a", encoding="utf-8") as record:
                record.write(json.dumps({"id": number, "app": app, "summary": summary,
                                         "body": body, "actions": actions},
                                        ensure_ascii=False) + "\n")
            invocation.return_value(GLib.Variant("(u)", (number,)))
            GLib.timeout_add(self.act_after_ms, self.act, number, actions[0::2])

    def act(self, number, keys):
        self.emit("ActionInvoked", "(us)", (number + FOREIGN_ID_OFFSET, "default"))
        if keys:
            self.emit("ActionInvoked", "(us)", (number, keys[-1]))
        self.emit("NotificationClosed", "(uu)", (number, 2))
        return False


def main():
    service = Service(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 500)
    loop = GLib.MainLoop()

    def lost(*_):
        sys.exit(f"{NAME} is taken, or the bus has gone")

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                     service.on_bus, lambda *_: print("ready", flush=True), lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
