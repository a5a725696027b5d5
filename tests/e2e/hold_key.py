#!/usr/bin/env python3
"""Holds one key on the X display as another program's hotkey does: a passive grab of the key
without modifiers on the root window. Prints "held" once the server has it, then waits to be
killed.

    hold_key.py Escape"""
import ctypes
import signal
import sys

GRAB_MODE_ASYNC = 1

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                          ctypes.c_int, ctypes.c_int, ctypes.c_int]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("hold_key: cannot open the display")
keycode = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(sys.argv[1].encode()))
if keycode == 0:
    sys.exit(f"hold_key: no key for {sys.argv[1]}")
# A grab someone else holds already ends this program through Xlib's default error handler.
xlib.XGrabKey(display, keycode, 0, xlib.XDefaultRootWindow(display), 1, GRAB_MODE_ASYNC,
              GRAB_MODE_ASYNC)
xlib.XSync(display, 0)
print("held", flush=True)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
signal.pause()
