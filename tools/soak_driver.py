#!/usr/bin/env python3
"""A random user for the running program (tools/soak.sh starts it and this driver under Xvfb).

Drives the main window with xdotool: clicks and double-clicks anywhere in the window (cells, tree boxes,
buttons, tabs), right-clicks followed by a menu choice, typing in whatever has the focus (the search
boxes among others), the keyboard shortcuts of the menus (undo, undo all, save, close, open), and answers
every dialog that comes up: file dialogs get a path in the scratch folder, the property dialog and message
boxes get OK/Yes or Cancel/No, the comparison dialog (which has neither) its close box. At the end it saves the project, has the window export its pinctrl and
IO-domain texts, and compares them with what muxsmith-cli exports from the saved file; every file saved
on the way must open in muxsmith-cli.

    soak_driver.py --pid PID --work DIR --cli PATH --data DIR --project FILE --other FILE --minutes M
                   [--seed N] [--trace]

Prints one line per hundred actions and a last line with the number of actions and the outcome; exits 0
when every check held.
"""

import argparse
import os
import random
import subprocess
import sys
import time

DIALOG_OPEN = "Open a Project File"
DIALOG_SAVE = "Save as a Project File"
DIALOG_DTS = "Save into a DTS File"
DIALOG_COMPARE_FILE = "Select a file"
POPUP_NAME = "muxsmith"
SEARCH_WORDS = ["a1", "gpio", "uart", "i2c", "B", "0_a", "spi", "(", "pwm", "x"]


class Driver:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.pid = args.pid
        self.saved = []  # every file a save dialog was given
        self.actions = 0
        self.main = None

    # ---- xdotool ----------------------------------------------------------------------------
    def xdo(self, *cmd, check=False):
        r = subprocess.run(["xdotool", *map(str, cmd)], capture_output=True, text=True, timeout=30)
        if self.args.trace:
            print("xdotool %s -> %s" % (" ".join(map(str, cmd)), r.stdout.strip()), flush=True)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, cmd)), r.stderr.strip()))
        return r.stdout.strip()

    def alive(self):
        try:
            os.kill(self.pid, 0)
        except OSError:
            return False
        # A zombie has ended too.
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().split(")")[-1].split()[0] != "Z"
        except OSError:
            return False

    def windows(self):
        # Named windows only: the toolkit's helper windows have no name.
        out = self.xdo("search", "--onlyvisible", "--pid", self.pid, "--name", ".+")
        return [w for w in out.split() if w and self.name(w) != "Openbox"]

    def name(self, win):
        return self.xdo("getwindowname", win)

    def geometry(self, win):
        out = self.xdo("getwindowgeometry", "--shell", win)
        g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(g.get("X", 0)), int(g.get("Y", 0)), int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0))

    def find_main(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if not self.alive():
                return None
            for w in self.windows():
                if self.name(w).startswith("Muxsmith"):
                    return w
            time.sleep(0.5)
        return None

    def settle(self, seconds=0.15):
        time.sleep(seconds)

    # ---- dialogs ----------------------------------------------------------------------------
    def top_dialog(self):
        """A visible window of the program other than the main window, the newest first."""
        others = [w for w in self.windows() if w != self.main]
        return others[-1] if others else None

    def activate(self, win):
        """Gives the focus to a dialog; False when it has gone meanwhile (the keys must not reach the main
        window, where Alt+F4 would end the program)."""
        self.xdo("windowactivate", "--sync", win)
        return self.xdo("getactivewindow") == win and win in self.windows()

    def type_path(self, win, path):
        # GTK's file chooser: Ctrl+L opens the location field, whose text is then replaced.
        if not self.activate(win):
            return
        self.xdo("key", "ctrl+l")
        self.settle(0.2)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", "2", path)
        self.settle(0.2)
        self.xdo("key", "Return")
        self.settle(0.4)

    def answer_dialogs(self, limit=8):
        """Answers whatever dialogs are up; returns the names of those answered."""
        answered = []
        for _ in range(limit):
            win = self.top_dialog()
            if not win:
                break
            title = self.name(win)
            answered.append(title)
            if title == POPUP_NAME:
                # A menu left open (the toolkit names popups after the program). It holds the keyboard
                # grab, so Escape reaches it; it is no dialog and must never get Alt+F4, which the window
                # manager would apply to the main window.
                self.xdo("key", "Escape")
            elif title == DIALOG_OPEN:
                self.type_path(win, self.args.project if self.rng.random() < 0.9 else self.pick_saved())
            elif title == DIALOG_SAVE:
                path = os.path.join(self.args.work, "saves", "s%d.ppr" % len(self.saved))
                self.saved.append(path)
                self.type_path(win, path)
            elif title == DIALOG_DTS:
                self.type_path(win, os.path.join(self.args.work, "exports", "e%d.dtsi" % self.actions))
            elif title == DIALOG_COMPARE_FILE:
                # The comparison dialog's file choice (open) or its result file (save): both get the
                # scratch copy, so a result written over it is read back as an invalid project later.
                self.type_path(win, self.args.other)
            else:
                # Property dialog, message boxes, comparison and new-project dialogs: mostly the default
                # button, sometimes a random click inside first, sometimes Escape or the close box.
                x, y, w, h = self.geometry(win)
                if w > 0 and h > 0 and self.rng.random() < 0.4:
                    self.xdo("mousemove", "--sync", x + self.rng.randrange(w), y + self.rng.randrange(h))
                    self.xdo("click", 1)
                    self.settle()
                # Keys go to the focused window (GTK ignores keys sent to a window directly). The
                # comparison dialog has neither a default nor a cancel button, so only its close box ends
                # it: a dialog still up after two answers is closed through the window manager (Alt+F4,
                # which openbox turns into the close box's request), never by killing the window.
                if not self.activate(win):
                    continue
                repeats = answered.count(title)
                if repeats >= 3:
                    self.xdo("key", "alt+F4")
                elif repeats == 2:
                    self.xdo("key", "Escape")
                else:
                    self.xdo("key", self.rng.choices(["Return", "Escape", "alt+F4"], [0.7, 0.2, 0.1])[0])
            self.settle(0.3)
        return answered

    def pick_saved(self):
        existing = [p for p in self.saved if os.path.exists(p)]
        return self.rng.choice(existing) if existing else self.args.project

    # ---- actions ----------------------------------------------------------------------------
    def click_somewhere(self, button=1, double=False):
        x, y, w, h = self.geometry(self.main)
        # Below the title bar, inside the window.
        px, py = x + self.rng.randrange(5, max(6, w - 5)), y + self.rng.randrange(5, max(6, h - 5))
        self.xdo("mousemove", "--sync", px, py)
        if double:
            self.xdo("click", "--repeat", 2, "--delay", 60, button)
        else:
            self.xdo("click", button)

    def menu_key(self, keys):
        self.xdo("windowactivate", self.main)
        self.xdo("key", "--clearmodifiers", keys)

    def act(self):
        r = self.rng.random()
        if r < 0.30:
            self.click_somewhere()
        elif r < 0.40:
            self.click_somewhere(double=True)
        elif r < 0.50:
            self.click_somewhere(button=3)
            self.settle(0.3)
            # A context menu is up (or nothing): pick an entry or dismiss it.
            self.xdo("key", self.rng.choice(["Down Return", "Down Down Return", "Escape", "Return"]))
        elif r < 0.65:
            self.click_somewhere()
            self.xdo("type", "--delay", "5", self.rng.choice(SEARCH_WORDS))
            if self.rng.random() < 0.5:
                self.xdo("key", "BackSpace")
        elif r < 0.72:
            self.xdo("key", self.rng.choice(["space", "Tab", "Up", "Down", "Left", "Right", "Return", "Delete",
                                             "Escape", "Home", "End", "Page_Down"]))
        elif r < 0.80:
            self.menu_key("ctrl+z")
        elif r < 0.83:
            self.menu_key("shift+ctrl+z")
        elif r < 0.89:
            self.menu_key("ctrl+s")
        elif r < 0.91:
            if not self.title_has_no_project():
                self.save_as()
                self.settle(0.4)
        elif r < 0.93:
            self.menu_key("ctrl+w")
        elif r < 0.96:
            self.menu_key("ctrl+o")
        else:
            self.function_menu(self.rng.randrange(4))
        self.actions += 1

    def open_menu_bar(self):
        """F10 on the main window, with the pointer parked in the screen's far corner first: a pointer left
        over the place where a menu drops down highlights the entry under it, and the keys that follow
        would then count from that entry instead of the menu's first or last one."""
        out = self.xdo("getdisplaygeometry")
        parts = out.split()
        if len(parts) == 2:
            self.xdo("mousemove", "--sync", int(parts[0]) - 1, int(parts[1]) - 1)
        self.xdo("windowactivate", "--sync", self.main)
        self.xdo("key", "F10")

    def save_as(self):
        """Project > Save As. GTK's menu keys skip disabled entries, and with a project open New and Open
        are disabled and Save only while there are changes, so the entry is counted from the bottom: Quit,
        Recent Projects, Close, Save As."""
        self.open_menu_bar()
        self.settle(0.3)
        self.xdo("key", "Up", "Up", "Up", "Up", "Return")

    def function_menu(self, item):
        """Function menu entry by position: Export Pin, Export Power, Check IOMux, Check Power."""
        self.open_menu_bar()
        self.settle(0.3)
        self.xdo("key", "Right", "Right")
        self.settle(0.2)
        for _ in range(item + 1):  # the first Down highlights the first entry
            self.xdo("key", "Down")
        self.xdo("key", "Return")
        self.settle(0.4)

    def clear_route_filter(self):
        """View > Reset Layout (the View menu's last entry), then the Function view's search box, which the
        default layout puts at the top left, emptied: Export Pin writes the routes that the Function view
        lists, and a search word typed earlier may hide every one of them."""
        self.open_menu_bar()
        self.settle(0.3)
        self.xdo("key", "Right", "Right", "Right")
        self.settle(0.2)
        self.xdo("key", "Up", "Return")
        self.settle(0.8)
        x, y, _, _ = self.geometry(self.main)
        self.xdo("mousemove", "--sync", x + 200, y + 118)
        self.xdo("click", 1)
        self.settle(0.2)
        self.xdo("key", "ctrl+a", "BackSpace")
        self.settle(0.5)

    def export_from_menu(self, item):
        """Opens an export by the Function menu and returns the dialog it shows, waiting up to 3 s for it
        (the sanitizer build is slow); None when none comes."""
        self.function_menu(item)
        for _ in range(10):
            win = self.top_dialog()
            if win:
                return win
            self.settle(0.3)
        return None

    # ---- the end ----------------------------------------------------------------------------
    def cli(self, *cmd):
        return subprocess.run([self.args.cli, "--data", self.args.data, *cmd], capture_output=True, timeout=120)

    def final_check(self):
        """Saves, exports from the window, and compares with what the saved file gives."""
        problems = []
        self.answer_dialogs()
        # A project must be open: open the demo when the last action closed it.
        if self.title_has_no_project():
            self.menu_key("ctrl+o")
            self.settle(0.8)
            self.answer_dialogs()
        # Save As to a fresh file, so that the file compared is the one written now.
        final = os.path.join(self.args.work, "saves", "final.ppr")
        self.save_as()
        self.settle(0.8)
        win = self.top_dialog()
        if win and self.name(win) == DIALOG_SAVE:
            self.type_path(win, final)
            self.settle(0.8)
        self.answer_dialogs()
        if not os.path.exists(final):
            screen = self.screenshot("final_save")
            shown = ", ".join("%s %r %s" % (w, self.name(w), self.geometry(w)) for w in self.windows())
            return ["the final Save As wrote no file (windows: %s; screen: %s)" % (shown, screen)]
        self.saved.append(final)
        outputs = {}
        self.clear_route_filter()
        for item, name in ((0, "pin"), (1, "power")):
            path = os.path.join(self.args.work, "exports", "window_%s.dtsi" % name)
            win = self.export_from_menu(item)
            if win and self.name(win) != DIALOG_DTS:
                # While the checks report errors the export first asks whether to go on: Yes, the default.
                self.xdo("key", "Return")
                self.settle(0.8)
                win = self.top_dialog()
            if win and self.name(win) == DIALOG_DTS:
                self.type_path(win, path)
            self.settle(0.8)
            self.answer_dialogs()
            outputs[name] = path
        for name, cmd in (("pin", "export-pin"), ("power", "export-power")):
            r = self.cli(cmd, final)
            window_text = open(outputs[name], "rb").read() if os.path.exists(outputs[name]) else None
            if r.returncode == 1 and name == "pin" and window_text is None:
                continue  # no routes: neither side writes a file
            if r.returncode != 0:
                problems.append("muxsmith-cli %s of the final save failed: %s" % (cmd, r.stderr.decode().strip()))
            elif window_text is None:
                problems.append("the window exported no %s text (screen: %s)"
                                % (name, self.screenshot("no_%s_export" % name)))
            elif name == "pin" and sorted(window_text.split(b"\n")) != sorted(r.stdout.split(b"\n")):
                # The saved file moves a changed route to the end, so only the order within a group may differ.
                problems.append("the window's pinctrl text differs from the saved file's")
            elif name == "power" and window_text != r.stdout:
                problems.append("the window's IO-domain text differs from the saved file's")
        for path in sorted(set(self.saved)):
            if os.path.exists(path):
                r = self.cli("validate", path)
                if r.returncode not in (0, 1):
                    problems.append("saved file %s does not open: %s" % (path, r.stderr.decode().strip()))
        return problems

    def screenshot(self, name):
        path = os.path.join(self.args.work, name + ".png")
        # A diagnostic only: ImageMagick's import, when installed, reads the screen as drawn; else xwd's
        # dump of the screen is kept as it is.
        try:
            subprocess.run(["import", "-window", "root", path], timeout=60, capture_output=True)
            return path
        except (OSError, subprocess.TimeoutExpired):
            path = path[:-4] + ".xwd"
            try:
                subprocess.run(["xwd", "-root", "-silent", "-out", path], timeout=60, capture_output=True)
            except (OSError, subprocess.TimeoutExpired):
                pass
        return path

    def title_has_no_project(self):
        return "Project:" not in self.name(self.main)

    def run(self):
        os.makedirs(os.path.join(self.args.work, "saves"), exist_ok=True)
        os.makedirs(os.path.join(self.args.work, "exports"), exist_ok=True)
        self.main = self.find_main()
        if not self.main:
            print("soak: the main window did not appear")
            return 1
        self.menu_key("ctrl+o")
        self.settle(1.0)
        self.answer_dialogs()
        end = time.time() + self.args.minutes * 60
        while time.time() < end:
            if not self.alive():
                print("soak: the program ended after %d actions" % self.actions)
                return 1
            try:
                self.act()
                self.settle(0.05)
                self.answer_dialogs()
            except subprocess.TimeoutExpired:
                print("soak: xdotool hung after %d actions" % self.actions)
                return 1
            if self.actions % 100 == 0:
                print("soak: %d actions, %d files saved" % (self.actions, len(self.saved)), flush=True)
        if not self.alive():
            print("soak: the program ended after %d actions" % self.actions)
            return 1
        problems = self.final_check()
        for p in problems:
            print("soak: " + p)
        print("soak: %d actions, %d files saved, %s" % (self.actions, len(set(self.saved)),
                                                        "all checks held" if not problems else "FAILED"))
        return 0 if not problems else 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--project", required=True)
    ap.add_argument("--other", required=True, help="a project the comparison dialog may read or overwrite")
    ap.add_argument("--minutes", type=float, required=True)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--trace", action="store_true", help="print every xdotool command")
    args = ap.parse_args()
    print("soak: seed %d" % args.seed, flush=True)
    sys.exit(Driver(args).run())


if __name__ == "__main__":
    main()
