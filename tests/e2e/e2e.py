#!/usr/bin/env python3
"""What the whole-program tests know about the program's windows, for the monkey run (which imports it)
and for what the shell library (lib.sh) does not do itself: the settings window's controls by name,
where the desktop cat stands in its panel and the stored place's bounds (from the layout the program's
code prints, which lib.sh writes to the file TUMBLEFUR_E2E_LAYOUT names and reads too), windows by
title, the pop-up lists, and the cat's place as the diagnostics file and the settings file give it.

    e2e.py reported-inside FILE SIZE X Y W H
                                         whether the cat of the diagnostics file's panel frame (the
                                         design's coordinates: bottom-left origin, y up) lies inside it
    e2e.py stored-position PANEL_X LEFT WIDTH
                                         the stored place of a panel put down at PANEL_X on a monitor
    e2e.py wait-popup open|closed SECONDS
                                         waits until a pop-up list of the settings window is open or closed
"""
import json
import os
import pathlib
import re
import subprocess
import sys
import time


def read_layout():
    controls, feet, place = {}, None, None
    path = os.environ.get("TUMBLEFUR_E2E_LAYOUT")
    if not path:
        sys.exit("TUMBLEFUR_E2E_LAYOUT names no layout: source lib.sh and call e2e_setup first")
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        kind, *fields = line.split() or ["#"]
        if kind == "control":
            controls[fields[0]] = tuple(int(v) for v in fields[1:])
        elif kind == "cat-feet":
            feet = int(fields[0])
        elif kind == "place":
            place = tuple(float(v) for v in fields)
    return controls, feet, place


CONTROLS, FEET, (PLACE_MIN, PLACE_MAX) = read_layout()


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


def window_rect(title, known=None):
    """X, Y, width, height of the shown window with that title; `known` caches window ids by title."""
    window = known.get(title) if known is not None else None
    if window is None:
        ids = run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").split()
        if not ids:
            return None
        window = ids[0]
    info = run("xwininfo", "-id", window)
    if "IsViewable" not in info:
        if known is not None:
            known.pop(title, None)
        return None
    if known is not None:
        known[title] = window
    fields = {}
    for line in info.splitlines():
        for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.strip().startswith(name + ":"):
                fields[name] = int(line.split()[-1])
    if len(fields) < 4:
        return None
    return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"], fields["Width"], fields["Height"])


def control_point(name, origin):
    """The screen point of a control's centre, the settings window's content being at `origin`."""
    x, y, width, height = CONTROLS[name]
    content_height = CONTROLS["content"][3]
    return origin[0] + x + width // 2, origin[1] + content_height - (y + height // 2)


def cat_rect(panel, size):
    """X, Y (top-left) and size of the cat in a panel at X, Y, width, height on the screen."""
    x, y, width, height = panel
    return x + width // 2 - size // 2, y + height - FEET - size, size


def reported_cat_rect(frame, size):
    """Left, bottom and size of the cat in a panel frame as the diagnostics file reports it."""
    x, y, width, _ = frame
    return x + width / 2 - size / 2, y + FEET, size


def inside(left, top, size, area):
    x, y, width, height = area
    return x <= left and y <= top and left + size <= x + width and top + size <= y + height


def stored_position(panel_x, left, width, panel_width):
    return PLACE_MIN + (PLACE_MAX - PLACE_MIN) * (panel_x - left) / (width - panel_width)


def popup_open():
    """Whether one of the settings window's pop-up lists is open (Qt names it after the program)."""
    # Its title is only in _NET_WM_NAME, which `xdotool search --name` does not read.
    return any(run("xdotool", "getwindowname", window).strip() == "Tumblefur"
               for window in run("xdotool", "search", "--onlyvisible", "--classname", "tumblefur").split())


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def main(command, *args):
    if command == "reported-inside":
        text = json.load(open(args[0]))["desktopFrame"]
        frame = tuple(float(v) for v in re.findall(r"-?[0-9.]+", text))
        return 0 if inside(*reported_cat_rect(frame, float(args[1])), tuple(float(v) for v in args[2:6])) else 1
    elif command == "stored-position":
        panel = window_rect("Desktop cat")
        print(stored_position(float(args[0]), float(args[1]), float(args[2]), panel[2]))
    elif command == "wait-popup":
        wanted = args[0] == "open"
        return 0 if wait_until(lambda: popup_open() == wanted, float(args[1])) else 1
    else:
        print(f"unknown command {command}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
