// The web manifest's screenshots, narrow and wide, made from the page
// itself: the built page opened from file:// in Chromium as a phone and as
// a desktop window, a game played to its fourth answer, each screen kept
// as WebP in web/screenshots/. Beside them, LOOK holds the hash of what the
// page's look is made of, by which the page's tests tell screenshots older
// than the page (--check).
//   node web/screenshots.mjs SITE_FOLDER    the screenshots, made anew
//   node web/screenshots.mjs --check        whether they are the page's
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchChromium, waitForScreen } from "../fixtures/browsers.mjs";
import { secondsForSecret } from "../tests/web/clock.mjs";

const top = join(dirname(fileURLToPath(import.meta.url)), "..");
const folder = join(top, "web", "screenshots");
// What the page looks like is made of.
const LOOK_FILES = ["web/index.html", "web/style.css", "web/console.js"];
// Each screenshot: its name, the window, and the manifest's form factor.
const SHOTS = [
  { name: "narrow", width: 360, height: 740, mobile: true },
  { name: "wide", width: 1024, height: 640, mobile: false },
];
// A halving search for 42, stopped at its fourth answer: hints of both
// kinds, and the chances falling.
const REPLIES = ["50", "25", "37", "43"];

function look() {
  const hash = createHash("sha256");
  for (const name of LOOK_FILES) {
    hash.update(`${name}\0`).update(readFileSync(join(top, name))).update("\0");
  }
  return `${hash.digest("hex")}\n`;
}

async function make(site) {
  const browser = await launchChromium();
  try {
    for (const shot of SHOTS) {
      const page = await browser.newPage();
      await page.setViewport({
        width: shot.width, height: shot.height, isMobile: shot.mobile, hasTouch: shot.mobile, deviceScaleFactor: 1,
      });
      await page.evaluateOnNewDocument((ms) => {
        Date.now = () => ms;
      }, secondsForSecret(42) * 1000);
      await page.goto(pathToFileURL(join(site, "index.html")).href);
      await waitForScreen(page, "Gjeje numrin (prej 1 deri 100) : ", "the first prompt");
      for (const reply of REPLIES) {
        await page.keyboard.type(reply);
        await page.keyboard.press("Enter");
      }
      await page.waitForFunction(
        (count) => document.getElementById("screen").textContent.split("Gjeje numrin").length === count + 2,
        { timeout: 20000 },
        REPLIES.length,
      );
      await page.screenshot({ path: join(folder, `${shot.name}.webp`), type: "webp", quality: 25 });
      await page.close();
    }
  } finally {
    await browser.close();
  }
  writeFileSync(join(folder, "LOOK"), look());
  console.log(`the manifest's screenshots, made anew in ${folder}`);
}

// A WebP's width and height, from its first chunk: lossy (VP8), lossless
// (VP8L) or extended (VP8X).
function webpSize(file) {
  const data = readFileSync(file);
  const kind = data.toString("latin1", 12, 16);
  if (data.toString("latin1", 0, 4) !== "RIFF" || data.toString("latin1", 8, 12) !== "WEBP") {
    return null;
  }
  if (kind === "VP8 ") {
    return [data.readUInt16LE(26) & 0x3fff, data.readUInt16LE(28) & 0x3fff];
  }
  if (kind === "VP8L") {
    const bits = data.readUInt32LE(21);
    return [(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1];
  }
  if (kind === "VP8X") {
    return [data.readUIntLE(24, 3) + 1, data.readUIntLE(27, 3) + 1];
  }
  return null;
}

if (process.argv[2] === "--check") {
  const faults = [];
  if (readFileSync(join(folder, "LOOK"), "utf8") !== look()) {
    faults.push(`the manifest's screenshots are older than the page's look (${LOOK_FILES.join(", ")}): `
      + "make screenshots makes them anew");
  }
  // Each the size the manifest gives it, under its form factor.
  const manifest = JSON.parse(readFileSync(join(top, "web", "manifest.webmanifest"), "utf8"));
  for (const shot of SHOTS) {
    const entry = (manifest.screenshots ?? []).find((each) => each.src === `screenshot-${shot.name}.webp`);
    const size = webpSize(join(folder, `${shot.name}.webp`));
    if (!entry || entry.form_factor !== shot.name || entry.sizes !== `${shot.width}x${shot.height}`
      || entry.type !== "image/webp" || size?.join("x") !== entry.sizes) {
      faults.push(`the ${shot.name} screenshot is ${size?.join("x") ?? "no WebP"}, and the manifest gives it as `
        + JSON.stringify(entry ?? null));
    }
  }
  for (const fault of faults) {
    console.log(`FAIL: ${fault}`);
  }
  if (faults.length > 0) {
    process.exit(1);
  }
  console.log("the manifest's screenshots are of the page's look as it is, each the size the manifest gives it");
} else if (process.argv.length === 3) {
  await make(resolve(process.argv[2]));
} else {
  console.log("usage: node web/screenshots.mjs SITE_FOLDER | --check");
  process.exit(2);
}
