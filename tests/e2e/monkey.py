#!/usr/bin/env python3
"""Sends the running program a long, seeded series of random input and checks that it survives it.

Called by monkey_e2e.sh with the X server, window manager and program already running:
    monkey.py --pid PID --settings FILE --logind FAKE_LOGIND --seed N --actions N

Actions: taps, strokes, holds and drags of the desktop cat, clicks beside it, changes in the settings
window (cat, place, size by opening a pop-up and picking the next or previous entry with the keyboard;
reminders and low power by clicks), and sleep then wake announced by a stand-in for logind. The
settings it changes are tracked; after each change the stored file must show it within a few seconds
(a cat change may be refused while a new cat is still arriving: then the stored cat stays the old one).
Resident memory is sampled along the way. Prints the seed first, so that a failing run can be repeated.
"""
import argparse
import configparser
import random
import subprocess
import sys
import time

from e2e import cat_rect, control_point, popup_open, wait_until, window_rect

CATS = ["biscuit", "sunny", "snow", "midnight", "mist", "tuxedo", "dumpling"]
PLACES = ["touchBar", "desktop", "both"]
SIZES = ["48", "64", "80", "112"]
SCREEN_W, SCREEN_H = 1280, 800


class Failure(Exception):
    pass


def xdotool(*args):
    subprocess.run(("xdotool",) + tuple(str(a) for a in args), capture_output=True, check=False)


def stored(path):
    parser = configparser.RawConfigParser(strict=True, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as file:
        parser.read_string(file.read())
    return dict(parser.items("General")) if parser.has_section("General") else {}


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no VmRSS")


class Monkey:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.conf = args.settings
        # What the settings must be after the changes made so far (None: not changed by us yet).
        self.expected = {}
        self.cat = 0  # biscuit, the default
        self.place = 1  # desktop
        self.size = 1  # Small
        self.reminders = True
        self.low_power = False
        self.counts = {}
        self.rss = []
        self.window_ids = {}
        self.pending = []
        self.pending_point = None

    def alive(self):
        try:
            with open(f"/proc/{self.args.pid}/stat") as stat:
                return stat.read().split()[2] != "Z"
        except OSError:
            return False

    def settings_point(self, control):
        rect = window_rect("Tumblefur Settings", self.window_ids)
        if rect is None:
            raise Failure("the settings window is gone")
        return control_point(control, rect[:2])

    def cat_point(self):
        panel = window_rect("Desktop cat", self.window_ids)
        if panel is None:
            return None
        x, y, size = cat_rect(panel, int(SIZES[self.size]))
        return x + size // 2, y + size // 2

    def wait_stored(self, key, wanted, alternatives=()):
        """Waits until the file holds `wanted` for `key`; returns the value it settled on."""
        deadline = time.monotonic() + 5
        value = None
        while time.monotonic() < deadline:
            try:
                value = stored(self.conf).get(key)
            except (OSError, configparser.Error, UnicodeDecodeError):
                value = None  # being replaced this instant: look again
            if value == wanted:
                return value
            time.sleep(0.05)
        if value in alternatives:
            return value
        raise Failure(f"{key} is {value!r} in the file, expected {wanted!r}")

    def log(self, line):
        with open(self.args.state + ".log", "a") as file:
            file.write(f"{time.monotonic():.2f} {line}\n")

    # --- actions ----------------------------------------------------------------------------------

    # Taps, strokes and clicks beside the cat are cheap: they are sent in batches, one xdotool run each,
    # aimed at where the cat was when the batch began.
    def queue(self, *args):
        if self.pending_point is None:
            self.pending_point = self.cat_point() or (-1, -1)
        self.pending += list(args)

    def flush(self):
        if self.pending:
            xdotool(*self.pending)
        self.pending = []
        self.pending_point = None

    def tap(self):
        self.queue()
        if self.pending_point != (-1, -1):
            self.pending += ["mousemove", *self.pending_point, "click", 1]

    def stroke(self):
        self.queue()
        if self.pending_point != (-1, -1):
            x, y = self.pending_point
            moves = []
            for _ in range(self.rng.randint(2, 6)):
                moves += ["mousemove", x + self.rng.randint(-14, 14), y + self.rng.randint(-6, 6)]
            self.pending += ["mousemove", x, y, "mousedown", 1, *moves, "mouseup", 1]

    def hold(self):
        point = self.cat_point()
        if point:
            xdotool("mousemove", *point, "mousedown", 1, "sleep", self.rng.choice([0.2, 0.45]), "mouseup", 1)

    def drag(self):
        point = self.cat_point()
        if point:
            # Along the bottom of the screen, where the settings window never is.
            moves = []
            for _ in range(self.rng.randint(2, 5)):
                moves += ["mousemove", *self.free_point(), "sleep", 0.02]
            xdotool("mousemove", *point, "mousedown", 1, "sleep", 0.45, *moves, "mouseup", 1)

    def free_point(self):
        """A random point of the bottom of the screen outside the virtual Touch Bar, whose buttons
        (next cat, treat, ...) would change what the run keeps track of."""
        bar = window_rect("Touch Bar", self.window_ids)
        while True:
            x, y = self.rng.randint(0, SCREEN_W - 1), self.rng.randint(640, SCREEN_H - 1)
            if bar is None or not (bar[0] - 4 <= x < bar[0] + bar[2] + 4 and bar[1] - 4 <= y < bar[1] + bar[3] + 4):
                return x, y

    def click_beside(self):
        self.queue("mousemove", *self.free_point(), "click", 1)

    def pick(self, control, step=None):
        """Opens the pop-up at `control` and picks the entry `step` (+1 or -1) away from the shown one, as
        a person does with the keyboard once the list is open; returns the step taken, 0 when the pop-up
        did not open (it is disabled while a new cat arrives)."""
        if step is None:
            step = 1 if self.rng.random() < 0.5 else -1
        xdotool("mousemove", *self.settings_point(control), "click", 1)
        if not wait_until(popup_open, 2):
            return 0
        xdotool("key", "Down" if step > 0 else "Up", "Return")
        if not wait_until(lambda: not popup_open(), 2):
            raise Failure("a pop-up list stayed open after an entry was picked")
        return step

    def change_cat(self, step=None):
        step = self.pick("petPicker", step)
        old = CATS[self.cat]
        new = CATS[min(max(self.cat + step, 0), len(CATS) - 1)]
        if new == old:
            return
        # Refused while a new cat is arriving: the picker is disabled then.
        before = self.expected.get("companion")
        settled = self.wait_stored("companion", new, alternatives=(before,))
        self.log(f"cat {old} -> {new}: stored {settled}")
        if settled == new:
            self.cat = CATS.index(new)
            self.expected["companion"] = new

    def change_place(self, step=None):
        step = self.pick("locationPicker", step)
        index = min(max(self.place + step, 0), len(PLACES) - 1)
        if index != self.place:
            self.place = index
            self.expected["companionDisplay"] = PLACES[index]
            self.wait_stored("companionDisplay", PLACES[index])

    def change_size(self, step=None):
        step = self.pick("sizePicker", step)
        index = min(max(self.size + step, 0), len(SIZES) - 1)
        if index != self.size:
            self.size = index
            self.expected["desktopPetSize"] = SIZES[index]
            self.wait_stored("desktopPetSize", SIZES[index])

    def toggle_reminders(self):
        xdotool("mousemove", *self.settings_point("remindersButton"), "click", 1)
        self.reminders = not self.reminders
        self.expected["gentleCheers"] = str(self.reminders).lower()
        self.wait_stored("gentleCheers", self.expected["gentleCheers"])

    def toggle_low_power(self):
        xdotool("mousemove", *self.settings_point("economyButton"), "click", 1)
        self.low_power = not self.low_power
        self.expected["economical"] = str(self.low_power).lower()
        self.wait_stored("economical", self.expected["economical"])

    def sleep_and_wake(self):
        signals = ["sleep"] * self.rng.randint(1, 2)
        subprocess.run([self.args.logind] + signals, check=True, capture_output=True)
        time.sleep(self.rng.choice([0, 0.1, 0.3]))
        subprocess.run([self.args.logind, "wake"], check=True, capture_output=True)

    # (weight, name): mostly cheap pointer input; the slow actions (holds, drags, settings changes that
    # are waited for, sleeps) are rarer so that the default run stays near a minute.
    ACTIONS = [
        (36, "tap"), (26, "stroke"), (30, "click_beside"), (1.5, "hold"), (1, "drag"),
        (1, "change_cat"), (0.7, "change_place"), (1, "change_size"), (0.7, "toggle_reminders"),
        (0.7, "toggle_low_power"), (0.7, "sleep_and_wake"),
    ]

    def warm_up(self):
        """Every place, size and a second cat once, so that what the program builds on first use (the
        Touch Bar window, pictures at each size) is there before memory is watched."""
        for step in (1, -1, -1, 1):  # both, desktop, touchBar, desktop
            self.change_place(step)
        for step in (1, 1, -1, -1, -1, 1):  # up to the largest, down to the smallest, back
            self.change_size(step)
        self.change_cat(1)
        self.sleep_and_wake()

    BATCHED = ("tap", "stroke", "click_beside")

    def run(self):
        self.warm_up()
        names = [name for _, name in self.ACTIONS]
        weights = [weight for weight, _ in self.ACTIONS]
        samples = 20
        start = time.monotonic()
        for i in range(self.args.actions):
            name = self.rng.choices(names, weights)[0]
            if name not in self.BATCHED or len(self.pending) > 120:
                self.flush()
            getattr(self, name)()
            self.counts[name] = self.counts.get(name, 0) + 1
            if (i + 1) % max(1, self.args.actions // samples) == 0:
                self.flush()
                if not self.alive():
                    raise Failure(f"the program ended by action {i} ({name})")
                self.rss.append(rss_kb(self.args.pid))
        self.flush()
        if not self.alive():
            raise Failure("the program ended")
        print(f"{self.args.actions} actions in {time.monotonic() - start:.0f} s: "
              + ", ".join(f"{n} {c}" for n, c in sorted(self.counts.items())))
        print("RSS (MB) along the run: " + " ".join(f"{kb / 1024:.0f}" for kb in self.rss))

    def check_memory(self):
        # Resident memory settles once caches are filled: over the second half it may not keep growing.
        second = self.rss[len(self.rss) // 2:]
        if len(second) < 4:
            return
        head = min(second[:2])
        tail = max(second[-2:])
        allowed = max(8 * 1024, head // 10)  # 8 MB or 10 %, whichever is more
        print(f"RSS over the second half: {head / 1024:.1f} MB -> {tail / 1024:.1f} MB "
              f"(allowed growth {allowed / 1024:.1f} MB)")
        if tail - head > allowed:
            raise Failure("resident memory kept growing")

    def check_settings(self):
        values = stored(self.conf)
        for key, wanted in self.expected.items():
            if values.get(key) != wanted:
                raise Failure(f"the file holds {key}={values.get(key)!r}, the last change was {wanted!r}")
        print("settings file: " + ", ".join(f"{k}={v}" for k, v in sorted(values.items())))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--settings", required=True)
    parser.add_argument("--logind", required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--actions", type=int, required=True)
    parser.add_argument("--state", required=True, help="where the expected settings are kept between phases")
    parser.add_argument("--phase", choices=["run", "check-settings"], default="run")
    args = parser.parse_args()
    print(f"monkey seed {args.seed} ({args.actions} actions)", flush=True)
    monkey = Monkey(args)
    try:
        if args.phase == "run":
            monkey.run()
            monkey.check_memory()
            # What the settings must hold, for the check after the program has ended.
            with open(args.state, "w") as file:
                for key, value in sorted(monkey.expected.items()):
                    file.write(f"{key}={value}\n")
        else:
            with open(args.state) as file:
                monkey.expected = dict(line.rstrip("\n").split("=", 1) for line in file if line.strip())
            monkey.check_settings()
    except Failure as failure:
        print(f"FAIL (seed {args.seed}): {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
