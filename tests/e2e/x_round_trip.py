"""Round trips through a program's X event loop, for the tests' "nothing more happens" checks.

A round trip to the client is the window manager's ping (_NET_WM_PING), which GTK answers from
its main loop: the answer comes only once the loop has handled everything that reached it
before the ping, and so also only after a pause that holds the loop. A round trip to the window
manager is a request for frame extents (_NET_REQUEST_FRAME_EXTENTS) of a window of our own,
which it answers in the order of the requests it got: once answered, it has also handled what
the client asked of it before.

Xlib through ctypes, as hold_key.py does: no Python binding of X is needed.
"""
import ctypes
import itertools
import time

CLIENT_MESSAGE = 33
PROPERTY_NOTIFY = 28
PROPERTY_NEW_VALUE = 0
PROPERTY_CHANGE_MASK = 1 << 22
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class PropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("atom", ctypes.c_ulong), ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessageEvent),
                ("xproperty", PropertyEvent), ("pad", ctypes.c_long * 24)]


def _load_xlib():
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    return xlib


class RoundTrips:
    """A connection of its own to the X display `name`."""

    def __init__(self, name):
        self.xlib = _load_xlib()
        self.display = self.xlib.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the X display {name}")
        self.root = self.xlib.XDefaultRootWindow(self.display)
        # The client answers its ping to the root window, for the window manager.
        self.xlib.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.atoms = {}
        self.tokens = itertools.count(1)
        self.probe = None

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.xlib.XInternAtom(self.display, name.encode(), 0)
        return self.atoms[name]

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None

    def _send(self, destination, window, message_type, data, mask):
        event = Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = message_type
        event.xclient.format = 32
        for index, value in enumerate(data):
            event.xclient.data[index] = value
        self.xlib.XSendEvent(self.display, destination, 0, mask, ctypes.byref(event))
        self.xlib.XFlush(self.display)

    def _wait(self, matches, timeout, what):
        deadline = time.monotonic() + timeout
        event = Event()
        while time.monotonic() < deadline:
            while self.xlib.XPending(self.display):
                self.xlib.XNextEvent(self.display, ctypes.byref(event))
                if matches(event):
                    return
            time.sleep(0.01)
        raise AssertionError(f"timed out after {timeout} s waiting for {what}")

    def ping(self, window, timeout=15.0):
        """Returns once the program of `window` has answered a ping sent now."""
        token = next(self.tokens)
        protocols, ping = self.atom("WM_PROTOCOLS"), self.atom("_NET_WM_PING")
        self._send(window, window, protocols, [ping, token, window], 0)
        self._wait(lambda e: e.type == CLIENT_MESSAGE and e.xclient.message_type == protocols
                   and e.xclient.data[0] == ping and e.xclient.data[1] == token, timeout,
                   f"the answer to a ping of window {window} (its program's loop is held)")

    def window_manager(self, timeout=15.0):
        """Returns once the window manager has answered a request made now."""
        extents = self.atom("_NET_FRAME_EXTENTS")
        if self.probe is None:
            self.probe = self.xlib.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0,
                                                       0)
            self.xlib.XSelectInput(self.display, self.probe, PROPERTY_CHANGE_MASK)
        self.xlib.XDeleteProperty(self.display, self.probe, extents)
        self._send(self.root, self.probe, self.atom("_NET_REQUEST_FRAME_EXTENTS"), [],
                   SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK)
        self._wait(lambda e: e.type == PROPERTY_NOTIFY and e.xproperty.window == self.probe
                   and e.xproperty.atom == extents and e.xproperty.state == PROPERTY_NEW_VALUE,
                   timeout, "the window manager's answer to a request for frame extents")
