"""A desktop portal with global shortcuts, on the session bus it is started on, as a Wayland
desktop that offers them has: org.freedesktop.portal.Desktop with the GlobalShortcuts interface.
It binds every shortcut it is asked to, and presses keys when told to on its standard input:

  press ID      Activated for the shortcut ID of the last session bound
  release ID    Deactivated for it

It prints "ready" once it owns the name, and "bound ID=TRIGGER ..." (the shortcuts and their
preferred triggers) for each binding. It runs until it is ended.
"""
import signal
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
SESSION_XML = """<node>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>"""


class Portal:
    def __init__(self):
        self.bus = None
        self.session = None
        self.sessions = {}  # path: registration id

    def on_bus(self, bus, _name):
        self.bus = bus
        interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object(PATH, interface, self.on_call, self.on_get, None)

    def on_get(self, _bus, _sender, _path, _interface, _name):
        return GLib.Variant("u", 1)

    def handle(self, sender, kind, token):
        return f"{PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"

    def respond(self, request, results):
        self.bus.emit_signal(None, request, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", (0, results)))

    def on_call(self, _bus, sender, _path, _interface, method, parameters, invocation):
        if method == "CreateSession":
            options = parameters.unpack()[0]
            request = self.handle(sender, "request", options["handle_token"])
            session = self.handle(sender, "session", options["session_handle_token"])
            interface = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
            self.sessions[session] = self.bus.register_object(
                session, interface, lambda *args: self.on_close(session, args[-1]), None, None)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self.respond(request, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = parameters.unpack()
            request = self.handle(sender, "request", options["handle_token"])
            invocation.return_value(GLib.Variant("(o)", (request,)))
            self.session = session
            print("bound", *(f"{sid}={info.get('preferred_trigger', '')}"
                             for sid, info in shortcuts), flush=True)
            bound = [(sid, {"description": GLib.Variant("s", info.get("description", "")),
                            "trigger_description": GLib.Variant("s", sid)})
                     for sid, info in shortcuts]
            self.respond(request, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})

    def on_close(self, session, invocation):
        self.bus.unregister_object(self.sessions.pop(session))
        if self.session == session:
            self.session = None
        invocation.return_value(None)

    def on_input(self, channel, _condition):
        line = channel.readline()
        if not line:
            return False
        words = line.split()
        if len(words) == 2 and self.session is not None:
            signal_name = {"press": "Activated", "release": "Deactivated"}.get(words[0])
            if signal_name:
                self.bus.emit_signal(None, PATH, SHORTCUTS, signal_name,
                                     GLib.Variant("(osta{sv})", (self.session, words[1], 0, {})))
        return True


def main():
    portal = Portal()
    loop = GLib.MainLoop()
    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, portal.on_bus,
                     lambda *_: print("ready", flush=True), lambda *_: loop.quit())
    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      portal.on_input)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
