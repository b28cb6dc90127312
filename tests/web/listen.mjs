// The page by ear: a blind player with Orca, the screen reader, in Firefox
// ESR and in Chromium, typing with real keys on a virtual display (so that
// Orca hears each key first, as it does a player's) and choosing each guess
// only from what Orca says. Orca's words are read from its own record of
// what it does, which it writes before it hands each utterance to a voice;
// it is given none here, so it starts no speech server and needs no sound.
// Run inside a D-Bus session of its own, which the accessibility bus needs:
//   dbus-run-session -- node listen.mjs SITE_FOLDER
import { spawn, spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import puppeteer from "puppeteer-core";
import { CHROMIUM_ARGS, check, helper, installed, report, screen, virtualDisplay, waitFor } from "../../fixtures/browsers.mjs";
import { staticHost } from "./host.mjs";
import { BIGGER, PROMPT, RULES, SMALLER, TOLD_NEW_GAME, WIN } from "./texts.mjs";

const [site] = process.argv.slice(2).map((path) => resolve(path));
// Orca reads a page some seconds after it has loaded, more on a loaded
// machine.
const HEARING = 60000;

// What Orca says of the page: the game's texts as spoken (without the
// prompt's last blank and the line ends), and the reply field as Orca
// announces it.
const SAID_PROMPT = PROMPT.trim();
const [SAID_BIGGER, SAID_SMALLER, SAID_WIN] = [BIGGER, SMALLER, WIN].map((text) => text.trim());
const FIELD = "Numri juaj entry.";

// The board's words, heard only in browse mode: its heading, and what it
// tells after a first reply of 50 (the secret is the clock's).
const BOARD_TITLE = "Çfarë dini";
const BOARD = [BOARD_TITLE, "Provat:", "Shanse të mbetura"];
const isBoard = (said) => said.startsWith("Numri") || said.startsWith("Fitore");
const BOARD_AFTER_50 =
  /^(Fitore\. Numri: 50|Numri është nga \d+ deri në \d+)\. Provat: 50 (më i madh|më i vogël|e gjetët)\. Shanse të mbetura: 9 nga 10\.$/;

// How many of SAID's utterances hold TEXT (or are it, with EXACT).
function heardOf(said, text, exact = false) {
  return said.filter((utterance) => (exact ? utterance === text : utterance.includes(text))).length;
}
// The game's words and the page's: any utterance that holds one of them is
// something the player hears of the game, which none may say twice.
const OWN = [RULES.slice(0, 20), SAID_PROMPT, SAID_BIGGER, SAID_SMALLER, SAID_WIN, TOLD_NEW_GAME];
function ownWords(said) {
  return said.filter((utterance) => OWN.some((text) => utterance.includes(text)));
}
// Whether SAID tells a game's start once: the field, its rules right after
// it, focus mode and the prompt, each once; and OWN utterances in all that
// hold the game's own words (the rules, the prompt, and what follows them).
function toldStart(said, own) {
  return (
    heardOf(said, FIELD, true) === 1 &&
    said[said.indexOf(FIELD) + 1] === RULES &&
    heardOf(said, "Focus mode", true) === 1 &&
    heardOf(said, SAID_PROMPT, true) === 1 &&
    ownWords(said).length === own
  );
}

// Orca refuses to start beside any other process of this user named orca:
// a blind contributor's own screen reader, a second suite's, or the last
// run's, not yet reaped. So the system's Orca starts as it is installed, in
// a PID namespace of its own, where it sees no other, and every process of
// that namespace ends with it; every other Orca is left undisturbed. A
// user's own namespace keeps the user's id, which the buses know it by.
function orcaCommand(home) {
  const own = process.getuid() === 0 ? [] : ["--user", "--map-current-user"];
  return [
    installed("unshare"),
    [...own, "--pid", "--fork", "--mount-proc", "--kill-child", installed("orca"), "-u", home],
  ];
}

// Orca's settings for the test: its own record of what it does, which
// holds each utterance ("SPEECH OUTPUT: '...'"), into LOG as each line is
// written; and no speech server, so that none is left running.
function orcaPreferences(folder, log) {
  writeFileSync(
    join(folder, "orca-customizations.py"),
    `import orca.debug
import orca.settings
orca.debug.debugFile = open(${JSON.stringify(log)}, "w", buffering=1)
orca.debug.debugLevel = orca.debug.LEVEL_INFO
orca.settings.speechFactoryModules = []
orca.settings.speechServerFactory = "none"
`,
  );
}

// A window manager on DISPLAY, as a player's desktop has: it gives the
// browser's window the focus, which tells Orca (by the accessibility bus)
// which window and so which page is the active one. Orca 48 tells nothing
// of a page that is in no active window, and a browser that the tests
// drive does not take the focus on its own. Ready once it has named
// itself on the display's root window.
async function windowManager(display, env, options) {
  const xprop = installed("xprop");
  const manager = helper("the window manager", installed("matchbox-window-manager"), ["-use_titlebar", "no"], options);
  let asked = null;
  const named = async () => {
    await display.check();
    await manager.check();
    asked = spawnSync(xprop, ["-root", "_NET_SUPPORTING_WM_CHECK"], { env, encoding: "utf8" });
    return asked.stdout.includes("window id");
  };
  await waitFor(named, "the window manager to start").catch(async (error) => {
    error.message += `\nxprop said: ${asked?.stdout}${asked?.stderr}`;
    await stopGroup(manager);
    throw error;
  });
  return manager;
}

// One listening session: a display with its window manager, the
// accessibility bus, Orca, and a throwaway home for them; everything
// stopped by its process id.
async function withOrca(scenario) {
  const home = mkdtempSync(join(tmpdir(), "gjeje-listen-"));
  const log = join(home, "speech.log");
  const display = await virtualDisplay();
  const env = { ...process.env, DISPLAY: display.name, HOME: home, XDG_RUNTIME_DIR: home };
  const started = [];
  try {
    // Each in a process group of its own, with what it starts: the bus's
    // daemon and registry, Orca's helpers. Each wait for what Orca says
    // stops at once, with the helper's own words, when one has ended.
    const options = { env, detached: true };
    started.push(await windowManager(display, env, options));
    started.push(helper("the accessibility bus", installed("libexec:at-spi-bus-launcher"), ["--launch-immediately"], options));
    orcaPreferences(home, log);
    started.push(helper("Orca, in its own PID namespace (unshare)", ...orcaCommand(home), options));
    const orca = new Speech(log, [display, ...started]);
    await orca.hear("Screen reader on.", "Orca to start");
    await scenario(env, orca);
  } catch (error) {
    // Orca's whole record, with why it said or left out each thing, is
    // kept for whoever looks into the failure.
    if (existsSync(log)) {
      const kept = join(mkdtempSync(join(tmpdir(), "gjeje-listen-failed-")), "orca.log");
      copyFileSync(log, kept);
      error.message += `\nOrca's record: ${kept}`;
    }
    throw error;
  } finally {
    // Orca ignores SIGTERM. Each is waited for, so that none outlives the
    // test as a process still to be reaped.
    for (const child of started.reverse()) {
      await stopGroup(child);
    }
    await display.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

// Stops CHILD's process group (or CHILD alone) and waits for CHILD itself
// to end.
async function stopGroup(child, group = true) {
  const ended = child.exitCode !== null || child.signalCode !== null;
  const exited = ended ? Promise.resolve() : new Promise((resolve) => child.once("exit", resolve));
  try {
    process.kill(group ? -child.pid : child.pid, "SIGKILL");
  } catch {
    // ended already
  }
  await exited;
}

// Orca's utterances, in order, as its log has them so far.
class Speech {
  // HELPERS: what Orca needs running, each checked at every look.
  constructor(log, helpers) {
    this.log = log;
    this.helpers = helpers;
    this.mark = 0;
  }

  all() {
    const text = existsSync(this.log) ? readFileSync(this.log, "utf8") : "";
    return text
      .split("\n")
      .map((line) => line.match(/SPEECH OUTPUT: '(.*?)'(?: ?\{.*\})?$/)?.[1])
      .filter((said) => said !== undefined);
  }

  // The utterances since the last call of since().
  since() {
    const said = this.all();
    const fresh = said.slice(this.mark);
    this.mark = said.length;
    return fresh;
  }

  // Waits until an utterance after the mark is WHAT (a string, or a
  // predicate), and gives it.
  async hear(what, description, timeout = HEARING) {
    const matches = typeof what === "string" ? (said) => said === what : what;
    try {
      return await waitFor(
        async () => {
          for (const running of this.helpers) {
            await running.check();
          }
          return this.all().slice(this.mark).find(matches);
        },
        description,
        timeout,
      );
    } catch (error) {
      error.message += `\nOrca said: ${JSON.stringify(this.all().slice(this.mark))}`;
      throw error;
    }
  }
}

// The player's keys, through the X server: Orca hears them before the
// browser does, as it hears a player's.
function keys(env, ...args) {
  const done = spawnSync("xdotool", args, { env });
  check(done.status === 0, `xdotool ${args.join(" ")}: ${done.stderr}`);
}
// A player answers what Orca said once it has said it, not in the same
// instant: Orca 48 takes some milliseconds after it says "Focus mode" to
// let go of the keys that are its own in browse mode.
const ANSWERING = 1000; // ms
async function typeLine(env, text) {
  await new Promise((resolve) => setTimeout(resolve, ANSWERING));
  keys(env, "type", "--delay", "80", text);
  keys(env, "key", "Return");
}

// A browser started on a blank page, where the player then opens the game
// from the address bar, or started with the game's address as its
// argument.
const BLANK = "about:blank";
const browsers = {
  chromium: (env, url) =>
    puppeteer.launch({
      executablePath: installed("chromium"),
      headless: false,
      env,
      defaultViewport: null,
      args: [
        ...CHROMIUM_ARGS,
        "--force-renderer-accessibility",
        "--window-position=0,0",
        "--window-size=1024,768",
        url,
      ],
    }),
  firefox: (env, url) =>
    puppeteer.launch({
      browser: "firefox",
      executablePath: installed("firefox-esr"),
      headless: false,
      env,
      defaultViewport: null,
      args: [url],
    }),
};

// The two ways a player opens the page: the browser started with its
// address, or the address typed into the address bar (Ctrl+L, the address,
// Enter) once Orca has told of the browser's window. That way the focus
// comes to the page from the browser's own field, and Orca still has every
// key typed there to take in when the page loads. What Orca says from
// Enter on is the load's.
const opening = {
  argument: async (env, browser, url, orca) => {
    orca.since();
    return browsers[browser](env, url);
  },
  "address bar": async (env, browser, url, orca) => {
    const started = await browsers[browser](env, BLANK);
    await orca.hear((said) => said.length > 0, "Orca to tell of the browser's window");
    await new Promise((resolve) => setTimeout(resolve, ANSWERING));
    keys(env, "key", "ctrl+l");
    await new Promise((resolve) => setTimeout(resolve, ANSWERING));
    keys(env, "type", "--delay", "20", url);
    orca.since();
    keys(env, "key", "Return");
    return started;
  },
};

// A whole game by ear, then a new game: what the player hears, and what
// reaches the game.
async function byEar(name, way) {
  const host = await staticHost(site, { prefix: "/gjeje/" });
  try {
    await withOrca(async (env, orca) => {
      // Opened as a player opens it: the page has the keyboard, with the
      // pointer over it.
      const browser = await opening[way](env, name, host.url, orca);
      try {
        const [page] = await browser.pages();
        keys(env, "mousemove", "512", "400");

        // On load, each once: the field, its rules, Orca's focus mode and
        // the prompt, which the page tells a moment after it has focused
        // the field; whatever else Orca says of the page (its title and
        // heading, as it reads a page that it finds loaded) holds none of
        // the game's words. The player types once Orca is in focus mode.
        await orca.hear(SAID_PROMPT, "the first prompt");
        await orca.hear("Focus mode", "Orca's focus mode");
        const load = orca.since();
        check(
          toldStart(load, 2),
          `on load Orca said ${JSON.stringify(load)}: not the field, its rules, focus mode and the prompt, each once`,
        );

        // Each reply chosen from the answer Orca gave the one before.
        let [low, high] = [1, 100];
        let ending = null;
        for (let turn = 1; !ending; turn += 1) {
          check(turn <= 7, "no win within 7 replies of a binary search");
          const guess = Math.floor((low + high) / 2);
          await typeLine(env, String(guess));
          const answer = await orca.hear((said) => said.startsWith("Për "), `the answer to ${guess}`);
          check(answer.startsWith(`Për ${guess}: `), `the answer to ${guess} was told for another reply: ${answer}`);
          if (answer.includes(SAID_WIN)) {
            ending = answer;
          } else if (answer.includes(SAID_BIGGER)) {
            low = guess + 1;
          } else if (answer.includes(SAID_SMALLER)) {
            high = guess - 1;
          } else {
            check(false, `no hint in the answer to ${guess}: ${answer}`);
          }
          check(ending || answer.endsWith(SAID_PROMPT), `the answer to ${guess} ends before the next prompt: ${answer}`);
          // One answer an Enter, and nothing else of the game's: none twice,
          // none of an earlier reply (a late one lands in the next turn's
          // utterances), no line of the screen read again; and nothing of
          // the board, which is told only when asked for.
          const fresh = orca.since();
          const told = ownWords(fresh);
          check(told.length === 1, `Orca told ${JSON.stringify(told)} after the reply ${guess}`);
          const board = fresh.filter((said) => BOARD.some((words) => said.includes(words)));
          check(board.length === 0, `Orca told the board unasked after the reply ${guess}: ${JSON.stringify(board)}`);
        }
        check(ending.endsWith(`${SAID_WIN} ${TOLD_NEW_GAME}`), `the ending was told as: ${ending}`);

        // The new game, by Tab and Enter as the ending said. Nothing of the
        // game's is told again on the way: the ending was told once.
        keys(env, "key", "Tab");
        // Orca 43 names the role "push button", Orca 48 "button".
        await orca.hear((said) => /^Lojë e re (push )?button\.$/.test(said), "the new-game control");
        const toControl = orca.since();
        check(ownWords(toControl).length === 0, `after the ending Orca said ${JSON.stringify(toControl)}`);
        keys(env, "key", "Return");
        await orca.hear(SAID_PROMPT, "the new game's first prompt");
        // A player who hears the prompt types. Orca announces the field with
        // it, or it never does.
        const announced = await orca.hear(FIELD, "the new game's field", 10000).catch(() => false);
        await typeLine(env, "50");
        await orca.hear((said) => said.startsWith("Për "), "the answer to the new game's first reply");
        const [first] = (await screen(page)).split("\n");
        const heard = orca.since();
        check(
          first === `${PROMPT}50`,
          `the new game's first reply reached the game as ${JSON.stringify(first)}; Orca said ${JSON.stringify(heard)}`,
        );
        const told = heard.filter((said) => said.startsWith("Për "));
        check(told.length === 1 && told[0].startsWith("Për 50: "), `Orca told ${JSON.stringify(told)} after the reply 50`);
        check(announced, `Orca did not announce the new game's field: ${JSON.stringify(heard)}`);
        // The new game's start, each once as on load: the field, its rules,
        // focus mode, the prompt; then the answer.
        check(toldStart(heard, 3), `the new game's start was heard as ${JSON.stringify(heard)}`);
        // A browser offers to translate a page in a language not its own,
        // which would rewrite the game's texts: the page declines it, and no
        // offer is heard.
        const offers = orca.all().filter((said) => /translat/i.test(said));
        check(offers.length === 0, `Orca told of an offer to translate the page: ${JSON.stringify(offers)}`);

        // The board, heard when asked for, and never before: in browse mode
        // the next heading from the field is the board's, and the line
        // after it tells what is left, the guesses so far and the chances,
        // of this game alone.
        const unasked = orca.all().filter((said) => BOARD.some((words) => said.includes(words)));
        check(unasked.length === 0, `Orca told the board unasked: ${JSON.stringify(unasked)}`);
        keys(env, "key", "Insert+a");
        await orca.hear("Browse mode", "Orca's browse mode");
        await new Promise((resolve) => setTimeout(resolve, ANSWERING));
        keys(env, "key", "h");
        await orca.hear((said) => said.startsWith(BOARD_TITLE), "the board's heading");
        // Down, once Orca has said the heading, as a player answers it; and
        // again, as a player would, where Orca said the heading anew
        // instead (Orca 48 in Firefox, when the window's focus comes back
        // meanwhile, tells of the window and of the heading again).
        let board = null;
        for (let tries = 1; !board; tries += 1) {
          await new Promise((resolve) => setTimeout(resolve, ANSWERING));
          keys(env, "key", "Down");
          board = await orca.hear(isBoard, "the board", 10000).catch(() => null);
          const last = orca.all().at(-1) ?? "";
          check(board || (tries < 3 && last.startsWith(BOARD_TITLE)),
            `after Down Orca said ${JSON.stringify(orca.since())}, not the board`);
        }
        check(BOARD_AFTER_50.test(board), `the board after the new game's 50 was heard as ${JSON.stringify(board)}`);
      } finally {
        await browser.close();
      }
    });
  } finally {
    await host.stop();
  }
}

// Another Orca of this user's runs beside the test, as a blind
// contributor's own screen reader would: a process named orca (the name by
// which Orca looks for others), which must still run when the test ends.
const otherOrca = spawn(
  installed("python3"),
  ["-c", "import ctypes, time; ctypes.CDLL(None).prctl(15, b'orca', 0, 0, 0); print(flush=True); time.sleep(3600)"],
  { stdio: ["ignore", "pipe", "inherit"] },
);
await new Promise((resolve) => otherOrca.stdout.once("data", resolve));

await report([
  ...["argument", "address bar"].flatMap((way) =>
    [
      ["Firefox ESR", "firefox"],
      ["Chromium", "chromium"],
    ].map(([browser, name]) => [
      `${browser} with Orca, opened by its ${way}: a game by ear, the ending, a new game's first reply whole, ` +
        "the board in browse mode",
      () => byEar(name, way),
    ]),
  ),
  [
    "another Orca of this user's, running beside both, still runs",
    async () => {
      const running = otherOrca.exitCode === null && otherOrca.signalCode === null;
      await stopGroup(otherOrca, false);
      check(running, `the other Orca ended: ${otherOrca.exitCode ?? otherOrca.signalCode}`);
    },
  ],
]);
