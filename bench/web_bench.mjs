// The page's start, against a blank page: the time from navigation to the
// first prompt on screen, and from navigation to a blank page's first
// frame, both from file:// in the same folder and the same Chromium, in
// alternated rounds. Prints JSON: each median and the median of the ratios.
//   node bench/web_bench.mjs SITE_FOLDER [ROUNDS]
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "../fixtures/browsers.mjs";

const [site, rounds = "30"] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "gjeje-web-bench-"));
cpSync(resolve(site), folder, { recursive: true });
writeFileSync(join(folder, "blank.html"), '<!DOCTYPE html>\n<html lang="sq"><meta charset="utf-8"><title>-</title></html>\n');

// Marks the first frame after the moment in question, in the page's own
// clock, whose zero is the navigation's start.
function mark() {
  const painted = () => requestAnimationFrame(() => (globalThis.benchShown = performance.now()));
  if (location.pathname.endsWith("blank.html")) {
    addEventListener("load", painted);
    return;
  }
  const watch = new MutationObserver(() => {
    const screen = document.getElementById("screen");
    if (screen && screen.textContent.startsWith("Gjeje numrin")) {
      watch.disconnect();
      painted();
    }
  });
  watch.observe(document, { childList: true, subtree: true, characterData: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(mark);
  const shown = async (name) => {
    await page.goto(pathToFileURL(join(folder, name)).href);
    return page.waitForFunction(() => globalThis.benchShown, { polling: 50 }).then((value) => value.jsonValue());
  };
  // Warm the browser and the disk's cache for both.
  for (let warm = 0; warm < 3; warm += 1) {
    await shown("index.html");
    await shown("blank.html");
  }
  const game = [];
  const blank = [];
  const ratios = [];
  for (let round = 0; round < Number(rounds); round += 1) {
    let gameTime;
    let blankTime;
    if (round % 2 === 0) {
      gameTime = await shown("index.html");
      blankTime = await shown("blank.html");
    } else {
      blankTime = await shown("blank.html");
      gameTime = await shown("index.html");
    }
    game.push(gameTime);
    blank.push(blankTime);
    ratios.push(gameTime / blankTime);
  }
  console.log(JSON.stringify({ rounds: Number(rounds), game: median(game), blank: median(blank), ratio: median(ratios) }));
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
