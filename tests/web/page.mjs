// The real page in headless Chromium, typed at and tapped as a player does
// (keyboard and touch events, never calls into the page's code), with the
// clock fixed so that the game draws a known secret. Screenshots of the
// desktop and the phone land in SHOTS for a person to look at.
//   node page.mjs SITE_FOLDER SHOTS
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { check, launchChromium, report, screen, waitFor, waitForScreen } from "../../fixtures/browsers.mjs";
import { secondsForSecret } from "./clock.mjs";
import { staticHost } from "./host.mjs";
import { BIGGER, LOSS, PROMPT, RULES, SMALLER, TOLD_NEW_GAME, WIN, chances } from "./texts.mjs";

const [site, shots] = process.argv.slice(2).map((path) => resolve(path));
const fileUrl = pathToFileURL(join(site, "index.html")).href;
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// A new browser and page: the clock fixed to draw SECRET, every request
// the page makes recorded.
async function withPage(secret, scenario, viewport = { width: 1024, height: 768 }) {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument((ms) => {
      globalThis.gjejeTestClock = ms;
      Date.now = () => globalThis.gjejeTestClock;
    }, secondsForSecret(secret) * 1000);
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") {
        errors.push(message.text());
      }
    });
    await scenario(page, requests);
    check(errors.length === 0, `the page reported errors: ${errors.join("; ")}`);
  } finally {
    await browser.close();
  }
}

// Waits until the reply field has the focus.
function waitForFocusedReply(page, description) {
  return waitFor(async () => (await page.evaluate(() => document.activeElement?.id)) === "reply", description);
}

// Opens the page at URL and waits for the game's first prompt and for its
// reply field, which joins the page a moment after the load, focused.
async function open(page, url) {
  await page.goto(url);
  await waitForScreen(page, PROMPT, "the first prompt");
  await waitForFocusedReply(page, "the reply field to be focused");
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

// What a screen reader is told: the reply that the new lines answer, then
// the lines, once. The page tells it a moment after the screen shows them,
// so this waits for it.
async function checkTold(page, lines) {
  const live = await page.$eval("#news", (element) => element.getAttribute("aria-live"));
  check(live === "polite", `the announcements are not a polite live region (aria-live=${live})`);
  const told = () => page.$$eval("#news > *", (items) => items.map((item) => item.textContent));
  try {
    await waitFor(async () => JSON.stringify(await told()) === JSON.stringify([lines.trim()]), "the announcement");
  } catch (error) {
    error.message += `: a screen reader was told ${JSON.stringify(await told())}, expected ${JSON.stringify(lines.trim())}`;
    throw error;
  }
}

async function checkAxe(page, when) {
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    if (!(await page.evaluate(() => typeof globalThis.axe === "object"))) {
      await page.evaluate(axeSource);
    }
    const found = await page.evaluate(async () => {
      // No preload: axe would fetch the style sheets, which file:// forbids.
      const results = await globalThis.axe.run(document, {
        preload: false,
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
      });
      return results.violations.map((violation) => `${violation.id} (${violation.nodes.length})`);
    });
    check(found.length === 0, `axe-core ${when}, ${scheme}: ${found.join(", ")}`);
  }
  await page.emulateMediaFeatures([]);
}

function checkOwnOrigin(requests, start) {
  const foreign = requests.filter((url) => !url.startsWith(start));
  check(requests.length > 0 && foreign.length === 0, `requests beyond ${start}: ${foreign.join(", ")}`);
}

// The field a screen reader announces: its name, and the page's rules as
// its description, heard with it.
async function checkReplyField(page) {
  await waitForFocusedReply(page, "the reply field to have the focus at the start");
  const tree = await page.accessibility.snapshot();
  const fields = [];
  const walk = (node) => {
    if (node.role === "textbox") {
      fields.push([node.name, node.description]);
    }
    (node.children || []).forEach(walk);
  };
  walk(tree);
  check(
    JSON.stringify(fields) === JSON.stringify([["Numri juaj", RULES]]),
    `the reply fields' names and descriptions: ${JSON.stringify(fields)}`,
  );
}

function setSecret(page, secret) {
  return page.evaluate((ms) => {
    globalThis.gjejeTestClock = ms;
  }, secondsForSecret(secret) * 1000);
}

// Tab to "Lojë e re" and press Enter, with no wait after it.
async function pressNewGame(page) {
  for (let tab = 0; tab < 5 && (await page.evaluate(() => document.activeElement.id)) !== "new-game"; tab += 1) {
    await page.keyboard.press("Tab");
  }
  check((await page.evaluate(() => document.activeElement.id)) === "new-game", "Tab does not reach the new game");
  await page.keyboard.press("Enter");
}

async function newGameByKeyboard(page, secret) {
  await setSecret(page, secret);
  await pressNewGame(page);
  await waitForScreen(page, PROMPT, "a new game's first prompt");
}

const settle = () => new Promise((done) => setTimeout(done, 300));

// After an ending nothing takes what a player types, by keys or by a paste:
// the screen stays as the ending left it, no field holds the text, no game
// starts. The reply field keeps the focus, where a screen reader has it.
// Each check is of something that must not happen, so it is made once the
// page has had time to do it.
async function checkEndingHolds(page, expected, ending) {
  await page.keyboard.type("42");
  await page.keyboard.sendCharacter("17"); // text arriving as a paste does, with no key
  await settle();
  const held = await page.evaluate(() => ({
    fields: [...document.querySelectorAll("input, textarea")].map((field) => field.value),
    focused: document.activeElement.id,
    newGame: !document.getElementById("new-game").hidden,
  }));
  check(held.fields.every((value) => value === ""), `after the ${ending} a field holds ${JSON.stringify(held.fields)}`);
  check(held.focused === "reply", `after the ${ending} the focus is on ${held.focused || "the page"}, not the reply field`);
  check(held.newGame, `after the ${ending} "Lojë e re" is not there`);
  await page.keyboard.press("Enter");
  await settle();
  check((await screen(page)) === expected, `typing after the ${ending} changed the screen`);
}

// An empty line and then letters, against the secret 7: the game judges
// the guess it starts with, below 7, to the loss.
let lossAfterEmptyLineAndLetters = `${PROMPT}\nabc\n${BIGGER}${chances(9)}`;
for (let left = 8; left >= 1; left -= 1) {
  lossAfterEmptyLineAndLetters += `${PROMPT}${BIGGER}${chances(left)}`;
}
lossAfterEmptyLineAndLetters += `${PROMPT}${LOSS}`;

async function desktopGames() {
  await withPage(42, async (page, requests) => {
    await open(page, fileUrl);
    await checkReplyField(page);
    await checkAxe(page, "at the start");

    await typeLine(page, "50");
    let expected = `${PROMPT}50\n${SMALLER}${chances(9)}${PROMPT}`;
    await waitForScreen(page, expected, "the answer to 50");
    await checkTold(page, `Për 50: ${SMALLER}${chances(9)}${PROMPT}`);
    await checkAxe(page, "in the middle");

    // Several numbers on a line, typed with an edit.
    await page.keyboard.type("10 60 43");
    await page.keyboard.press("Backspace");
    await typeLine(page, "2");
    const last = `${BIGGER}${chances(8)}${PROMPT}${SMALLER}${chances(7)}${PROMPT}${WIN}`;
    expected += `10 60 42\n${last}`;
    await waitForScreen(page, expected, "the win");
    await checkTold(page, `Për 10 60 42: ${last}\n${TOLD_NEW_GAME}`);
    await checkAxe(page, "at the win");
    await page.screenshot({ path: join(shots, "desktop.png") });
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    await page.screenshot({ path: join(shots, "desktop-dark.png") });
    await page.emulateMediaFeatures([]);

    // The ending stays; typing changes nothing.
    await checkEndingHolds(page, expected, "win");

    // A new game by keyboard alone: a new draw, nothing kept, nothing of
    // what was typed at the ending.
    await newGameByKeyboard(page, 7);
    await settle();
    check((await screen(page)) === PROMPT, "the new game after the win shows more than its prompt");
    await checkTold(page, PROMPT);
    await typeLine(page, "");
    await typeLine(page, "abc");
    await waitForScreen(page, lossAfterEmptyLineAndLetters, "the loss after an empty line and letters");
    const lossTold = lossAfterEmptyLineAndLetters.slice(`${PROMPT}\nabc\n`.length);
    await checkTold(page, `Për abc: ${lossTold}\n${TOLD_NEW_GAME}`);
    await checkAxe(page, "at the loss");
    await checkEndingHolds(page, lossAfterEmptyLineAndLetters, "loss");
    await newGameByKeyboard(page, 7);
    await settle();
    check((await screen(page)) === PROMPT, "the new game after the loss shows more than its prompt");
    await typeLine(page, "7");
    await waitForScreen(page, `${PROMPT}7\n${WIN}`, "a right first guess of the new secret");
    checkOwnOrigin(requests, pathToFileURL(site).href + "/");
  });
}

// Keys typed with no pause, the moment the page shows its first prompt and
// the moment a new game starts (by keyboard, by a click, by a tap), or with
// the focus elsewhere, reach the game in order, Enter included: none is lost
// while the focus moves.
async function keysTypedAtOnce() {
  const typeAtOnce = async (page) => {
    await page.keyboard.press("Enter");
    await typeLine(page, "abc");
  };
  await withPage(42, async (page) => {
    // Not open(), which waits for the field too.
    await page.goto(fileUrl);
    await waitForScreen(page, PROMPT, "the first prompt");
    await typeLine(page, "42");
    await waitForScreen(page, `${PROMPT}42\n${WIN}`, "a win typed as the first prompt showed");
    for (const [how, begin] of [
      ["keyboard", pressNewGame],
      ["click", (on) => on.click("#new-game")],
    ]) {
      await setSecret(page, 7);
      await begin(page);
      await typeAtOnce(page);
      await waitForScreen(page, lossAfterEmptyLineAndLetters, `the keys typed at once after a new game by ${how}`);
    }
    // Typed while the focus is off the field: the keys go to it.
    await setSecret(page, 7);
    await page.click("#new-game");
    await waitForScreen(page, PROMPT, "a new game's first prompt");
    await page.evaluate(() => document.activeElement.blur());
    await typeAtOnce(page);
    await waitForScreen(page, lossAfterEmptyLineAndLetters, "the keys typed with the focus off the field");
  });
  await withPage(
    42,
    async (page) => {
      await open(page, fileUrl);
      await typeLine(page, "42");
      await waitForScreen(page, `${PROMPT}42\n${WIN}`, "the win before the tap");
      await setSecret(page, 7);
      await tap(page, "#new-game");
      await typeAtOnce(page);
      await waitForScreen(page, lossAfterEmptyLineAndLetters, "the keys typed at once after a new game by a tap");
    },
    { width: 800, height: 600, hasTouch: true },
  );
}

// Where the game cannot start, the console says so in words a player
// understands, and the browser's console hears of it.
const CANNOT_START = "Loja nuk mundi të niset.";
const RELOAD_OR_OTHER = "Ringarkoni faqen; nëse nuk niset as atëherë, provojeni në një shfletues tjetër.";
const NO_WEBASSEMBLY =
  "Ky shfletues nuk ka WebAssembly, që loja e do: ringarkimi nuk ndihmon, por një shfletues tjetër ose një version më i ri i këtij e nis.";

async function withBrokenPage(scenario) {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    await scenario(page, errors);
  } finally {
    await browser.close();
  }
}

// The console's words as they are seen: hidden lines left out.
function consoleSays(page) {
  return page.$eval("#console", (element) => element.innerText.trim());
}

async function cannotStart() {
  await withBrokenPage(async (page) => {
    await page.setJavaScriptEnabled(false);
    await page.goto(fileUrl);
    const said = await page.$eval("main", (element) => element.innerText);
    check(said.includes("Kjo lojë ka nevojë për JavaScript."), `with scripts off the page says: ${JSON.stringify(said)}`);
  });
  await withBrokenPage(async (page, errors) => {
    await page.evaluateOnNewDocument(() => {
      delete globalThis.WebAssembly;
    });
    await page.goto(fileUrl);
    const expected = `${CANNOT_START}\n\n${NO_WEBASSEMBLY}`;
    await waitFor(async () => (await consoleSays(page)) === expected, "the console to say WebAssembly is missing").catch(
      async (error) => {
        error.message += `: it says ${JSON.stringify(await consoleSays(page))}`;
        throw error;
      },
    );
    check((await page.$("#reply")) === null, "the reply field is still there with no game");
    check(await page.$eval("#failure", (element) => element.getAttribute("role") === "alert"), "the failure is no alert");
    check(errors.some((error) => error.includes("gjeje could not start")), `the browser's console heard: ${errors}`);
    await checkAxe(page, "with no WebAssembly");
  });
  const broken = mkdtempSync(join(tmpdir(), "gjeje-no-script-"));
  try {
    for (const name of readdirSync(site).filter((file) => file !== "gjeje.js")) {
      copyFileSync(join(site, name), join(broken, name));
    }
    await withBrokenPage(async (page) => {
      await page.goto(pathToFileURL(join(broken, "index.html")).href);
      const expected = `${CANNOT_START}\n\n${RELOAD_OR_OTHER}`;
      await waitFor(async () => (await consoleSays(page)) === expected, "the console to say the game did not start");
      await checkAxe(page, "with gjeje.js missing");
    });
  } finally {
    rmSync(broken, { recursive: true, force: true });
  }
}

// Lines typed before the game has written anything wait for its reads, and
// show where they were typed, as on a terminal.
async function linesTypedAhead() {
  await withPage(42, async (page) => {
    await page.evaluateOnNewDocument(() => {
      const instantiate = WebAssembly.instantiate;
      const held = new Promise((release) => {
        globalThis.gjejeTestRelease = release;
      });
      WebAssembly.instantiate = (...args) => held.then(() => instantiate(...args));
    });
    await page.goto(fileUrl);
    await typeLine(page, "30");
    await typeLine(page, "60");
    await waitForScreen(page, "30\n60\n", "the lines typed ahead, echoed");
    await page.evaluate(() => globalThis.gjejeTestRelease());
    await waitForScreen(
      page,
      `30\n60\n${PROMPT}${BIGGER}${chances(9)}${PROMPT}${SMALLER}${chances(8)}${PROMPT}`,
      "the answers to the lines typed ahead",
    );
  });
}

async function tap(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  check(box, `${selector} is not on the screen`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function phone() {
  const viewport = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
  await withPage(
    42,
    async (page) => {
      await open(page, fileUrl);
      check(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), "no touch screen emulated");
      check(await page.$eval("#keypad", (keys) => keys.offsetParent !== null), "no keys of the page's own");
      check((await page.$eval("#reply", (field) => field.inputMode)) === "none", "the system keyboard would cover the keys");
      // A tap anywhere brings the reply field back.
      await page.evaluate(() => document.activeElement.blur());
      await tap(page, "h1");
      await waitForFocusedReply(page, "a tap to focus the reply field");
      for (const key of ["-", "1", "Backspace", "Backspace", "4", "2"]) {
        await tap(page, `#keypad [data-key="${key}"]`);
      }
      await waitFor(async () => (await page.$eval("#reply", (field) => field.value)) === "42", "the keys to type 42");
      await page.screenshot({ path: join(shots, "phone.png") });
      await tap(page, '#keypad [data-key="Enter"]');
      await waitForScreen(page, `${PROMPT}42\n${WIN}`, "the win typed with the page's keys");
      await page.screenshot({ path: join(shots, "phone-won.png") });
    },
    viewport,
  );
  // Letters too: "abc" brings up the system's keyboard, whose keys reach the game.
  await withPage(
    42,
    async (page) => {
      await open(page, fileUrl);
      await tap(page, '#keypad [data-key="Letters"]');
      await waitFor(
        async () => (await page.$eval("#reply", (field) => field.inputMode)) === "text",
        "abc to ask for the system's keyboard",
      );
      await typeLine(page, "ab");
      await waitFor(async () => (await screen(page)).endsWith(LOSS), "the loss after letters");
    },
    viewport,
  );
}

// On a 320 px screen, a prompt and a reply of four characters share a line;
// neither there nor at 200% and 400% zoom (320 by 256 of a 1280 by 1024
// window) does the page scroll sideways, or the board cut a guess short.
async function narrowScreens() {
  for (const viewport of [
    { width: 320, height: 640, isMobile: true, hasTouch: true },
    { width: 640, height: 480, deviceScaleFactor: 2 },
    { width: 320, height: 256, deviceScaleFactor: 4 },
  ]) {
    await withPage(
      42,
      async (page) => {
        await open(page, fileUrl);
        await typeLine(page, "1000 -2147483648");
        await waitFor(async () => (await screen(page)).split(PROMPT).length === 4, "the third prompt");
        await page.keyboard.type("-100");
        const layout = await page.evaluate(() => {
          const text = document.getElementById("screen").lastChild;
          const range = document.createRange();
          range.setStart(text, text.length - 1);
          range.setEnd(text, text.length);
          const prompt = range.getBoundingClientRect();
          const reply = document.getElementById("reply").getBoundingClientRect();
          const box = document.getElementById("console").getBoundingClientRect();
          return {
            sameLine: Math.abs(prompt.bottom - reply.bottom) < prompt.height / 2,
            inside: reply.right <= box.right,
            sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
            cut: [...document.querySelectorAll("#board .seen *")]
              .filter((part) => part.scrollWidth > part.clientWidth + 1)
              .map((part) => part.textContent),
          };
        });
        const size = `${viewport.width}×${viewport.height}`;
        check(!layout.sideways, `the page scrolls sideways at ${size}`);
        check(layout.cut.length === 0, `at ${size} the board cuts short ${JSON.stringify(layout.cut)}`);
        if (viewport.width === 320) {
          check(layout.sameLine && layout.inside, `at ${size} the reply does not stay on the prompt's line`);
          await page.screenshot({ path: join(shots, viewport.height === 256 ? "zoom-400.png" : "phone-320.png") });
        }
      },
      viewport,
    );
  }
}

async function servedThenOffline() {
  const served = await staticHost(site, { prefix: "/games/gjeje/" });
  let stopped = false;
  try {
    await withPage(42, async (page, requests) => {
      await open(page, served.url);
      await typeLine(page, "30");
      await waitForScreen(page, `${PROMPT}30\n${BIGGER}${chances(9)}${PROMPT}`, "the answer to 30");
      await page.evaluate(() => navigator.serviceWorker.ready);
      const kept = await page.evaluate(async () => {
        const names = await caches.keys();
        const cache = await caches.open(names[0]);
        return { names, urls: (await cache.keys()).map((request) => request.url) };
      });
      const expected = ["", ...readdirSync(site).filter((name) => name !== "sw.js")].map((name) => served.url + name);
      check(kept.names.length === 1, `caches: ${kept.names}`);
      const missing = expected.filter((url) => !kept.urls.includes(url));
      check(missing.length === 0, `the worker does not keep ${missing.join(", ")}`);

      const client = await page.createCDPSession();
      const { installabilityErrors } = await client.send("Page.getInstallabilityErrors");
      check(installabilityErrors.length === 0, `not installable: ${JSON.stringify(installabilityErrors)}`);
      check((await page.cookies()).length === 0, "the page set a cookie");
      const stored = await page.evaluate(async () => ({
        local: localStorage.length,
        session: sessionStorage.length,
        databases: (await indexedDB.databases()).length,
      }));
      check(
        stored.local === 0 && stored.session === 0 && stored.databases === 0,
        `the page stored ${JSON.stringify(stored)}`,
      );
      checkOwnOrigin(requests, served.url);

      // The host gone and the browser's cache off: the worker serves it all.
      await served.stop();
      stopped = true;
      await page.setCacheEnabled(false);
      await page.reload();
      await waitForScreen(page, PROMPT, "the first prompt, offline");
      await typeLine(page, "42");
      await waitForScreen(page, `${PROMPT}42\n${WIN}`, "the win, offline");
    });
  } finally {
    if (!stopped) {
      await served.stop();
    }
  }
}

// The folder as a static host or a portal takes it: small, relative URLs
// only, and a security policy that lets in nothing but its own files and
// what WebAssembly needs.
async function folder() {
  const sizes = Object.fromEntries(readdirSync(site).map((name) => [name, readFileSync(join(site, name)).length]));
  const code = Object.entries(sizes)
    .filter(([name]) => /\.(html|css|js)$/.test(name))
    .reduce((sum, [, size]) => sum + size, 0);
  const all = Object.values(sizes).reduce((sum, size) => sum + size, 0);
  check(code <= 100 * 1024, `the page's code is ${code} bytes, over 100 KB`);
  check(all <= 150 * 1024, `the folder is ${all} bytes, over 150 KB`);
  const html = readFileSync(join(site, "index.html"), "utf8");
  const policy = html.match(/http-equiv="Content-Security-Policy" content="([^"]*)"/);
  check(policy, "no Content-Security-Policy");
  check(
    policy[1] ===
      "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; " +
        "manifest-src 'self'; connect-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'; " +
        "require-trusted-types-for 'script'; trusted-types gjeje",
    `the policy allows more: ${policy[1]}`,
  );
  check(!/<script(?![^>]*\ssrc=)[^>]*>/.test(html) && !/\son[a-z]+=/.test(html), "an inline script in index.html");
  const urls = [...html.matchAll(/\s(?:src|href)="([^"]*)"/g)].map((found) => found[1]);
  const manifest = JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8"));
  urls.push(manifest.start_url, manifest.scope, ...manifest.icons.map((icon) => icon.src),
    ...(manifest.screenshots ?? []).map((shot) => shot.src));
  const absolute = urls.filter((url) => /^([a-z]+:|\/)/i.test(url));
  check(absolute.length === 0, `URLs that are not relative: ${absolute.join(", ")}`);
  check(urls.every((url) => url === "./" || sizes[url] !== undefined), `links to missing files: ${urls}`);
  console.log(`the page's code: ${code} bytes; the folder: ${all} bytes`);
}

await report([
  ["the folder: its size, relative URLs, the security policy", folder],
  ["from file://: both endings, every kind of reply, a new game, the live region, axe-core", desktopGames],
  ["lines typed ahead wait their turn", linesTypedAhead],
  ["keys typed at once after the first prompt and after a new game", keysTypedAtOnce],
  ["with scripts off, no WebAssembly, or no gjeje.js: a word on why", cannotStart],
  ["a phone: a tap, the page's keys, Enter; letters from the system's keyboard", phone],
  ["320 px, and 200% and 400% zoom", narrowScreens],
  ["from http://127.0.0.1 under a sub-path: installable, kept, then offline", servedThenOffline],
]);
