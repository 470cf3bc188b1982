#!/usr/bin/python3
"""Reads every window of the program through AT-SPI, as a screen reader does, in a real X
session of its own (Xvfb, a session bus, the accessibility bus): fails for each visible control
without a name, and checks that the preview's page tells which page it is.

Usage: atspi_check.py ACCESS_PROG
Exit 0 passed, 1 failed, 77 skipped (no Xvfb, D-Bus or AT-SPI here).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

try:
    import dbus
except ImportError:
    print("SKIP: python3-dbus is missing")
    sys.exit(SKIP)

# the roles a screen reader announces by name
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
    "password text", "spin button", "spin box", "slider", "dial", "list", "list item", "table", "tree",
    "tree table", "page tab", "progress bar",
}
# their insides speak for themselves: the cells of a table, the entries of a combo box
NO_DESCENT = {"table", "tree", "tree table", "combo box"}
STATE_VISIBLE = 30
STATE_SHOWING = 25


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    return None


def accessible(bus, name, path):
    return bus.get_object(name, path, introspect=False)


def prop(obj, key):
    return obj.Get("org.a11y.atspi.Accessible", key, dbus_interface="org.freedesktop.DBus.Properties")


def walk(bus, name, path, trail, out, found, depth=0):
    if depth > 60:
        return
    obj = accessible(bus, name, path)
    iface = dbus.Interface(obj, "org.a11y.atspi.Accessible")
    states = iface.GetState()
    visible = bool(states[0] & (1 << STATE_VISIBLE))
    if not visible:
        return
    role = str(iface.GetRoleName())
    label = str(prop(obj, "Name"))
    here = "%s/%s[%s]" % (trail, role, label)
    if role in NAMED_ROLES and not label.strip():
        out.append(here)
    found.append((role, label, str(prop(obj, "Description"))))
    if role in NO_DESCENT:
        return
    for child_name, child_path in iface.GetChildren():
        walk(bus, str(child_name), str(child_path), here, out, found, depth + 1)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    prog = sys.argv[1]
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            print("SKIP: %s is missing" % tool)
            return SKIP
    if not os.path.exists(LAUNCHER):
        print("SKIP: at-spi2-core is missing")
        return SKIP
    display = free_display()
    if display is None:
        print("SKIP: no free X display number")
        return SKIP
    procs = []
    tmp = tempfile.mkdtemp(prefix="tizgen-atspi-")
    env = dict(os.environ)
    try:
        procs.append(subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1600x1200x24",
                                       "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                break
            time.sleep(0.05)
        else:
            print("SKIP: Xvfb did not start")
            return SKIP
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(bus)
        address = bus.stdout.readline().strip()
        env.update({
            "DISPLAY": ":%d" % display,
            "DBUS_SESSION_BUS_ADDRESS": address,
            "XDG_RUNTIME_DIR": tmp,
            "XDG_DATA_HOME": os.path.join(tmp, "data"),
            "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(tmp, "cache"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        procs.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        session = dbus.bus.BusConnection(address)
        a11y_address = None
        for _ in range(100):
            try:
                a11y_address = str(session.get_object("org.a11y.Bus", "/org/a11y/bus")
                                   .GetAddress(dbus_interface="org.a11y.Bus"))
                break
            except dbus.DBusException:
                time.sleep(0.1)
        if not a11y_address:
            print("SKIP: the accessibility bus did not start")
            return SKIP
        app = subprocess.Popen([prog], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
        procs.append(app)
        if app.stdout.readline().strip() != "hazır":
            print("the windows did not open:", app.stderr.read()[-2000:])
            return 1
        a11y = dbus.bus.BusConnection(a11y_address)
        registry = dbus.Interface(accessible(a11y, "org.a11y.atspi.Registry",
                                             "/org/a11y/atspi/accessible/root"),
                                  "org.a11y.atspi.Accessible")
        ours = None
        for _ in range(100):
            for name, path in registry.GetChildren():
                obj = accessible(a11y, str(name), str(path))
                if str(prop(obj, "Name")) == "tizgen-access":
                    ours = (str(name), str(path))
            if ours:
                break
            time.sleep(0.1)
        if not ours:
            print("FAIL: the program is not on the accessibility bus")
            return 1
        unnamed, found = [], []
        walk(a11y, ours[0], ours[1], "", unnamed, found)
        windows = [f for f in found if f[0] in ("dialog", "frame", "window")]
        failures = []
        if len(windows) < 9:
            failures.append("only %d windows seen: %s" % (len(windows), windows))
        failures += ["no name: " + u for u in unnamed]
        if not any(d == "Sayfa 1 / 3" for _, _, d in found):
            failures.append("the preview's page does not say which page it is")
        print("%d windows, %d objects read" % (len(windows), len(found)))
        for f in failures:
            print(f)
        return 1 if failures else 0
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
