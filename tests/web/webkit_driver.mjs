// WebKit for the browser tests: Debian's WebKitGTK, driven through WebDriver classic by its own
// WebKitWebDriver on a virtual display, and shaped as the part of the puppeteer-core interface
// the tests use, so that the same tests play the page in a third engine. What WebDriver classic
// cannot do throws an error that says so, which the tests take as their reason to skip.

import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';
import {fileURLToPath} from 'node:url';

import {startVirtualDisplay} from './virtual_display.mjs';

const BROWSER_SCRIPT = fileURLToPath(new URL('webkit_browser.py', import.meta.url));
// Debian's own python3, whose GTK bindings the browser needs.
const PYTHON = process.env.ADDITION_DRILL_WEBKIT_PYTHON ?? '/usr/bin/python3';

const lacks = (what) => {
  const error = new Error(`not supported by WebDriver classic: ${what}`);
  error.name = 'UnsupportedOperation';
  return error;
};

// Each process starts its own virtual display, and leaves it when it exits. Should the display go
// later, what the server said is the reason every command fails with.
let display;
const startDisplay = () => display ??= startVirtualDisplay({size: '1400x1000x24'}).then((shown) => {
  // Still heard, so that what it says before it goes is its reason, but it alone does not keep
  // the tests running.
  shown.server.unref();
  shown.server.stderr.unref();
  process.on('exit', () => shown.server.kill());
  return shown;
});

const freePort = () => new Promise((resolve, reject) => {
  const probe = createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

// The calls of the tests' that WebDriver classic has no command for.
const LACKING = {
  setViewport: 'a screen of its own size (device emulation)',
  setOfflineMode: 'offline mode',
  tap: 'touch',
  emulateMediaFeatures: 'media features',
  createCDPSession: 'the DevTools protocol',
  screenshot: 'a screenshot of a part of the page',
};


// Whether any process of a process group is still there.
const groupAlive = (group) => {
  try {
    process.kill(-group, 0);
    return true;
  } catch {
    return false;
  }
};

// One driver, started for one browser: the driver drives one browser at a time. It runs in a
// process group of its own, which the browser and its web and network processes join: stopped,
// it is gone only once they are all gone too, as the network process still writes the profile's
// caches for a moment after the browser has closed.
async function startDriver() {
  const port = await freePort();
  const driver =
      spawn(process.env.ADDITION_DRILL_WEBKIT_DRIVER ?? 'WebKitWebDriver', [`--port=${port}`], {
        env: {...process.env, DISPLAY: (await startDisplay()).name},
        stdio: 'ignore',
        detached: true
      });
  const gone = new Promise((resolve) => driver.on('exit', resolve));
  driver.on('error', () => {});
  const killGroup = (signal) => {
    try {
      process.kill(-driver.pid, signal);
    } catch {
      // Gone already.
    }
  };
  process.on('exit', () => killGroup('SIGKILL'));
  const stop = async () => {
    driver.kill();
    await gone;
    for (const deadline = Date.now() + 10000; groupAlive(driver.pid) && Date.now() < deadline;) {
      await sleep(50);
    }
    killGroup('SIGKILL');
    for (const deadline = Date.now() + 5000; groupAlive(driver.pid) && Date.now() < deadline;) {
      await sleep(50);
    }
  };
  const base = `http://127.0.0.1:${port}`;
  for (const deadline = Date.now() + 10000; Date.now() < deadline; await sleep(50)) {
    if (await fetch(`${base}/status`).then(() => true, () => false)) {
      return {base, stop};
    }
  }
  killGroup('SIGKILL');
  throw new Error(`WebKitWebDriver did not answer on port ${port}`);
}

// The WebDriver keys for puppeteer's names of keys.
const KEYS = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Pause: '\uE00B',
  Escape: '\uE00C',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Insert: '\uE016',
  Delete: '\uE017',
  F1: '\uE031',
};
const keyOf = (key) => KEYS[key] ?? (key.length === 1 ? key : (() => {
                         throw new Error(`no WebDriver key for ${key}`);
                       })());

// A function of the test's, with its arguments, run in the page; its value, or its promise's, is
// the answer, and the errors the page reported since the last call come with it.
const inPage = (body) => `
  const done = arguments[arguments.length - 1];
  const args = Array.from(arguments).slice(0, -1);
  const drained = () => (window.pageErrors ?? []).splice(0);
  Promise.resolve().then(() => (${body})).then(
      (value) => done({value: value === undefined ? null : value, errors: drained()}),
      (error) => done({thrown: String(error?.stack ?? error), errors: drained()}));`;

// The learner's font sizes (see launchBrowser in drill_page.mjs) as the tests' browser takes them.
const fontOptions = (fonts) =>
    [...(fonts?.minimum ? [`--minimum-font-size=${fonts.minimum}`] : []),
     ...(fonts?.standard ? [`--default-font-size=${fonts.standard}`] : []),
];

export async function launch({userDataDir, fonts} = {}) {
  const driver = await startDriver();
  const profile = userDataDir ?? mkdtempSync(join(tmpdir(), 'addition-drill-webkit-'));
  // No command waits for ever: the longest, a script the test runs, has two minutes.
  const call = async (method, path, body) => {
    const gone = (await startDisplay()).gone();
    if (gone) {
      throw new Error(gone);
    }
    const response = await fetch(`${driver.base}${path}`, {
      method,
      headers: {'Content-Type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(150000),
    });
    const {value} = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    }
    return value;
  };
  let session;
  try {
    ({sessionId: session} = await call('POST', '/session', {
       capabilities: {
         alwaysMatch: {
           'webkitgtk:browserOptions': {
             binary: PYTHON,
             args: [BROWSER_SCRIPT, `--data-dir=${profile}`, ...fontOptions(fonts)]
           },
         },
       },
     }));
  } catch (error) {
    await driver.stop();
    throw error;
  }
  const command = (method, path, body) => call(method, `/session/${session}${path}`, body);
  await command('POST', '/timeouts', {script: 120000, pageLoad: 30000});

  // The commands go one at a time, each to its page's window.
  let queue = Promise.resolve();
  let current = await command('GET', '/window');
  const inWindow = (handle, method, path, body) => {
    const run = queue.then(async () => {
      if (handle !== current) {
        await command('POST', '/window', {handle});
        current = handle;
      }
      return command(method, path, body);
    });
    queue = run.catch(() => {});
    return run;
  };

  const makePage = (handle, context) => {
    let address = 'about:blank';
    const page = {errors: []};
    const run = async (body, args, script = '') => {
      const answer = await inWindow(
          handle, 'POST', '/execute/async', {script: `${script}\n;${inPage(body)}`, args});
      page.errors.push(...answer.errors);
      if ('thrown' in answer) {
        throw new Error(`in the page: ${answer.thrown}`);
      }
      return answer.value;
    };
    const actions = (source) => inWindow(handle, 'POST', '/actions', {actions: [source]});
    const keys = (actions) =>
        inWindow(handle, 'POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    let pointer = {x: 0, y: 0};
    const pointerActions = (list) =>
        actions({type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: list});
    // Errors of the page being left are kept before it goes.
    const leaving = () => run('null', []).catch(() => {});
    Object.assign(page, {
      browserContext: () => context,
      url: () => address,
      async goto(url) {
        await inWindow(handle, 'POST', '/url', {url});
        address = url;
      },
      async reload() {
        await leaving();
        await inWindow(handle, 'POST', '/refresh', {});
      },
      async waitForNavigation() {
        const from = await run('performance.timeOrigin', []);
        for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(20)) {
          const now = await run('document.readyState === "complete" && performance.timeOrigin', [])
                          .catch(() => null);
          if (now && now !== from) {
            return;
          }
        }
        throw new Error('no navigation within 30 s');
      },
      // The last window is kept, blank, for the next page: WebDriver ends the session with it.
      close: async () => {
        await leaving();
        context.pages.delete(page);
        if (windows.size === 1) {
          await inWindow(handle, 'POST', '/url', {url: 'about:blank'});
          spare = handle;
        } else {
          await inWindow(handle, 'DELETE', '/window');
          windows.delete(handle);
          current = null;
        }
      },
      // A function, as its source, with its arguments; or a script's text, run as the driver's
      // own script, which the page's policy would refuse as an eval.
      evaluate: (fn, ...args) =>
          typeof fn === 'function' ? run(`(${fn})(...args)`, args) : run('null', [], fn),
      $eval: (selector, fn, ...args) =>
          run(`((element) => { if (!element) throw new Error('no element ' + args[0]);` +
                  ` return (${fn})(element, ...args.slice(1)); })(document.querySelector(args[0]))`,
              [selector, ...args]),
      $$eval: (selector, fn, ...args) =>
          run(`(${fn})(Array.from(document.querySelectorAll(args[0])), ...args.slice(1))`,
              [selector, ...args]),
      $: async (selector) =>
          (await run('document.querySelector(args[0]) !== null', [selector])) ? {selector} : null,
      $$: async (selector) =>
          Array.from({length: await run('document.querySelectorAll(args[0]).length', [selector])}),
      click: async (selector) => {
        await run('document.querySelector(args[0]).click()', [selector]);
      },
      async waitForFunction(fn, {timeout = 30000, polling = 20} = {}, ...args) {
        const deadline = Date.now() + timeout;
        for (;;) {
          const value = await page.evaluate(fn, ...args);
          if (value) {
            return value;
          }
          if (Date.now() > deadline) {
            throw new Error(`waiting for ${fn} failed: ${timeout} ms exceeded`);
          }
          await sleep(polling);
        }
      },
      // The browser's own script keeps breaches and errors from the start of every document.
      evaluateOnNewDocument: async () => {},
      on: (event) => {
        throw lacks(`the page's ${event} events`);
      },
      keyboard: {
        type: (text) => text.length === 0 ? Promise.resolve() : keys([
          ...text
        ].flatMap((key) => [{type: 'keyDown', value: key}, {type: 'keyUp', value: key}])),
        press: (key) =>
            keys([{type: 'keyDown', value: keyOf(key)}, {type: 'keyUp', value: keyOf(key)}]),
        down: (key) => keys([{type: 'keyDown', value: keyOf(key)}]),
        up: (key) => keys([{type: 'keyUp', value: keyOf(key)}]),
      },
      mouse: {
        async move(x, y, {steps = 1} = {}) {
          const from = pointer;
          const moves = Array.from({length: steps}, (_, step) => {
            const part = (step + 1) / steps;
            return {
              type: 'pointerMove',
              origin: 'viewport',
              x: Math.round(from.x + (x - from.x) * part),
              y: Math.round(from.y + (y - from.y) * part),
            };
          });
          pointer = {x, y};
          await pointerActions(moves);
        },
        down: () => pointerActions([{type: 'pointerDown', button: 0}]),
        up: () => pointerActions([{type: 'pointerUp', button: 0}]),
        async click(x, y) {
          pointer = {x, y};
          await pointerActions([
            {type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y)},
            {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}
          ]);
        },
        wheel: ({deltaX = 0, deltaY = 0}) => actions({
          type: 'wheel',
          id: 'wheel',
          actions: [{
            type: 'scroll',
            origin: 'viewport',
            x: Math.round(pointer.x),
            y: Math.round(pointer.y),
            deltaX,
            deltaY
          }],
        }),
      },
      ...Object.fromEntries(Object.entries(LACKING).map(
          ([call, what]) =>
              [call,
               async () => {
                 throw lacks(what);
               }])),
    });
    context.pages.add(page);
    return page;
  };

  // The first window the browser opens serves the first page asked for.
  let spare = current;
  const windows = new Set([current]);
  const makeContext = () => {
    const context = {
      pages: new Set(),
      async newPage() {
        let handle = spare;
        spare = null;
        if (!handle) {
          ({handle} = await inWindow([...windows][0], 'POST', '/window/new', {type: 'window'}));
          windows.add(handle);
        }
        return makePage(handle, context);
      },
      async close() {
        for (const page of [...context.pages]) {
          await page.close();
        }
      },
    };
    return context;
  };
  const own = makeContext();
  return {
    defaultBrowserContext: () => own,
    // WebKitGTK's windows share one profile: a context here only groups pages, to close together.
    createBrowserContext: async () => makeContext(),
    async close() {
      await command('DELETE', '').catch(() => {});
      await driver.stop();
      if (!userDataDir) {
        rmSync(profile, {recursive: true, force: true});
      }
    },
  };
}
