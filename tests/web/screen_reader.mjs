// A real screen reader listening to a page: Orca on a virtual display of its own, with its own
// session bus, accessibility bus and speech-dispatcher, whose only voice writes every utterance to
// a file instead of a sound card. The browser is driven by keys as a learner's keyboard drives it
// (xdotool's synthetic X input), so that Orca hears the same events it hears from a learner.
// Nothing is shared with the machine's own desktop or with another run: every daemon gets a
// private HOME, runtime folder and configuration in a temporary folder, and every process started
// here is ended by stop() or when this process exits.

import {execFile, spawn} from 'node:child_process';
import {
  appendFileSync,
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync
} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {setTimeout as sleep} from 'node:timers/promises';

import {startVirtualDisplay} from './virtual_display.mjs';


const COMMANDS = {
  chromium: process.env.ADDITION_DRILL_CHROMIUM ?? '/usr/bin/chromium',
  firefox: process.env.ADDITION_DRILL_FIREFOX ?? '/usr/bin/firefox-esr',
  orca: process.env.ADDITION_DRILL_ORCA ?? 'orca',
  openbox: process.env.ADDITION_DRILL_OPENBOX ?? 'openbox',
  busLauncher: '/usr/libexec/at-spi-bus-launcher',
};

// Every process group started by any screen reader of this process, ended however it exits: by
// its exit handler, or, when it is killed outright, by a watchdog of each screen reader's.
const running = new Set();
const killGroup = (child, signal) => {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // Gone already.
  }
};
let watchingExit = false;
function watchExit() {
  if (watchingExit) {
    return;
  }
  watchingExit = true;
  process.on('exit', () => running.forEach((child) => killGroup(child, 'SIGKILL')));
  for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
    process.once(signal, () => {
      running.forEach((child) => killGroup(child, 'SIGKILL'));
      process.exit(128 + number);
    });
  }
}
// The watchdog: once this process is gone, it kills the process groups listed in its file and
// removes the screen reader's folder.
const WATCHDOG = 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; ' +
    'for group in $(cat "$2"); do kill -KILL "-$group" 2>/dev/null; done; rm -rf "$3"';

const BIDI_LISTENING = /WebDriver BiDi listening on (ws:\S+)\s/;

// A command run to its end within its deadline: its standard output.
const run = (command, args, env, timeout = 10000) => new Promise((resolve, reject) => {
  execFile(command, args, {env, timeout, killSignal: 'SIGKILL'}, (error, stdout, stderr) => {
    if (error) {
      reject(new Error(`${command} ${args.join(' ')}: ${error.message} ${stderr}`.trim()));
    } else {
      resolve(stdout);
    }
  });
});

async function until(what, ready, timeout, why = () => '') {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await ready();
    if (value) {
      return value;
    }
    if (Date.now() >= deadline) {
      throw new Error(`${what} did not happen within ${timeout} ms ${why()}`.trim());
    }
    await sleep(50);
  }
}

// The utterance log: one line "S <base64 of the text>" as speech starts, "E" when it was spoken
// to its end. An utterance that speech-dispatcher cut short (its command killed when a newer one
// interrupted it) has no "E".
function readUtterances(file) {
  if (!existsSync(file)) {
    return [];
  }
  const utterances = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (line.startsWith('S ')) {
      utterances.push({text: Buffer.from(line.slice(2), 'base64').toString('utf8'), whole: false});
    } else if (line === 'E' && utterances.length > 0) {
      utterances.at(-1).whole = true;
    }
  }
  return utterances;
}

// speech-dispatcher's configuration: its one output module, the generic one, runs a shell command
// per utterance. That command records the text and then, to imitate a voice that takes time,
// waits as long as a voice speaking charactersPerSecond would take (none when 0).
function speechConfiguration(folder, spokenFile, charactersPerSecond) {
  mkdirSync(join(folder, 'modules'), {recursive: true});
  mkdirSync(join(folder, 'log'), {recursive: true});
  writeFileSync(join(folder, 'speechd.conf'), [
    'LogLevel 3',
    `LogDir "${join(folder, 'log')}"`,
    'DefaultLanguage "en"',
    // The recording voice plays nothing; the usual audio output, a sound server there is none of
    // here, keeps the server from ever opening its socket.
    'AudioOutputMethod "libao"',
    // Symbols as Debian's own configuration has them: named where spoken as single characters.
    'SymbolsPreproc "char"',
    ...['gender-neutral', 'font-variants', 'symbols', 'emojis', 'orca', 'orca-chars'].map(
        (table) => `SymbolsPreprocFile "${table}.dic"`),
    'AddModule "recorder" "sd_generic" "recorder.conf"',
    'DefaultModule recorder',
    '',
  ].join('\n'));
  const pause = charactersPerSecond > 0 ?
      ` && sleep $(printf %s \\'$DATA\\' | wc -m | awk '{print $1 / ${charactersPerSecond}}')` :
      '';
  writeFileSync(join(folder, 'modules', 'recorder.conf'), [
    'Debug 0',
    `GenericExecuteSynth "echo S $(printf %s \\'$DATA\\' | base64 -w0) >> ${spokenFile}${
        pause} && echo E >> ${spokenFile}"`,
    // No character is replaced before the text reaches the command: "+" and "=" are the drill's.
    'GenericStripPunctChars ""',
    // Each message as one utterance, as Orca sent it, not cut at every sentence: the one
    // delimiter is a character no text has (none at all is taken as the usual ones).
    'GenericDelimiters "\x7f"',
    'GenericMaxChunkLength 100000',
    'GenericLanguage "en" "en" "utf-8"',
    'AddVoice "en" "MALE1" "recorder"',
    'DefaultVoice "recorder"',
    '',
  ].join('\n'));
}

// Orca's own settings: speech through speech-dispatcher, and as little said of its own as it
// allows, so that what is heard is the page. Key echo is off unless asked for.
function orcaSettings(folder, keyEcho) {
  mkdirSync(folder, {recursive: true});
  const quiet = {
    enableSpeech: true,
    speechServerFactory: 'orca.speechdispatcherfactory',
    speechServerInfo: null,
    enableKeyEcho: keyEcho,
    enableEchoByCharacter: keyEcho,
    enableEchoByWord: false,
    enableEchoBySentence: false,
    enableTutorialMessages: false,
    enableMnemonicSpeaking: false,
    enablePositionSpeaking: false,
    enableSpeechIndentation: false,
    enableBraille: false,
    enableBrailleMonitor: false,
    enableSound: false,
    enableProgressBarUpdates: false,
    speakProgressBarUpdates: false,
    presentToolTips: false,
    messagesAreDetailed: false,
    speechVerbosityLevel: 0,
    // Orca's usual punctuation level (it speaks live regions' messages with none all the same).
    verbalizePunctuationStyle: 1,
    onlySpeakDisplayedText: false,
    firstStartPassed: true,
  };
  const profile = ['Default', 'default'];
  writeFileSync(
      join(folder, 'user-settings.conf'),
      JSON.stringify(
          {
            general: {...quiet, profile, activeProfile: profile, startingProfile: profile},
            profiles: {default: {...quiet, profile}},
            pronunciations: {},
            keybindings: {},
          },
          null, 4));
}

// Orca runs once per user on the whole machine: another one refuses to start, and one told to
// replace the others kills them, wherever they run. So the screen readers of this harness take
// turns, by a lock that a helper holds as long as this process keeps it (its input open), and
// none starts beside an Orca of the user's own.
async function takeTurn(wait) {
  const lock = join(tmpdir(), `addition-drill-screen-reader-${process.getuid?.() ?? 'user'}.lock`);
  const holder = spawn(
      'flock',
      ['--wait', String(Math.ceil(wait / 1000)), lock, 'sh', '-c', 'echo held && exec cat'],
      {stdio: ['pipe', 'pipe', 'ignore']});
  let said = '';
  holder.stdout.on('data', (text) => said += text);
  holder.on('error', () => {});
  const ended = new Promise((resolve) => holder.on('exit', resolve));
  const held = await Promise.race([
    until('the screen reader\'s turn', () => said.includes('held'), wait + 1000).then(() => true),
    ended.then(() => false),
  ]);
  if (!held) {
    throw new Error(`no turn for a screen reader within ${wait} ms: another holds ${lock}`);
  }
  holder.unref();
  holder.stdin.unref();
  holder.stdout.unref();
  // An Orca whose turn has just ended may take a few seconds more to go, after its turn's lock.
  const orcas = () =>
      run('pgrep', ['-u', String(process.getuid?.() ?? ''), '-x', 'orca'], process.env)
          .catch(() => '');
  let others = await orcas();
  for (const deadline = Date.now() + 5000; others.trim() && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    others = await orcas();
  }
  if (others.trim()) {
    holder.kill('SIGKILL');
    throw new Error(`another Orca of this user runs (process ${
        others.trim().split('\n').join(', ')}): a second one would not start beside it`);
  }
  return holder;
}

// Starts everything; the answer is the running screen reader, with the browser showing url.
// browser: 'chromium' or 'firefox'. keyEcho: Orca speaks each key typed. charactersPerSecond: how
// fast the recording voice "speaks" (0: at once), for interruptions to happen as with a voice.
// windowManager: the display has openbox, as a desktop has a window manager, which activates the
// browser's window and takes it away again.
export async function startScreenReader({
  browser = 'chromium',
  url,
  keyEcho = false,
  charactersPerSecond = 0,
  windowManager = false,
  timeout = 60000
} = {}) {
  const turn = await takeTurn(timeout * 3);
  const folder = mkdtempSync(join(tmpdir(), 'screen-reader-'));
  watchExit();
  const groups = join(folder, 'process-groups');
  writeFileSync(groups, '');
  const watchdog = spawn(
      'sh', ['-c', WATCHDOG, 'watchdog', String(process.pid), groups, folder],
      {detached: true, stdio: 'ignore'});
  watchdog.unref();
  const started = [];
  const outputs = new Map();
  // A program started in a process group of its own, with all it starts; listen, if given, hears
  // all it says.
  const start = (command, args, options = {}, listen = () => {}) => {
    const child =
        spawn(command, args, {stdio: ['ignore', 'pipe', 'pipe'], ...options, detached: true});
    child.on('error', (error) => outputs.set(command, `${outputs.get(command) ?? ''}${error}`));
    for (const stream of [child.stdout, child.stderr]) {
      stream?.on('data', (text) => {
        listen(String(text));
        // What each program said, the last few kilobytes, for an error's message.
        outputs.set(command, `${outputs.get(command) ?? ''}${text}`.slice(-4000));
      });
    }
    started.push(child);
    running.add(child);
    appendFileSync(groups, `${child.pid}\n`);
    child.on('exit', () => running.delete(child));
    return child;
  };
  let stopped = false;
  const stop = async () => {
    if (stopped) {
      return;
    }
    stopped = true;
    // The browser and Orca first, the buses and the display last; each with what it started.
    const alive = started.filter((child) => child.exitCode === null && child.signalCode === null);
    const gone =
        Promise.all(alive.map((child) => new Promise((resolve) => child.on('exit', resolve))));
    [...started].reverse().forEach((child) => killGroup(child, 'SIGTERM'));
    await Promise.race([gone, sleep(3000)]);
    started.forEach((child) => killGroup(child, 'SIGKILL'));
    await Promise.race([gone, sleep(2000)]);
    watchdog.kill('SIGKILL');
    turn.kill('SIGKILL');
    rmSync(folder, {recursive: true, force: true, maxRetries: 3});
  };

  try {
    const home = join(folder, 'home');
    const runtime = join(folder, 'runtime');
    for (const path
             of [home, runtime, join(folder, 'config'), join(folder, 'data'),
                 join(folder, 'cache')]) {
      mkdirSync(path, {recursive: true});
    }
    chmodSync(runtime, 0o700);
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      USER: process.env.USER ?? 'root',
      LANG: 'C.UTF-8',
      TMPDIR: folder,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: join(folder, 'config'),
      XDG_DATA_HOME: join(folder, 'data'),
      XDG_CACHE_HOME: join(folder, 'cache'),
      // Toolkits and browsers take these as "assistive technology in use".
      GNOME_ACCESSIBILITY: '1',
      ACCESSIBILITY_ENABLED: '1',
      GTK_A11Y: 'atspi',
      NO_AT_BRIDGE: '0',
    };
    // Each wait has its deadline; what every program said comes with the error, and the
    // display's end, should it have gone.
    let display = null;
    const waitFor = (what, ready, wait) => until(
        what, ready, wait,
        () => `${display?.gone() ?? ''}\n${
                [...outputs].map(([name, text]) => `--- ${name}:\n${text}`).join('\n')}`);
    display = await startVirtualDisplay({start});
    env.DISPLAY = display.name;
    if (windowManager) {
      // openbox with its own defaults and no session.
      start(COMMANDS.openbox, ['--sm-disable'], {env});
    }

    const bus = start('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
    let busOutput = '';
    bus.stdout.on('data', (text) => busOutput += text);
    env.DBUS_SESSION_BUS_ADDRESS = await waitFor(
        'the session bus starting', () => busOutput.includes('\n') && busOutput.trim(), 10000);

    // The accessibility bus, and its registry, which hears every application's events.
    start(COMMANDS.busLauncher, ['--launch-immediately'], {env});
    await waitFor(
        'the accessibility bus starting',
        () => run('dbus-send',
                  [
                    '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                    'org.a11y.Bus.GetAddress'
                  ],
                  env, 3000)
                  .then((answer) => answer.includes('unix:'), () => false),
        10000);
    await run(
        'dbus-send',
        [
          '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
          'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:IsEnabled',
          'variant:boolean:true'
        ],
        env);

    const spokenFile = join(folder, 'spoken.log');
    const speechFolder = join(folder, 'speech-dispatcher');
    speechConfiguration(speechFolder, spokenFile, charactersPerSecond);
    const socket = join(runtime, 'speech-dispatcher', 'speechd.sock');
    mkdirSync(join(runtime, 'speech-dispatcher'), {recursive: true});
    start(
        'speech-dispatcher',
        [
          '--run-single', '--config-dir', speechFolder, '--timeout', '0', '--communication-method',
          'unix_socket', '--socket-path', socket, '--pid-file', join(speechFolder, 'pid')
        ],
        {env});
    await waitFor('speech-dispatcher opening its socket', () => existsSync(socket), 10000);
    env.SPEECHD_ADDRESS = `unix_socket:${socket}`;

    const orcaFolder = join(folder, 'data', 'orca');
    orcaSettings(orcaFolder, keyEcho);
    const orcaDebug = join(folder, 'orca-debug.out');
    start(
        COMMANDS.orca,
        [
          '--user-prefs', orcaFolder,
          ...(process.env.SCREEN_READER_DEBUG ? ['--debug-file', orcaDebug] : [])
        ],
        {env});
    const spoken = () => readUtterances(spokenFile);
    // Orca's greeting, through speech-dispatcher to the file: the whole chain works.
    await waitFor('Orca speaking', () => spoken().length > 0, timeout);

    const profile = join(folder, 'profile');
    mkdirSync(profile);
    let window;
    // firefox says where its WebDriver BiDi listens; what it says is kept until then.
    let firefoxSaid = '';
    if (browser === 'firefox') {
      writeFileSync(join(profile, 'user.js'), [
        'user_pref("accessibility.force_disabled", -1);',
        'user_pref("browser.shell.checkDefaultBrowser", false);',
        'user_pref("browser.startup.homepage_override.mstone", "ignore");',
        'user_pref("browser.aboutwelcome.enabled", false);',
        'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
        'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
        'user_pref("browser.tabs.warnOnClose", false);',
        'user_pref("app.update.enabled", false);',
        'user_pref("browser.sessionstore.resume_from_crash", false);',
        '',
      ].join('\n'));
      start(
          COMMANDS.firefox,
          [
            '--no-remote', '--new-instance', '--profile', profile, '--remote-debugging-port', '0',
            '--width', '1200', '--height', '900', url
          ],
          {env: {...env, MOZ_CRASHREPORTER_DISABLE: '1'}},
          (text) => BIDI_LISTENING.test(firefoxSaid) ||
              (firefoxSaid = `${firefoxSaid}${text}`.slice(-20000)));
      window = 'firefox';
    } else {
      // Chromium's sandbox refuses to run as root; any other user keeps it.
      start(
          COMMANDS.chromium,
          [
            ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
            '--force-renderer-accessibility',
            '--no-first-run',
            '--no-default-browser-check',
            '--password-store=basic',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--window-position=0,0',
            '--window-size=1200,900',
            '--remote-debugging-port=0',
            `--user-data-dir=${profile}`,
            url,
          ],
          {env});
      window = 'chromium';
    }
    const windowId = await waitFor(
        `${browser}'s window showing`,
        () => run('xdotool', ['search', '--onlyvisible', '--class', window], env, 3000)
                  .then((ids) => ids.trim().split('\n').at(-1), () => null),
        timeout);
    // Where a driver can reach the browser, to read the page as the test needs it: chromium's
    // DevTools port, which it writes to its profile, or firefox's WebDriver BiDi, which it says.
    const driver = await waitFor(`${browser}'s remote protocol listening`, () => {
      if (browser === 'firefox') {
        const [, address] = firefoxSaid.match(BIDI_LISTENING) ?? [];
        return address && {protocol: 'webDriverBiDi', browserWSEndpoint: `${address}/session`};
      }
      const file = join(profile, 'DevToolsActivePort');
      const [port] = existsSync(file) ? readFileSync(file, 'utf8').split('\n') : [];
      return port && {protocol: 'cdp', browserURL: `http://127.0.0.1:${port}`};
    }, timeout);
    // Without a window manager the browser's window gets the keyboard by being given it; with
    // one, by being activated, as a click on it does.
    const activate = () =>
        run('xdotool', [windowManager ? 'windowactivate' : 'windowfocus', '--sync', windowId], env,
            5000);
    if (windowManager) {
      // Until openbox has claimed the screen, xdotool finds no window manager to ask.
      await waitFor(
          'openbox activating the window', () => activate().then(() => true, () => false), timeout);
    } else {
      await activate().catch(() => {});
    }

    const reader = {
      folder,
      env,
      windowId,
      // puppeteer.connect's options for the browser.
      driver,
      // What was said, in order: each utterance's text.
      spoken: () => spoken().map(({text}) => text),
      // Each utterance with whether it was spoken to its end.
      utterances: spoken,
      async waitForSpoken(satisfied, wait = 10000) {
        let said = [];
        const deadline = Date.now() + wait;
        while (Date.now() < deadline) {
          said = reader.spoken();
          if (satisfied(said)) {
            return said;
          }
          await sleep(50);
        }
        throw new Error(`Orca never said what ${satisfied} waits for within ${wait} ms; it said:\n${
            said.map((text) => JSON.stringify(text)).join('\n')}`);
      },
      // Keys as typed: a text, with "\n" for Enter; or one key by its X name ("Return",
      // "BackSpace").
      async type(text) {
        const [first, ...rest] = text.split('\n');
        if (first) {
          await run('xdotool', ['type', '--delay', '40', '--', first], env);
        }
        for (const line of rest) {
          await reader.key('Return');
          if (line) {
            await run('xdotool', ['type', '--delay', '40', '--', line], env);
          }
        }
      },
      key: (name) => run('xdotool', ['key', '--delay', '40', name], env),
      // The browser's window given the keyboard, as a click on it does.
      activate,
      stop,
    };
    return reader;
  } catch (error) {
    await stop();
    throw error;
  }
}
