// The page around the browser build: the game's arguments from the address, the data directory
// in IndexedDB, the canvas filling the screen, and the report of a scripted run in the page.
//
//   index.html                          the game, from the start-up scene and the main menu
//   index.html?mode=free                straight into a mode (free, traffic, checkpoint)
//   index.html?mode=free&seconds=20&script=drive.txt[&headless=1]
//       a scripted run (the script is fetched from the page's folder); its JSON report lands in
//       <pre id="report">, its exit status in <body data-exit-status>.
//   &remote=URL&identity=URL[&dev=1]    the remote configuration's store and identity service
//       (--remote-endpoint, --identity-endpoint; dev=1 is --development, which allows http)
//
// The page also says, for the headless checks (scripts/web-check), how far it got:
// <body data-stores-saved="N"> after each copy of the stores to IndexedDB (data-saved-after-exit
// once a copy made after the run ended is in), data-audio="STATE"
// with the Web Audio context's state, data-tilt="on" once orientation events are read.
'use strict';

(function () {
  const query = new URLSearchParams(window.location.search);
  const statusLine = document.getElementById('status');
  const reportBox = document.getElementById('report');
  const logBox = document.getElementById('log');
  const canvas = document.getElementById('canvas');
  // Where the native build keeps its stores ($HOME/.local/share/drivesim): an IndexedDB folder.
  const dataDir = '/home/web_user/.local/share/drivesim';
  const reportFile = '/tmp/drivesim-report.json';
  const scriptFile = '/tmp/drivesim-script.txt';
  const startedAt = performance.now();

  // Draw at the device's pixel ratio, capped: a phone's 3x or 4x costs far more than it shows.
  // SDL sizes the canvas's pixels from window.devicePixelRatio, which the page caps here.
  const kMaxPixelRatio = 2;
  const pixelRatio = Math.min(window.devicePixelRatio || 1, kMaxPixelRatio);
  try {
    Object.defineProperty(window, 'devicePixelRatio', { get: function () { return pixelRatio; }, configurable: true });
  } catch (e) {
    // Left as the browser has it.
  }

  function log(text) {
    console.log(text);
    logBox.textContent += text + '\n';
  }

  function args() {
    const a = [];
    const mode = query.get('mode');
    if (mode) a.push('--mode', mode);
    const seconds = query.get('seconds');
    if (seconds) a.push('--seconds', seconds);
    const frames = query.get('frames');
    if (frames) a.push('--frames', frames);
    if (query.get('script')) a.push('--script', scriptFile);
    if (query.get('quality')) a.push('--quality', query.get('quality'));
    if (query.get('remote')) a.push('--remote-endpoint', query.get('remote'));
    if (query.get('identity')) a.push('--identity-endpoint', query.get('identity'));
    if (query.get('dev')) a.push('--development');
    if (query.get('headless')) {
      a.push('--headless');
    } else {
      // The window in CSS pixels: SDL scales its drawable by the pixel ratio, and follows the
      // page's size when it changes (a turned phone).
      const w = Math.max(1, Math.round(window.innerWidth));
      const h = Math.max(1, Math.round(window.innerHeight));
      a.push('--size', w + 'x' + h, '--vsync', 'on');
    }
    if (mode || query.get('script') || seconds || frames) a.push('--report', reportFile);
    return a;
  }

  let syncing = false;
  let syncAgain = false;
  let saved = 0;
  let exited = false;
  // Stores are written to memory first; this copies them to IndexedDB. Run every second and when
  // the page is hidden, so a closed tab loses at most the last second. A copy asked for while one
  // is on its way runs after it: what was written since (the run's last settings) is not lost.
  function persist() {
    if (!window.Module || !Module.FS) return;
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    const afterExit = exited;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        log('drivesim web: the stores could not be saved to IndexedDB: ' + err);
      } else {
        document.body.setAttribute('data-stores-saved', String(++saved));
        if (afterExit) document.body.setAttribute('data-saved-after-exit', '1');
      }
      if (syncAgain) {
        syncAgain = false;
        persist();
      }
    });
  }

  function showExit(status) {
    exited = true;
    persist();
    let report = '';
    try {
      report = Module.FS.readFile(reportFile, { encoding: 'utf8' });
    } catch (e) {
      report = '';
    }
    reportBox.textContent = report;
    document.body.setAttribute('data-exit-status', String(status));
    statusLine.textContent = status === 0 ? '' : 'The game ended (status ' + status + ').';
    log('drivesim web: exit status ' + status + ' after ' + Math.round(performance.now() - startedAt) + ' ms');
  }

  window.Module = {
    canvas: canvas,
    arguments: args(),
    print: log,
    printErr: log,
    setStatus: function (text) { statusLine.textContent = text; },
    onGameExit: showExit,
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdirTree(dataDir);
      FS.mount(Module.IDBFS || IDBFS, {}, dataDir);
      Module.addRunDependency('drivesim-stores');
      // No copy to IndexedDB while the stores are read from it: a copy of the half-filled
      // directory would overwrite what is kept there, and the two at once never finish.
      syncing = true;
      FS.syncfs(true, function (err) {
        if (err) log('drivesim web: the stores could not be read from IndexedDB: ' + err);
        Module.removeRunDependency('drivesim-stores');
        syncing = false;
        if (syncAgain) {
          syncAgain = false;
          persist();
        }
      });
      const script = query.get('script');
      if (script) {
        Module.addRunDependency('drivesim-script');
        fetch(script).then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        }).then(function (text) {
          FS.writeFile(scriptFile, text);
        }).catch(function (e) {
          log('drivesim web: the script ' + script + ' cannot be fetched: ' + e.message);
        }).finally(function () {
          Module.removeRunDependency('drivesim-script');
        });
      }
    }],
    onRuntimeInitialized: function () {
      statusLine.textContent = '';
      log('drivesim web: runtime ready after ' + Math.round(performance.now() - startedAt) + ' ms');
    },
  };

  // A JavaScript error out of the module (an abort, a missing browser feature) shows in the log.
  window.addEventListener('error', function (e) { log('drivesim web: error: ' + (e.message || e)); });
  window.addEventListener('unhandledrejection', function (e) { log('drivesim web: error: ' + (e.reason && e.reason.stack || e.reason)); });

  setInterval(persist, 1000);
  document.addEventListener('visibilitychange', function () { if (document.hidden) persist(); });
  window.addEventListener('pagehide', persist);

  // The browser's back (a phone's back gesture) is the game's back key, as Escape is: the page
  // keeps one history entry of its own to go back from, and turns each return to it into an
  // Escape press for the game (which then asks before it leaves, as on a phone).
  function pressEscape() {
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true }));
    }
  }
  history.replaceState({ drivesim: 'base' }, '');
  history.pushState({ drivesim: 'game' }, '');
  window.addEventListener('popstate', function (e) {
    if (e.state && e.state.drivesim === 'base') {
      history.pushState({ drivesim: 'game' }, '');
      pressEscape();
    }
  });
  window.drivesimPressBack = function () { history.back(); };

  // Landscape where the browser lets a page ask (full screen on most phones, after a touch).
  function askLandscape() {
    if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
  }
  window.addEventListener('touchend', askLandscape, { once: true });

  // Sound: SDL plays through a Web Audio context, which a browser keeps suspended until the
  // player first touches the page (or presses a key). Every context the module makes is kept
  // here, resumed on that first touch, and its state shown in <body data-audio>.
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  window.drivesimAudioStates = [];  // every state a context went through, for the checks
  function showAudioState() {
    const states = audioContexts.map(function (c) { return c.state; });
    document.body.setAttribute('data-audio', states.length ? states.join(',') : 'none');
    for (const state of states) {
      if (window.drivesimAudioStates[window.drivesimAudioStates.length - 1] !== state) window.drivesimAudioStates.push(state);
    }
  }
  if (NativeAudioContext) {
    const Tracked = function (options) {
      const context = new NativeAudioContext(options);
      audioContexts.push(context);
      context.addEventListener('statechange', showAudioState);
      showAudioState();
      return context;
    };
    Tracked.prototype = NativeAudioContext.prototype;
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  function resumeAudio() {
    for (const context of audioContexts) {
      if (context.state === 'suspended') {
        context.resume().then(showAudioState, function (e) { log('drivesim web: the sound cannot start: ' + e); });
      }
    }
  }
  for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown']) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  }

  // Tilt: the device's orientation, turned into the tilt about the axis out of the screen (a
  // phone held like a wheel) and handed to the game, which steers with it under the tilt
  // control. The angles are the device's own: gamma (left-right) in its natural orientation,
  // beta (front-back) once the screen is turned a quarter either way. Where the browser asks
  // the player first (iOS), the page asks on the first touch; without a yes, no tilt.
  function tiltFrom(e) {
    if (typeof e.beta !== 'number' || typeof e.gamma !== 'number') return NaN;
    const angle = (screen.orientation && typeof screen.orientation.angle === 'number') ? screen.orientation.angle
      : (typeof window.orientation === 'number' ? window.orientation : 0);
    const clamp = function (v) { return Math.max(-90, Math.min(90, v)); };
    switch (((angle % 360) + 360) % 360) {
      case 90: return clamp(-e.beta);
      case 270: return clamp(e.beta);
      case 180: return -e.gamma;
      default: return e.gamma;
    }
  }
  // An event without angles (a browser fires one where the device has no sensor, and may fire it
  // late, after events with angles) says nothing new: the last known tilt stays.
  function onOrientation(e) {
    const tilt = tiltFrom(e);
    if (isNaN(tilt)) return;
    window.drivesimTilt = tilt;  // the last tilt handed to the game, for the checks
    if (window.Module && Module._drivesim_set_device_tilt) Module._drivesim_set_device_tilt(tilt);
  }
  function readTilt() {
    window.addEventListener('deviceorientation', onOrientation);
    document.body.setAttribute('data-tilt', 'on');
  }
  const Orientation = window.DeviceOrientationEvent;
  if (Orientation && typeof Orientation.requestPermission === 'function') {
    window.addEventListener('touchend', function () {
      Orientation.requestPermission().then(function (answer) {
        if (answer === 'granted') readTilt();
        else log('drivesim web: the tilt control needs the orientation events, which were not allowed');
      }, function () {});
    }, { once: true });
  } else if (Orientation) {
    readTilt();
  }
})();
