// The page around the browser build: the game's arguments from the address, the data directory
// in IndexedDB, the canvas filling the screen, and the report of a scripted run in the page.
//
//   index.html                          the game, from the start-up scene and the main menu
//   index.html?mode=free                straight into a mode (free, traffic, checkpoint)
//   index.html?mode=free&seconds=20&script=drive.txt[&headless=1]
//       a scripted run (the script is fetched from the page's folder); its JSON report lands in
//       <pre id="report">, its exit status in <body data-exit-status>.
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
  // Stores are written to memory first; this copies them to IndexedDB. Run every second and when
  // the page is hidden, so a closed tab loses at most the last second.
  function persist() {
    if (syncing || !window.Module || !Module.FS) return;
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) log('drivesim web: the stores could not be saved to IndexedDB: ' + err);
    });
  }

  function showExit(status) {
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
      FS.syncfs(true, function (err) {
        if (err) log('drivesim web: the stores could not be read from IndexedDB: ' + err);
        Module.removeRunDependency('drivesim-stores');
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
})();
