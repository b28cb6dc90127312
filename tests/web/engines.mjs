// The page opened from file:// in each engine, Blink, Gecko and WebKit (the
// engine of every browser on an iPhone or an iPad), typed at as a player
// types; each screen compared whole. Served from http://127.0.0.1 too,
// where its worker starts under the page's security policy, Trusted Types
// and all, in each engine that knows them.
//   node engines.mjs SITE_FOLDER [ENGINE...]
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, check, report, waitFor, waitForWhole } from "../../fixtures/browsers.mjs";
import { staticHost } from "./host.mjs";
import { BIGGER, LOSS, PROMPT, SMALLER, WIN, chances } from "./texts.mjs";

const [site, ...chosen] = process.argv.slice(2);
const page = pathToFileURL(resolve(site, "index.html")).href;

async function played(engine, game, url = page) {
  const browser = await ENGINES[engine]();
  try {
    await browser.open(url);
    await waitForScreen(browser, PROMPT, "the first prompt");
    await game(browser);
  } finally {
    await browser.close();
  }
}

function waitForScreen(browser, expected, description) {
  return waitForWhole(() => browser.screen(), expected, description);
}

// 0 is below every secret, so this game's screen is known in advance.
async function lossWithEveryKindOfReply(browser) {
  // Three numbers on one line answer three turns.
  await browser.type("0 0 0\n");
  let expected = `${PROMPT}0 0 0\n${BIGGER}${chances(9)}${PROMPT}${BIGGER}${chances(8)}${PROMPT}${BIGGER}${chances(7)}${PROMPT}`;
  await waitForScreen(browser, expected, "the answers to three numbers on a line");
  // An empty line is skipped; a Backspace edits the line before it is sent.
  await browser.type("\n5\b0\n");
  expected += `\n0\n${BIGGER}${chances(6)}${PROMPT}`;
  await waitForScreen(browser, expected, "the answer after an empty line and an edit");
  // Letters stay unread: the last number is judged again to the end.
  await browser.type("x\n");
  expected += "x\n";
  for (let left = 5; left >= 1; left -= 1) {
    expected += `${BIGGER}${chances(left)}${PROMPT}`;
  }
  expected += LOSS;
  await waitForScreen(browser, expected, "the loss line");
  // After the ending, typing changes nothing on the screen.
  await browser.type("42\n");
  await new Promise((done) => setTimeout(done, 300));
  check((await browser.screen()) === expected, "typing after the ending changed the screen");
}

// A binary search that reads each hint from the screen.
async function winFromTheScreen(browser) {
  let expected = PROMPT;
  let low = 1;
  let high = 100;
  for (let reply = 1; reply <= 7; reply += 1) {
    const guess = Math.floor((low + high) / 2);
    await browser.type(`${guess}\n`);
    expected += `${guess}\n`;
    const screen = await waitFor(async () => {
      const now = await browser.screen();
      return now.startsWith(expected) && (now.endsWith(WIN) || now.endsWith(PROMPT)) && now !== expected
        ? now
        : null;
    }, `the answer to ${guess}`);
    const answer = screen.slice(expected.length);
    if (answer === WIN) {
      return;
    }
    const hint = answer === `${SMALLER}${chances(10 - reply)}${PROMPT}` ? SMALLER : BIGGER;
    check(answer === `${hint}${chances(10 - reply)}${PROMPT}`, `the answer to ${guess}: ${JSON.stringify(answer)}`);
    expected += answer;
    if (hint === SMALLER) {
      high = guess - 1;
    } else {
      low = guess + 1;
    }
  }
  throw new Error("the binary search did not win within 7 replies");
}

// Served: the worker, registered through the page's one Trusted Types
// policy, is active; then a game is played.
async function served(engine) {
  const host = await staticHost(site, { prefix: "/gjeje/" });
  try {
    await played(
      engine,
      async (browser) => {
        const active = await waitFor(
          () => browser.run("return navigator.serviceWorker.ready.then((ready) => ready.active.state)"),
          "the worker to be active",
        );
        check(active === "activated" || active === "activating", `the worker is ${active}`);
        await winFromTheScreen(browser);
      },
      host.url,
    );
  } finally {
    await host.stop();
  }
}

const engines = chosen.length > 0 ? chosen : Object.keys(ENGINES);
await report(
  engines.flatMap((engine) => [
    [`${engine}: a loss, with numbers on a line, an empty line, an edit and letters`,
      () => played(engine, lossWithEveryKindOfReply)],
    [`${engine}: a win, read from the screen`, () => played(engine, winFromTheScreen)],
    [`${engine}: served, its worker started under the page's policy, and a win`, () => served(engine)],
  ]),
);
