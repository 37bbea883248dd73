"""A real X display for the whole-player tests: an Xvfb server, the windows on it, and a window
manager's close request (the close box), sent through libX11 as a window manager sends it."""
import ctypes
import os
import signal
import subprocess
from pathlib import Path

from real_player import awaited

CLIENT_MESSAGE = 33


def start_server(work, *options):
    """An Xvfb on a display number it chooses itself; (the process, ":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                               *options],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(work / "xvfb.log", "w"))
    os.close(write_end)
    with os.fdopen(read_end) as told:
        number = told.readline().strip()
    if not number.isdigit():
        server.kill()
        server.wait()
        raise RuntimeError(f"Xvfb told no display number: {(work / 'xvfb.log').read_text()}")
    return server, f":{number}"


def remove_server_files(display):
    """What a killed server leaves behind: its lock file and its socket."""
    number = display.lstrip(":")
    for left in (Path(f"/tmp/.X{number}-lock"), Path(f"/tmp/.X11-unix/X{number}")):
        left.unlink(missing_ok=True)


def stop_server(server, display):
    if server.poll() is None:
        server.kill()
        server.wait()
    remove_server_files(display)


def windows(display):
    """The top-level windows as (id, the line xwininfo gives for it: name, class, geometry)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True, errors="replace").stdout
    return [(line.split()[0], line) for line in tree.splitlines() if line.strip().startswith("0x")]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def press_close_box(display, window):
    """Asks the window to close as a window manager does for its close box (WM_DELETE_WINDOW);
    whether the request went out."""
    try:
        xlib = ctypes.CDLL("libX11.so.6")
    except OSError:
        return False
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return False
    try:
        event = _Event()
        event.message.type = CLIENT_MESSAGE
        event.message.window = int(window, 16)
        event.message.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.message.format = 32
        event.message.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        sent = xlib.XSendEvent(connection, event.message.window, 0, 0, ctypes.byref(event)) != 0
        xlib.XFlush(connection)
        return sent
    finally:
        xlib.XCloseDisplay(connection)


def take_the_display_away(server, player, stop=signal.SIGTERM):
    """Ends the X server under the running player (SIGTERM as at a logout, SIGKILL as in a crash),
    then awaits the player: (its exit status, or None where it had to be killed; its stderr)."""
    server.send_signal(stop)
    server.wait()
    return awaited(player)
