#!/usr/bin/env python3
"""Drives headless Chromium in real time over its DevTools pipe (no packages needed): opens a page,
waits until it sets <body data-exit-status> or a time limit passes, and prints what it found.

  cdp.py URL [--seconds S] [--size WxH] [--screenshot FILE [--shot-at S]] [--out JSON]

Prints one JSON object: exitStatus (null when the time ran out), the page's report and log,
the milliseconds from navigation to the runtime being ready and to the exit, and the
screenshot's file.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, size, autoplay=True):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            sys.exit("cdp.py: Chromium is not installed (scripts/build-web installs it)")
        self.profile = tempfile.mkdtemp(prefix="drivesim-cdp-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        w, h = size
        self.proc = subprocess.Popen(
            [exe, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--remote-debugging-pipe", f"--user-data-dir={self.profile}", f"--window-size={w},{h}",
             *(["--autoplay-policy=no-user-gesture-required"] if autoplay else []), "about:blank"],
            pass_fds=(3, 4, to_browser_r, from_browser_w), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            preexec_fn=lambda: (os.dup2(to_browser_r, 3), os.dup2(from_browser_w, 4)))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        self.send("Page.enable")
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": await_promise})
        return result.get("result", {}).get("value")

    def navigate(self, url):
        """Loads another address in the same tab: the same profile, so the same IndexedDB."""
        self.send("Page.navigate", {"url": url})

    def wait_for(self, expression, seconds, every=0.1):
        """Evaluates `expression` until it is truthy; returns its value, or None after `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is between two documents
            if value:
                return value
            time.sleep(every)
        return None

    def enable_touch(self):
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def touch(self, kind, points):
        """A touch event as the screen sends it: kind touchStart, touchMove, touchEnd or
        touchCancel; points [(id, x, y)] in CSS pixels of the page, every finger still down."""
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"id": i, "x": x, "y": y} for i, x, y in points]})

    def key(self, key, code, key_code):
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code})

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url")
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--screenshot")
    parser.add_argument("--shot-at", type=float, default=None, help="seconds after the runtime is ready (default: at the end)")
    parser.add_argument("--out")
    args = parser.parse_args()
    w, h = (int(v) for v in args.size.lower().split("x"))
    browser = Browser((w, h))
    started = time.monotonic()
    found = {"exitStatus": None, "readyMs": None, "exitMs": None, "screenshot": None}
    try:
        browser.open(args.url)
        ready_at = None
        while time.monotonic() - started < args.seconds:
            time.sleep(0.25)
            state = browser.evaluate("JSON.stringify({s: document.body && document.body.dataset.exitStatus, "
                                     "r: !!(window.Module && Module.calledRun)})") or "{}"
            state = json.loads(state)
            if state.get("r") and ready_at is None:
                ready_at = time.monotonic()
                found["readyMs"] = round((ready_at - started) * 1000)
            if args.screenshot and args.shot_at is not None and ready_at and not found["screenshot"] \
                    and time.monotonic() - ready_at >= args.shot_at:
                browser.screenshot(args.screenshot)
                found["screenshot"] = args.screenshot
            if state.get("s") is not None:
                found["exitStatus"] = int(state["s"])
                found["exitMs"] = round((time.monotonic() - started) * 1000)
                break
        if args.screenshot and not found["screenshot"]:
            browser.screenshot(args.screenshot)
            found["screenshot"] = args.screenshot
        found["log"] = browser.evaluate("document.getElementById('log') ? document.getElementById('log').textContent : ''")
        report = browser.evaluate("document.getElementById('report') ? document.getElementById('report').textContent : ''")
        found["report"] = json.loads(report) if report else None
    finally:
        browser.close()
    text = json.dumps(found, indent=1)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        print(text)
    return 0 if found["exitStatus"] is not None else 1


if __name__ == "__main__":
    sys.exit(main())
