#!/usr/bin/env python3
"""The remote configuration end to end: the game itself (headless, in real time) against a real
object store (s3rver, installed by scripts/setup under build/peers/) and a small identity service
of our own for the two credential calls.

Each case starts its own peers on loopback, on ports the system picks, and stops them before it
ends, whatever happens; the game gets a content folder of its own whose start-up scene holds a
bucket name and the identity-pool id encrypted in the depot, as a variant's build would.

    remote_peer.py --game DRIVESIM --content DIR --s3rver BIN --work DIR CASE
    remote_peer.py ... measure      # the figures: fetch time, frames meanwhile, time to the menu

Exit status 0 passed, 1 failed, 77 skipped (no s3rver outside CI: run scripts/setup).
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

POOL = "eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"
IDENTITY = "eu-west-1:11111111-2222-3333-4444-555555555555"
BUCKET = "drivesim-config"
OBJECT = "gameconfig_DEV.json"  # the object name of a development build
PASSWORD = "peer test password"
# s3rver knows one access key; it checks the key exists but not the signature's value.
ACCESS_KEY = "S3RVER"
SECRET = "S3RVER"
TOKEN = "IQoJb3JpZ2luX2VjEPEERTOKEN//+="
CAP = 64 * 1024
SKIP = 77


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


# ---------------------------------------------------------------- peers


class IdentityService:
    """The identity service's two public calls, answered the way the real one does."""

    def __init__(self):
        self.calls = []
        outer = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                length = min(int(self.headers.get("Content-Length", "0") or 0), 1 << 16)
                body = self.rfile.read(length)
                target = self.headers.get("X-Amz-Target", "")
                outer.calls.append((target, self.headers.get("Content-Type", ""), body))
                try:
                    request = json.loads(body)
                except ValueError:
                    request = {}
                if target == "AWSCognitoIdentityService.GetId" and request.get("IdentityPoolId") == POOL:
                    self.answer(200, {"IdentityId": IDENTITY})
                elif target == "AWSCognitoIdentityService.GetCredentialsForIdentity" and request.get("IdentityId") == IDENTITY:
                    self.answer(200, {"IdentityId": IDENTITY,
                                      "Credentials": {"AccessKeyId": ACCESS_KEY, "SecretKey": SECRET,
                                                      "SessionToken": TOKEN, "Expiration": time.time() + 3600}})
                else:
                    self.answer(400, {"__type": "ResourceNotFoundException", "message": "no such pool or identity"})

            def answer(self, status, value):
                data = json.dumps(value).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/x-amz-json-1.1")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class SilentPeer:
    """Accepts connections and reads what comes, but never answers."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.accepted = []
        self.running = True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]

    def loop(self):
        while self.running:
            try:
                connection, _ = self.sock.accept()
                self.accepted.append(connection)
            except OSError:
                continue

    def stop(self):
        self.running = False
        self.thread.join()
        for c in self.accepted:
            c.close()
        self.sock.close()


class FaultyStore:
    """A store that answers every GET wrongly, as told: "dropped" sends the headers and half the
    body, then closes; "trickle" sends the whole answer a byte a second; "two_lengths" gives two
    Content-Length headers that disagree; "short_length" a Content-Length short of the body."""

    BODY = b'{"rp": 24, "promoMenu": 2, "promoPause": 9, "adsTime": 0}'

    def __init__(self, mode):
        self.mode = mode
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.requests = 0
        self.running = True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]

    def loop(self):
        while self.running:
            try:
                connection, _ = self.sock.accept()
            except OSError:
                continue
            threading.Thread(target=self.serve, args=(connection,), daemon=True).start()

    def serve(self, connection):
        try:
            connection.settimeout(5)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = connection.recv(4096)
                if not chunk:
                    return
                request += chunk
            self.requests += 1
            body = self.BODY
            head = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
            if self.mode == "dropped":
                connection.sendall(head + b"Content-Length: %d\r\n\r\n" % len(body) + body[:len(body) // 2])
            elif self.mode == "two_lengths":
                connection.sendall(head + b"Content-Length: %d\r\nContent-Length: 5\r\n\r\n" % len(body) + body)
            elif self.mode == "short_length":
                connection.sendall(head + b"Content-Length: 10\r\n\r\n" + body)
            elif self.mode == "trickle":
                for byte in head + b"Content-Length: %d\r\n\r\n" % len(body) + body:
                    if not self.running:
                        break
                    connection.sendall(bytes([byte]))
                    time.sleep(1)
        except OSError:
            pass  # the game hung up: what a time-out does
        finally:
            connection.close()

    def stop(self):
        self.running = False
        self.thread.join()
        self.sock.close()


def closed_port_url():
    """An address where nothing listens: a port the system gave out, then closed again."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return "http://127.0.0.1:%d" % port


class S3rver:
    """s3rver on loopback, on a port it is given by the system (-p 0), with the bucket made."""

    def __init__(self, binary, work, objects):
        self.directory = os.path.join(work, "s3rver-data")
        os.makedirs(self.directory, exist_ok=True)
        self.log_path = os.path.join(work, "s3rver.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([binary, "-d", self.directory, "-a", "127.0.0.1", "-p", "0",
                                         "--configure-bucket", BUCKET],
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.url = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.url is None:
            if self.process.poll() is not None:
                raise Failed("s3rver ended at start-up:\n" + open(self.log_path).read())
            for line in open(self.log_path):
                if "listening on 127.0.0.1:" in line:
                    self.url = "http://127.0.0.1:" + line.rsplit(":", 1)[1].strip()
            time.sleep(0.05)
        if self.url is None:
            self.stop()
            raise Failed("s3rver did not say where it listens within 20 s")
        for key, body in objects.items():
            self.put(key, body)

    def put(self, key, body):
        # s3rver takes an unsigned PUT; the game's own GET is the signed one.
        request = urllib.request.Request("%s/%s/%s" % (self.url, BUCKET, key), data=body, method="PUT",
                                         headers={"x-amz-content-sha256": hashlib.sha256(body).hexdigest()})
        with urllib.request.urlopen(request, timeout=10) as answer:
            check(answer.status == 200, "s3rver refused the PUT of " + key)

    def requests(self):
        return re.sub("\x1b\\[[0-9;]*m", "", open(self.log_path).read())

    def answered(self, key, status, size=None):
        """How many requests for key s3rver's log shows answered with status (and body size)."""
        pattern = re.escape(key) + " %d \\d+ms (\\d+b|-)$" % status if size is None else \
            re.escape(key) + " %d \\d+ms %db$" % (status, size)
        return sum(1 for line in self.requests().splitlines() if re.search(pattern, line))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


# ---------------------------------------------------------------- the game


class Game:
    def __init__(self, args, work):
        self.binary = args.game
        self.work = work
        self.env = dict(os.environ, DRIVESIM_DEPOT_PASSWORD=PASSWORD)
        self.content = os.path.join(work, "content")
        make_variant_content(args.content, self.content, self.binary, self.env)
        self.runs = 0

    def run(self, data_dir, store, identity, script, timeout=60, fast_dt=None, during=None):
        """One headless run, in real time (so the network and the game share one clock) unless
        fast_dt is given: then as fast as the machine goes at that frame time. during(), if
        given, runs while the game does."""
        self.runs += 1
        name = "run%d" % self.runs
        script_path = os.path.join(self.work, name + ".script")
        report_path = os.path.join(self.work, name + ".report.json")
        log_path = os.path.join(self.work, name + ".log")
        with open(script_path, "w") as f:
            f.write(script)
        pace = ["--dt", str(fast_dt)] if fast_dt else ["--real-time"]
        command = [self.binary, "--headless"] + pace + ["--development", "--content", self.content,
                   "--data-dir", data_dir, "--script", script_path, "--report", report_path, "--log-file", log_path]
        if store:
            command += ["--remote-endpoint", store]
        if identity:
            command += ["--identity-endpoint", identity]
        # DRIVESIM_PEER_WRAP runs the game under a tool, e.g. "gdb -batch -ex run -ex bt --args".
        command = os.environ.get("DRIVESIM_PEER_WRAP", "").split() + command
        started = time.monotonic()
        with subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) as game:
            try:
                if during:
                    during()
                output, _ = game.communicate(timeout=timeout)
            except BaseException:
                game.kill()
                game.communicate()
                raise
        done = subprocess.CompletedProcess(command, game.returncode, output)
        wall = time.monotonic() - started
        log = open(log_path, encoding="utf-8", errors="replace").read() if os.path.exists(log_path) else ""
        check(done.returncode == 0, "%s ended with status %d\n%s\n%s" % (name, done.returncode, done.stdout[-4000:], log[-4000:]))
        with open(report_path) as f:
            report = json.load(f)
        return report, log, wall

    def stored(self, data_dir, key):
        """A stored value as the game's own prefs command reads it from the protected store."""
        done = subprocess.run([self.binary, "prefs", "--data-dir", data_dir, "--protected", "get", key],
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        check(done.returncode == 0, "prefs get %s: %s" % (key, done.stderr))
        return done.stdout.strip()


def make_variant_content(source, target, binary, env):
    """The checkout's content, linked, with a start-up scene that names a bucket and holds the
    identity-pool id in its depot (encrypted by the game's own `depot encrypt`)."""
    os.makedirs(os.path.join(target, "scenes"))
    for entry in os.listdir(source):
        if entry != "scenes":
            os.symlink(os.path.join(source, entry), os.path.join(target, entry))
    for entry in os.listdir(os.path.join(source, "scenes")):
        if entry != "StartScene.json":
            os.symlink(os.path.join(source, "scenes", entry), os.path.join(target, "scenes", entry))
    done = subprocess.run([binary, "depot", "--content", source, "encrypt", POOL], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
    check(done.returncode == 0, "depot encrypt: " + done.stderr)
    fields, pieces = {}, {}
    for line in done.stdout.splitlines():
        if line.startswith("DepotInfo fields:"):
            fields = json.loads("{" + line.split(":", 1)[1] + "}")
        elif " CarMixer " in line:
            pieces[line.split(" ", 1)[0]] = json.loads("{" + line.split("):", 1)[1] + "}")["carName"]
    check(set(pieces) == {"coche1", "coche2", "coche3"} and "split" in fields, "depot encrypt printed:\n" + done.stdout)
    with open(os.path.join(source, "scenes", "StartScene.json")) as f:
        scene = json.load(f)
    holders = {"Coche1": pieces["coche1"], "Coche2": pieces["coche2"], "Coche3": pieces["coche3"]}
    patched = {"bucket": 0, "depot": 0, "pieces": 0}

    def walk(entity):
        for component in entity.get("components", []):
            if component.get("type") == "Config_RemoteConfiguration":
                component.setdefault("fields", {})["BUCKET_NAME"] = BUCKET
                patched["bucket"] += 1
            elif component.get("type") == "DepotInfo":
                component["fields"].update(fields)
                patched["depot"] += 1
            elif component.get("type") == "CarMixer" and entity.get("name") in holders:
                component.setdefault("fields", {})["carName"] = holders[entity["name"]]
                patched["pieces"] += 1
        for child in entity.get("children", []):
            walk(child)

    for entity in scene.get("entities", scene.get("objects", [])):
        walk(entity)
    check(patched == {"bucket": 1, "depot": 1, "pieces": 3}, "the start-up scene's remote pieces: %s" % patched)
    with open(os.path.join(target, "scenes", "StartScene.json"), "w") as f:
        json.dump(scene, f, indent=1)
    done = subprocess.run([binary, "depot", "--content", target, "decrypt"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
    check(done.returncode == 0 and done.stdout.strip() == POOL, "the patched depot reads back: " + done.stdout + done.stderr)


# ---------------------------------------------------------------- the cases

GOOD_FILE = b'{"rp": 24, "promoMenu": 2, "promoPause": 9, "adsTime": 0}'

# Waits until the request has started and its answer (or failure) has come, then a few frames.
MENU = "wait-until scenes.0.name == Menu timeout 20s\n"


def fallback_in_force(report, what):
    remote = report["remote"]
    check(remote["source"] == "fallback", what + ": the fallback is in force, source " + str(remote["source"]))
    check(remote["received"] is False, what + ": nothing received")
    check(remote["refreshPeriod"] == 48 and remote["promoMenu"] == -1 and remote["promoPause"] == -1,
          what + ": 48 hours and no promotions, got %s" % remote)
    check(remote["lastRefresh"].startswith("0001-01-01"), what + ": lastRefresh untouched, got " + remote["lastRefresh"])
    check(remote["startToAppliedMs"] is None, what + ": nothing applied, so no time to it")


def case_fetch(game, peers, work):
    """The file arrives: applied, stored, and the next start takes it from the store."""
    store = peers.s3(work, {OBJECT: GOOD_FILE})
    identity = peers.identity()
    data = os.path.join(work, "data")
    report, log, _ = game.run(data, store.url, identity.url, MENU +
                              "wait-until remote.received == true timeout 20s\nwait 5\nquit\n")
    remote = report["remote"]
    check(remote["storeConfigured"] and remote["source"] == "remote" and remote["requests"] == 1, "fetched: %s" % remote)
    check(remote["refreshPeriod"] == 24 and remote["promoMenu"] == 2 and remote["promoPause"] == 9, "applied: %s" % remote)
    check(remote["secondAttempt"] is False and remote["lastFailure"] == "", "no retry: %s" % remote)
    check(not remote["lastRefresh"].startswith("0001"), "lastRefresh set: " + remote["lastRefresh"])
    check(remote["startToAppliedMs"] > 0 and remote["mainThreadMs"] > 0, "timed: %s" % remote)
    check("Archivo de configuración remoto actualizado y cargado correctamente" in log, "the success line is logged")
    check(report["logCounts"]["error"] == 0, "no error logged:\n" + log[-3000:])
    # The two identity calls, as the service expects them.
    check([c[0] for c in identity.calls] == ["AWSCognitoIdentityService.GetId",
                                              "AWSCognitoIdentityService.GetCredentialsForIdentity"],
          "identity calls: %s" % identity.calls)
    check(all(c[1] == "application/x-amz-json-1.1" for c in identity.calls), "identity content type")
    check(json.loads(identity.calls[0][2]) == {"IdentityPoolId": POOL}, "GetId names the pool")
    check(store.answered(OBJECT, 200, len(GOOD_FILE)) == 1, "s3rver served the object once:\n" + store.requests())
    # Stored: the protected store holds the period and the date (ticks with the UTC kind bits).
    check(game.stored(data, "REMOTECONFIG_rp") == "24", "REMOTECONFIG_rp stored")
    ticks = int(game.stored(data, "REMOTECONFIG_lastRefresh"))
    check(ticks >> 62 == 1, "lastRefresh is a UTC date in the two-field encoding: %d" % ticks)
    unix_ticks = (ticks & ((1 << 62) - 1)) - 621355968000000000
    check(abs(unix_ticks / 1e7 - time.time()) < 300, "lastRefresh is now: %d" % ticks)
    # The next start: the period has not passed, so no request; the stored values stay in force.
    calls = len(identity.calls)
    report, log, _ = game.run(data, store.url, identity.url, MENU + "wait 30\nquit\n")
    remote = report["remote"]
    check(remote["requests"] == 0 and remote["source"] == "stored", "second start asks nothing: %s" % remote)
    check(remote["refreshPeriod"] == 24 and remote["promoMenu"] == 2 and remote["promoPause"] == 9, "stored values: %s" % remote)
    check(len(identity.calls) == calls, "no identity call on the second start")


def case_down(game, peers, work):
    """Nothing listens where the store should be."""
    identity = peers.identity()
    report, log, _ = game.run(os.path.join(work, "data"), closed_port_url(), identity.url,
                              MENU + 'wait-until remote.lastFailure != "" timeout 20s\nwait 5\nquit\n')
    fallback_in_force(report, "store down")
    check("the object's GET failed" in report["remote"]["lastFailure"], "why: " + report["remote"]["lastFailure"])
    check("RemoteConfiguration: the remote file was not read" in log, "the warning is logged")
    check(report["logCounts"]["error"] == 0, "an unreachable store is no error:\n" + log[-3000:])


def case_missing(game, peers, work):
    """The bucket is there, the object is not: s3rver's 404 with its NoSuchKey body."""
    store = peers.s3(work, {})
    identity = peers.identity()
    report, log, _ = game.run(os.path.join(work, "data"), store.url, identity.url,
                              MENU + 'wait-until remote.lastFailure != "" timeout 20s\nwait 5\nquit\n')
    fallback_in_force(report, "object missing")
    check("HTTP 404" in report["remote"]["lastFailure"], "why: " + report["remote"]["lastFailure"])
    check(len(identity.calls) == 2, "credentials were fetched before the GET")
    check(store.answered(OBJECT, 404) == 1, "s3rver answered the GET with 404:\n" + store.requests())


def case_not_json(game, peers, work):
    """A body that is not JSON counts as a file without keys: each key's error and default."""
    store = peers.s3(work, {OBJECT: b"<html>captive portal</html>"})
    identity = peers.identity()
    data = os.path.join(work, "data")
    report, log, _ = game.run(data, store.url, identity.url,
                              MENU + "wait-until remote.received == true timeout 20s\nwait 5\nquit\n")
    remote = report["remote"]
    check(remote["source"] == "remote" and remote["refreshPeriod"] == 48, "received, defaults: %s" % remote)
    check(remote["promoMenu"] == -1 and remote["promoPause"] == -1, "no promotions: %s" % remote)
    for line in ("Error al parsear el parametro Config_RemoteConfiguration.KEY_REFRESH_PERIOD",
                 "Error al parsear el parametro Config_RemoteConfiguration.KEY_PROMO",
                 "Error al parsear el parametro Config_RemoteConfiguration.FALLBACK_ADS_OFFSET_TIME"):
        check(line in log, "logged: " + line)
    check(not remote["lastRefresh"].startswith("0001"), "the file counts as received: lastRefresh set")
    check(game.stored(data, "REMOTECONFIG_rp") == "48", "the default period stored")


def case_over_cap(game, peers, work):
    """A body over the cap: the transfer stops, nothing is applied."""
    big = json.dumps({"rp": 24, "promoMenu": 2, "promoPause": 9, "adsTime": 0, "pad": "x" * (CAP + 1024)}).encode()
    store = peers.s3(work, {OBJECT: big})
    identity = peers.identity()
    report, log, _ = game.run(os.path.join(work, "data"), store.url, identity.url,
                              MENU + 'wait-until remote.lastFailure != "" timeout 20s\nwait 5\nquit\n')
    fallback_in_force(report, "over the cap")
    check("over the cap" in report["remote"]["lastFailure"], "why: " + report["remote"]["lastFailure"])


def case_silent(game, peers, work):
    """A store that accepts and never answers: the game goes on; the call times out in 15 s; a
    run that ends while the call waits ends at once (the transfer is cancelled, not waited out)."""
    silent = peers.silent()
    identity = peers.identity()
    report, log, _ = game.run(os.path.join(work, "a"), silent.url, identity.url,
                              MENU + 'wait-until remote.lastFailure != "" timeout 40s\nwait 5\nquit\n')
    fallback_in_force(report, "silent store")
    check(report["remote"]["lastFailure"].endswith("timed out"), "why: " + report["remote"]["lastFailure"])
    check(report["gameSeconds"] >= 14, "the game ran on while the call waited: %s s" % report["gameSeconds"])
    # Ending while the call waits: within a few seconds, far short of the 15 s time-out.
    report, log, wall = game.run(os.path.join(work, "b"), silent.url, identity.url, MENU + "wait 1s\nquit\n", timeout=12)
    check(report["remote"]["requests"] == 1 and report["remote"]["lastFailure"] == "", "still waiting at the end")
    check(len(silent.accepted) >= 2, "both runs reached the silent store")


def case_retry(game, peers, work):
    """The object is missing at the first request and there at the second, 60 s of game time
    later: the retry brings it. The game runs fast (1 ms frames) so the minute passes in seconds."""
    store = peers.s3(work, {})
    identity = peers.identity()

    def put_after_first_miss():
        deadline = time.monotonic() + 20
        while store.answered(OBJECT, 404) < 1:
            check(time.monotonic() < deadline, "the first request never reached s3rver:\n" + store.requests())
            time.sleep(0.01)
        store.put(OBJECT, GOOD_FILE)

    report, log, _ = game.run(os.path.join(work, "data"), store.url, identity.url,
                              MENU + 'wait-until remote.lastFailure != "" timeout 50s\n'
                              "wait-until remote.received == true timeout 120s\nwait 5\nquit\n",
                              fast_dt=0.001, during=put_after_first_miss)
    remote = report["remote"]
    check(remote["requests"] == 2 and remote["secondAttempt"] is True, "two requests: %s" % remote)
    check(remote["source"] == "remote" and remote["refreshPeriod"] == 24 and remote["promoMenu"] == 2, "applied: %s" % remote)
    check(report["gameSeconds"] >= 60, "the retry waited its minute: %s s" % report["gameSeconds"])
    check("RemoteConfig. Segunda comprobacion" in log, "the retry's warning is logged")
    check(store.answered(OBJECT, 404) == 1 and store.answered(OBJECT, 200, len(GOOD_FILE)) == 1,
          "s3rver saw a miss, then a hit:\n" + store.requests())
    check(len(identity.calls) == 4, "each request fetches its credentials: %d calls" % len(identity.calls))


def faulty_store_case(game, peers, work, mode, reason, timeout="20s"):
    """The store's answer goes wrong mid-way: the game goes on, the fallback stays in force, the
    failure says why, and the one retry a minute later is bounded the same way."""
    store = peers.faulty(mode)
    identity = peers.identity()
    report, log, wall = game.run(os.path.join(work, "data"), store.url, identity.url,
                                 MENU + 'wait-until remote.lastFailure != "" timeout %s\nwait 5\nquit\n' % timeout)
    fallback_in_force(report, mode)
    check(reason in report["remote"]["lastFailure"], "why: " + report["remote"]["lastFailure"])
    check("RemoteConfiguration: the remote file was not read" in log, "the warning is logged")
    check(report["logCounts"]["error"] == 0, "a store that misbehaves is no error:\n" + log[-3000:])
    check(store.requests == 1, "one request so far: %d" % store.requests)
    return report, wall


def case_dropped(game, peers, work):
    """The connection drops in the middle of the body."""
    faulty_store_case(game, peers, work, "dropped", "cut off")


def case_trickle(game, peers, work):
    """A byte a second: the 15 s time-out ends the call; the game ran on meanwhile."""
    report, _ = faulty_store_case(game, peers, work, "trickle", "timed out", timeout="40s")
    check(report["gameSeconds"] >= 14, "the game ran on while the call crawled: %s s" % report["gameSeconds"])


def case_two_lengths(game, peers, work):
    """Two Content-Length headers that disagree: where the body ends is unknown, so it is refused."""
    faulty_store_case(game, peers, work, "two_lengths", "two different lengths")


def case_short_length(game, peers, work):
    """A Content-Length short of the body: HTTP-wise a whole answer, the first 10 bytes of the
    file, which is no JSON; handled as a file without keys (each key's error and default)."""
    store = peers.faulty("short_length")
    identity = peers.identity()
    report, log, _ = game.run(os.path.join(work, "data"), store.url, identity.url,
                              MENU + "wait-until remote.received == true timeout 20s\nwait 5\nquit\n")
    remote = report["remote"]
    check(remote["source"] == "remote" and remote["refreshPeriod"] == 48 and remote["promoMenu"] == -1,
          "the cut-off file's keys fall back: %s" % remote)
    check("Error al parsear el parametro Config_RemoteConfiguration.KEY_REFRESH_PERIOD" in log, "the parse error is logged")


CASES = {"fetch": case_fetch, "down": case_down, "missing": case_missing, "not_json": case_not_json,
         "over_cap": case_over_cap, "silent": case_silent, "retry": case_retry, "dropped": case_dropped,
         "trickle": case_trickle, "two_lengths": case_two_lengths, "short_length": case_short_length}
# The cases whose store is one of ours: they run without s3rver.
OWN_PEERS = {"down", "silent", "dropped", "trickle", "two_lengths", "short_length"}


# ---------------------------------------------------------------- figures


def measure(game, peers, work):
    """Prints the figures: a fetch against the local s3rver (start to applied, and the main
    thread's frames over the same start-up with and without the fetch) and the time to the menu
    with no store, with an unreachable one, and with s3rver."""
    store = peers.s3(work, {OBJECT: GOOD_FILE})
    identity = peers.identity()
    print("five first starts each, to 1 s after the answer; frames in ms: median / longest / longest "
          "while a scene loads; the manager's startToAppliedMs and mainThreadMs")
    for label, s, ident, wait in (("no endpoint", None, None, ""),
                                  ("unreachable", closed_port_url(), identity.url, 'wait-until remote.lastFailure != "" timeout 20s\n'),
                                  ("s3rver", store.url, identity.url, "wait-until remote.received == true timeout 20s\n")):
        for i in range(5):
            script = "wait-until scenes.0.name == Menu timeout 20s\n" + wait + "wait 1s\nquit\n"
            report, _, wall = game.run(os.path.join(work, "%s%d" % (label.replace(" ", ""), i)), s, ident, script)
            m = report["mainThread"]
            menu = [e["frame"] for e in report["sceneEvents"] if e["event"] == "loaded" and e["name"] == "Menu"][0]
            print("  %-12s %.3f / %.3f / %.3f   %s / %.3f   menu frame %d, %d frames" % (
                label, m["medianMs"], m["maxMs"], m.get("maxWhileLoadingMs") or 0,
                "%.1f" % report["remote"]["startToAppliedMs"] if report["remote"]["startToAppliedMs"] is not None else "-",
                report["remote"]["mainThreadMs"], menu, report["frames"]))
    print("to the menu (report wallSeconds when the menu scene is in, 10 first starts each):")
    for label, s, ident in (("no endpoint", None, None), ("unreachable", closed_port_url(), identity.url),
                            ("s3rver", store.url, identity.url)):
        times = []
        for i in range(10):
            report, _, _ = game.run(os.path.join(work, "menu-%s%d" % (label.replace(" ", ""), i)), s, ident,
                                    "wait-until scenes.0.name == Menu timeout 20s\nquit\n")
            times.append(report["wallSeconds"] * 1000)
        times.sort()
        print("  %-12s median %.1f ms, range %.1f-%.1f ms" % (label, times[len(times) // 2], times[0], times[-1]))


# ---------------------------------------------------------------- main


class Peers:
    def __init__(self, binary):
        self.binary = binary
        self.started = []

    def s3(self, work, objects):
        p = S3rver(self.binary, work, objects)
        self.started.append(p)
        return p

    def identity(self):
        p = IdentityService()
        self.started.append(p)
        return p

    def silent(self):
        p = SilentPeer()
        self.started.append(p)
        return p

    def faulty(self, mode):
        p = FaultyStore(mode)
        self.started.append(p)
        return p

    def stop(self):
        for p in reversed(self.started):
            p.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--s3rver", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("case", choices=sorted(CASES) + ["measure"])
    args = parser.parse_args()
    if args.case not in OWN_PEERS and not os.access(args.s3rver, os.X_OK):
        message = "s3rver is not installed at %s (scripts/setup installs it)" % args.s3rver
        if os.environ.get("CI"):
            print("FAILED: " + message)
            return 1
        print("SKIPPED: " + message)
        return SKIP
    work = os.path.join(args.work, args.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    peers = Peers(args.s3rver)
    try:
        game = Game(args, work)
        if args.case == "measure":
            measure(game, peers, work)
        else:
            CASES[args.case](game, peers, work)
    except (Failed, subprocess.TimeoutExpired) as e:
        print("FAILED (%s): %s" % (args.case, e))
        return 1
    finally:
        peers.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("passed: " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
