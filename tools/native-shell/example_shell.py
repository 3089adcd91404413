#!/usr/bin/env python3
"""An example scripted native shell for drivesim (docs/native-shell.md).

Run the game with it:  drivesim --shell 'exec:python3 tools/native-shell/example_shell.py'

It reads the game's calls, one JSON object a line, on standard input and answers on standard
output the way a channel shell would: the channel configuration, rewarded videos (watched after
--video-seconds, or failed with --fail-videos), the bundle paths. Everything else is noted on
standard error, which the game passes through to its own.
"""

import argparse
import json
import sys
import time

CHANNEL = {
    "channelName": "test", "platform": "Android", "mail": "support@drivesim.example",
    "moreGames": True, "ysclBtn": True, "showMail": True, "showAdIcon": False,
    "showExit": True, "showLogout": True,
}


def answer(method, argument=""):
    sys.stdout.write(json.dumps({"method": method, "argument": argument}, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--video-seconds", type=float, default=0.0, help="how long a video takes to answer")
    parser.add_argument("--fail-videos", action="store_true", help="answer every video with callFail")
    options = parser.parse_args()
    for line in sys.stdin:
        try:
            call = json.loads(line)
            method, parameter = call["method"], call.get("parameter")
        except (ValueError, KeyError, TypeError):
            print(f"example shell: not a call: {line.strip()[:80]}", file=sys.stderr)
            continue
        if method in ("ADShowVideo", "TestADShowVideo"):
            time.sleep(options.video_seconds)
            if options.fail_videos:
                answer("callFail", "no fill")
            else:
                answer("callMsg", "reward")
        elif method == "onChannelInfo":
            answer("callChannel", CHANNEL)  # an object is passed on as its JSON text
        elif method == "onAbPath":
            answer("callAbPath", [])
        else:
            print(f"example shell: {method}({parameter!r})", file=sys.stderr)


if __name__ == "__main__":
    main()
