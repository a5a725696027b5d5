"""Presses a button in a window of a running program through the accessibility bus, as a screen
reader would: the one way to act on a window under a headless Wayland compositor, which takes no
input from outside.

  atspi_press.py PID WINDOW [BUTTON]

WINDOW is a top-level window's title: its accessible name, or the text of its title bar (a
message dialog's name is its kind, "Information"); BUTTON is a push button's label ("Close" is
the close button of a window's own title bar). Without BUTTON it only looks for the
window. Exit status 0 once done, 1 when the program, window or button is not (yet) there.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The web view's content is a tree of its own, large and of no interest here.
SKIPPED_ROLES = {Atspi.Role.DOCUMENT_WEB, Atspi.Role.DOCUMENT_FRAME, Atspi.Role.EMBEDDED}


def children(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield child


def has_title(window, title):
    if window.get_name() == title:
        return True
    # The title bar's label, near the top of the window's tree.
    level = [window]
    for _ in range(3):
        level = [child for node in level for child in children(node)]
        if any(node.get_role() == Atspi.Role.LABEL and node.get_name() == title
               for node in level):
            return True
    return False


def find_button(node, name, depth=0):
    if depth > 20 or node.get_role() in SKIPPED_ROLES:
        return None
    if node.get_role() in (Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON) and \
            node.get_name() == name:
        return node
    for child in children(node):
        found = find_button(child, name, depth + 1)
        if found is not None:
            return found
    return None


def main(pid, window_name, button_name=None):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        for window in children(app):
            if not has_title(window, window_name):
                continue
            if button_name is None:
                return 0
            button = find_button(window, button_name)
            if button is None:
                continue
            action = button.get_action_iface()
            for index in range(action.get_n_actions()):
                if action.get_action_name(index) == "click":
                    action.do_action(index)
                    return 0
    return 1


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1]), *sys.argv[2:]))
