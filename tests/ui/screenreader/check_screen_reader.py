#!/usr/bin/python3
"""What a screen reader finds in the running program, through AT-SPI.

Starts the program (argv[1]) on the display and session bus it is given (scripts/check-screen-reader.sh
sets up Xvfb, a private D-Bus and the accessibility bus), then checks, as Orca would meet them:
  - every window of the program is a frame or a dialog, named by its caption;
  - every button, radio button and check box has a name;
  - on each page of the main window, every control that takes the focus is reached by Tab or has
    an access key (a radio button counts as reached with its group), the tool bar's commands
    included.
Prints what it checked; exits 1 with the reasons when something is missing.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TAB = 0xFF09  # keysyms
BACKTAB = 0xFE20  # ISO_Left_Tab, Shift+Tab
BUTTON_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
                pyatspi.ROLE_CHECK_BOX}
CONTROL_ROLES = BUTTON_ROLES | {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE,
                                pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                                pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PASSWORD_TEXT}

problems = []


def descendants(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def describe(acc):
    return "%s %r" % (acc.getRoleName(), acc.name)


def find_app(pid, timeout=20):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.time() + timeout
    while time.time() < end:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    raise SystemExit("check-screen-reader: the program never showed up on the accessibility bus")


def focused(root):
    # No event loop runs here, so the bindings' cached states would never change: each state is
    # asked of the program afresh. Parents come before their children, so a list or a table is
    # found before its focused item.
    # Items (list items, cells, page tabs) are skipped: Qt leaves the current item of a list marked
    # focused after the list has lost the focus.
    for acc in descendants(root):
        acc.clear_cache()
        if acc.getRole() in CONTROL_ROLES and acc.getState().contains(pyatspi.STATE_FOCUSED):
            return acc
    return None


def showing_controls(root):
    out = []
    for acc in descendants(root):
        st = acc.getState()
        if (acc.getRole() in CONTROL_ROLES and st.contains(pyatspi.STATE_FOCUSABLE)
                and st.contains(pyatspi.STATE_SHOWING) and st.contains(pyatspi.STATE_SENSITIVE)):
            out.append(acc)
    return out


def access_key(acc):
    """The Alt+letter that reaches the control through its label, if it has one."""
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return ""
    return "".join(action.getKeyBinding(i) for i in range(action.nActions))


def tab_cycle(main, start, keysym):
    """Gives `start` the focus and presses `keysym` until the focus comes back to it or stays put
    (a text area that types Tab as a character); returns what the focus went through."""
    start.queryComponent().grabFocus()
    time.sleep(0.2)
    reached = [start]
    for _ in range(120):
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        time.sleep(0.08)
        now = focused(main)
        if now is None:
            continue
        if now == start or now == reached[-1]:
            break
        reached.append(now)
    return reached


def main():
    exe = os.path.realpath(sys.argv[1])
    home = tempfile.mkdtemp(prefix="pelmora-a11y-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([exe], env=env, cwd=home)
    try:
        app = find_app(proc.pid)
        time.sleep(1.0)
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
        for w in windows:
            if w.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
                problems.append("window %s is no frame or dialog" % describe(w))
        mains = [w for w in windows if w.name.startswith("Pelmora")]
        if not mains:
            raise SystemExit("check-screen-reader: no main window named Pelmora among %s"
                             % [describe(w) for w in windows])
        main_window = mains[0]
        if main_window.getRole() != pyatspi.ROLE_FRAME:
            problems.append("the main window is %s, not a frame" % describe(main_window))
        print("windows:", ", ".join(describe(w) for w in windows))

        for w in windows:
            for acc in descendants(w):
                if (acc.getRole() in BUTTON_ROLES and acc.getState().contains(pyatspi.STATE_SHOWING)
                        and not acc.name.strip()):
                    problems.append("unnamed %s in %s (inside %s)" % (acc.getRoleName(), describe(w),
                                                                        describe(acc.parent)))

        # A click on the strip above the tool bar gives the window the keyboard, as it would get it
        # from a window manager.
        ext = main_window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(ext.x + ext.width // 2, ext.y + 2, "b1c")
        time.sleep(0.3)

        tabs = next(acc for acc in descendants(main_window) if acc.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
        pages = [i for i in range(tabs.childCount)
                 if tabs.getChildAtIndex(i).getRole() == pyatspi.ROLE_PAGE_TAB]
        for page in pages:
            tabs.getChildAtIndex(page).queryAction().doAction(0)
            time.sleep(0.4)
            page_name = tabs.getChildAtIndex(page).name
            # Forward from the tab bar through the page, backward from it through the tool bar.
            reached = tab_cycle(main_window, tabs, TAB) + tab_cycle(main_window, tabs, BACKTAB)
            controls = showing_controls(main_window)
            missing = []
            for acc in controls:
                if acc in reached or access_key(acc):
                    continue
                if acc.getRole() == pyatspi.ROLE_RADIO_BUTTON and any(
                        r.getRole() == pyatspi.ROLE_RADIO_BUTTON and r.parent == acc.parent for r in reached):
                    continue  # arrow keys move within the group Tab entered
                missing.append(describe(acc))
            toolbar_buttons = [acc for acc in descendants(main_window)
                               if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.parent is not None
                               and acc.parent.getRole() == pyatspi.ROLE_TOOL_BAR
                               and acc.getState().contains(pyatspi.STATE_SENSITIVE)]
            for acc in toolbar_buttons:
                if acc not in reached and describe(acc) not in missing:
                    missing.append(describe(acc) + " (tool bar)")
            print("page %r: Tab reaches %d of %d controls" % (page_name, len(controls) + len(toolbar_buttons)
                                                             - len(missing), len(controls) + len(toolbar_buttons)))
            for m in missing:
                problems.append("page %r: Tab never reaches %s" % (page_name, m))
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    if problems:
        for p in problems:
            print("check-screen-reader:", p, file=sys.stderr)
        sys.exit(1)
    print("screen reader check passed")


if __name__ == "__main__":
    main()
