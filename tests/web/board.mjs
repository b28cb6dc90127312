// The board beside the console, in each engine, as a phone and as a
// desktop window: after every reply, the range left and its bar, the
// guesses in order with their marks, the chances and the ending, as the
// game judged each turn; a new game clears it. At every size the board,
// the last turn and the prompt are in view together, and the board does
// not move as it fills. Screenshots of a phone's games land in SHOTS.
//   node board.mjs SITE_FOLDER SHOTS [ENGINE...]
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { ENGINES, check, report, waitFor } from "../../fixtures/browsers.mjs";
import { secondsForSecret } from "./clock.mjs";
import { PROMPT } from "./texts.mjs";

const [site, shots, ...chosen] = process.argv.slice(2).map((arg, at) => (at < 2 ? resolve(arg) : arg));
const url = pathToFileURL(join(site, "index.html")).href;

// The board after a reply: each guess with its mark (↑ the secret is
// bigger, ↓ smaller, ✓ found, ✗ the last chance, lost), the bounds of
// what is left, the chances left, and the ending, if any.
const board = (marks, bounds, chances, ending = "") => ({ marks, bounds, chances, ending });
// Ten turns of GUESS, none of them right.
const tenOf = (guess) => [...Array(9).fill(`${guess}↑`), `${guess}✗`].join(" ");

// Each case: the secret, and each line typed with the board after it.
const CASES = [
  {
    name: "a halving search, won",
    secret: 42,
    lines: [
      ["50", board("50↓", "1–49", 9)],
      ["25", board("50↓ 25↑", "26–49", 8)],
      ["37", board("50↓ 25↑ 37↑", "38–49", 7)],
      ["43", board("50↓ 25↑ 37↑ 43↓", "38–42", 6)],
      ["40", board("50↓ 25↑ 37↑ 43↓ 40↑", "41–42", 5)],
      ["41", board("50↓ 25↑ 37↑ 43↓ 40↑ 41↑", "42", 4)],
      ["42", board("50↓ 25↑ 37↑ 43↓ 40↑ 41↑ 42✓", "42", 3, "won")],
    ],
  },
  { name: "a win at 1", secret: 1, lines: [["1", board("1✓", "1", 9, "won")]] },
  {
    name: "a win at 100",
    secret: 100,
    lines: [
      ["99", board("99↑", "100", 9)],
      ["100", board("99↑ 100✓", "100", 8, "won")],
    ],
  },
  {
    name: "a loss",
    secret: 42,
    lines: [
      ["1", board("1↑", "2–100", 9)],
      ["2", board("1↑ 2↑", "3–100", 8)],
      ["3", board("1↑ 2↑ 3↑", "4–100", 7)],
      ["4", board("1↑ 2↑ 3↑ 4↑", "5–100", 6)],
      ["5", board("1↑ 2↑ 3↑ 4↑ 5↑", "6–100", 5)],
      ["99", board("1↑ 2↑ 3↑ 4↑ 5↑ 99↓", "6–98", 4)],
      ["98", board("1↑ 2↑ 3↑ 4↑ 5↑ 99↓ 98↓", "6–97", 3)],
      ["97", board("1↑ 2↑ 3↑ 4↑ 5↑ 99↓ 98↓ 97↓", "6–96", 2)],
      ["96", board("1↑ 2↑ 3↑ 4↑ 5↑ 99↓ 98↓ 97↓ 96↓", "6–95", 1)],
      // The last chance gets no hint: the range stays as the hints left it.
      ["6", board("1↑ 2↑ 3↑ 4↑ 5↑ 99↓ 98↓ 97↓ 96↓ 6✗", "6–95", 0, "lost")],
    ],
  },
  { name: "a sign and a leading zero", secret: 7, lines: [["+07", board("7✓", "7", 9, "won")]] },
  {
    name: "two numbers on one line",
    secret: 42,
    lines: [
      ["50 25", board("50↓ 25↑", "26–49", 8)],
      ["42", board("50↓ 25↑ 42✓", "42", 7, "won")],
    ],
  },
  // The letter stays unread, and every turn after the 2 judges 2 again.
  { name: "a number, then a letter", secret: 42, lines: [["2o", board(tenOf(2), "3–100", 0, "lost")]] },
  // No number yet: each turn is judged as 0, below every secret.
  { name: "a reply with no digit first", secret: 42, lines: [["abc", board(tenOf(0), "1–100", 0, "lost")]] },
  {
    name: "1000, then -5",
    secret: 42,
    lines: [
      ["1000", board("1000↓", "1–100", 9)],
      ["-5", board("1000↓ -5↑", "1–100", 8)],
      ["42", board("1000↓ -5↑ 42✓", "42", 7, "won")],
    ],
  },
];

// The board as the page shows it, in one look. The bar's bounds are read
// from where it is drawn on its line from 1 to 100.
const LOOK = `
  const $ = (id) => document.getElementById(id);
  const box = (element) => element.getBoundingClientRect();
  const [track, left] = [box(document.querySelector(".track")), box($("left"))];
  const reply = $("reply");
  const shown = (element) => {
    const { top, bottom } = box(element);
    return top >= 0 && bottom <= innerHeight;
  };
  const boardBox = box($("board"));
  const consoleBox = box($("console"));
  const lines = parseFloat(getComputedStyle($("console")).lineHeight);
  return {
    marks: [...$("guesses").children].map((slot) => slot.textContent).filter(Boolean).join(" "),
    bounds: $("bounds").textContent,
    chances: [...$("marks").textContent].filter((mark) => mark === "●").length,
    emptied: [...$("marks").textContent].filter((mark) => mark === "○").length,
    ending: ["won", "lost"].find((over) => $("board").classList.contains(over)) ?? "",
    frame: ["won", "lost"].find((over) => $("console").classList.contains(over)) ?? "",
    verdict: $("verdict").textContent,
    tag: $("ending").textContent,
    frameStyle: getComputedStyle($("console")).borderTopStyle,
    bar: [Math.round(((left.left - track.left) / track.width) * 100) + 1,
          Math.round(((left.right - track.left) / track.width) * 100)],
    heard: $("board-heard").hidden ? "" : $("board-heard").textContent,
    inView: shown($("board")) && reply !== null && shown(reply) && shown($("console")),
    scrolled: $("console").scrollTop + $("console").clientHeight >= $("console").scrollHeight - 1,
    turnFits: consoleBox.height >= 5 * lines,
    place: [boardBox.top, boardBox.height].map(Math.round),
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
  };`;

// Whether the board LOOK shows is the EXPECTED one, or why not.
function wrongBoard(look, expected) {
  const bounds = expected.bounds.split("–").map(Number);
  const [low, high] = bounds.length === 1 ? [bounds[0], bounds[0]] : bounds;
  const faults = [];
  for (const key of ["marks", "bounds", "chances", "ending"]) {
    if (look[key] !== expected[key]) {
      faults.push(`${key} ${JSON.stringify(look[key])}, not ${JSON.stringify(expected[key])}`);
    }
  }
  if (look.emptied !== 10 - expected.chances) {
    faults.push(`${look.emptied} chances emptied`);
  }
  if (look.bar[0] !== low || look.bar[1] !== high) {
    faults.push(`the bar drawn from ${look.bar[0]} to ${look.bar[1]}`);
  }
  // An ending, by shape and word, on the board and on the console's frame.
  const word = { won: "Fitore ✓", lost: "Humbje ✗", "": "Mbetet" }[expected.ending];
  const style = { won: "double", lost: "dashed", "": "solid" }[expected.ending];
  if (look.frame !== expected.ending || look.verdict !== word || look.frameStyle !== style) {
    faults.push(`the ending drawn as ${JSON.stringify([look.frame, look.verdict, look.frameStyle])}`);
  }
  if (look.tag !== (expected.ending ? word : "")) {
    faults.push(`the console's frame says ${JSON.stringify(look.tag)}`);
  }
  // By ear, what is left and the guesses, once there are any; before
  // that, nothing.
  const told = expected.marks.split(" ").map((mark) => mark.slice(0, -1));
  const range = low === high ? `Numri: ${low}.` : `Numri është nga ${low} deri në ${high}.`;
  const heard = expected.marks === "" ? look.heard === "" :
    look.heard.includes(range) && told.every((guess) => look.heard.includes(`${guess} `));
  if (!heard) {
    faults.push(`heard as ${JSON.stringify(look.heard)}`);
  }
  return faults.join("; ");
}

// What a player sees at every turn, whatever the window: the board, the
// prompt's line and the console, scrolled to its newest line, with room for
// a whole turn; nothing wider than the window; the board where it was.
function wrongLayout(look, first) {
  const faults = [];
  if (!look.inView) faults.push("the board, the console or the reply field is out of view");
  if (!look.scrolled) faults.push("the console is not scrolled to its newest line");
  if (!look.turnFits) faults.push("the console has no room for a whole turn");
  if (look.sideways) faults.push("the page scrolls sideways");
  if (JSON.stringify(look.place) !== JSON.stringify(first.place)) {
    faults.push(`the board moved: ${first.place} to ${look.place}`);
  }
  return faults.join("; ");
}

const SIZES = [
  { name: "phone", width: 360, height: 740, touch: true },
  { name: "phone on its side", width: 740, height: 360, touch: true },
  { name: "desktop", width: 1000, height: 700 },
];

async function playCases(engine, size) {
  const browser = await ENGINES[engine]();
  try {
    // Sized once the page has the focus: MiniBrowser, made narrower than
    // its toolbar first, would start the page without it. Chromium loads
    // the page again as it becomes a touch screen.
    const started = async () => {
      await waitFor(async () => (await browser.screen()) === PROMPT, "the first prompt");
      await waitFor(() => browser.run("return document.activeElement?.id === 'reply'"), "the reply field's focus");
    };
    await browser.open(url);
    await started();
    await browser.resize(size.width, size.height, size.touch && engine === "chromium");
    await started();
    const empty = board("", "1–100", 10);
    const clear = wrongBoard(await browser.run(LOOK), empty);
    check(!clear, `the board at the start: ${clear}`);
    // The first game's secret is the clock's; ten 0s lose against any.
    await browser.type(`${Array(10).fill("0").join(" ")}\n`);
    await waitFor(async () => (await browser.run(LOOK)).ending === "lost", "the first game's loss");
    for (const game of CASES) {
      // The next game's secret, from the clock that the game reads; then a
      // new game, by Tab and Enter as a player starts it.
      await browser.run(`Date.now = () => ${secondsForSecret(game.secret) * 1000}; return true;`);
      await browser.type("\t\n");
      const start = await waitFor(async () => {
        const look = await browser.run(LOOK);
        return (await browser.screen()) === PROMPT && look.ending === "" ? look : null;
      }, `${game.name}: a new game`);
      const cleared = wrongBoard(start, empty);
      check(!cleared, `${game.name}: the new game's board: ${cleared}`);
      for (const [at, [line, expected]] of game.lines.entries()) {
        await browser.type(`${line}\n`);
        // The board is drawn as the answer is written, and the console
        // scrolled to it in the next frame.
        let look = null;
        const wrong = () => [wrongBoard(look, expected), wrongLayout(look, start)].filter(Boolean).join("; ");
        await waitFor(async () => {
          look = await browser.run(LOOK);
          return wrong() === "";
        }, `${game.name}, after ${line}, ${size.name}`).catch((error) => {
          error.message += `: ${wrong()}`;
          throw error;
        });
        if (expected.ending === "lost") {
          const seen = `${look.marks} ${look.bounds} ${look.heard}`;
          check(!new RegExp(`\\b${game.secret}\\b`).test(seen) || look.marks.includes(`${game.secret}`),
            `${game.name}: the lost board tells the secret: ${seen}`);
        }
        if (size.name === "phone" && game.name === "a loss" && [0, 4, 9].includes(at)) {
          await browser.shot(join(shots, `board-${engine}-turn-${at + 1}.png`));
        }
        if (size.name === "phone" && game.name === "a halving search, won" && expected.ending) {
          await browser.shot(join(shots, `board-${engine}-won.png`));
          // Windows' high contrast and the dark scheme, for a person to look at.
          // Puppeteer's own emulation knows no forced-colors; Chromium does.
          if (engine === "chromium") {
            const client = await browser.page.createCDPSession();
            for (const [name, value] of [["forced-colors", "active"], ["prefers-color-scheme", "dark"]]) {
              await client.send("Emulation.setEmulatedMedia", { features: [{ name, value }] });
              await browser.shot(join(shots, `board-${engine}-won-${name}.png`));
            }
            await client.send("Emulation.setEmulatedMedia", { features: [] });
          }
        }
      }
    }
  } finally {
    await browser.close();
  }
}

const engines = chosen.length > 0 ? chosen : Object.keys(ENGINES);
await report(
  engines.flatMap((engine) =>
    SIZES.map((size) => [
      `${engine}, ${size.name} (${size.width}×${size.height}, or the engine's narrowest): ` +
        `the board after every reply of ${CASES.length} games`,
      () => playCases(engine, size),
    ]),
  ),
);
