// The page's life across releases, as a player who keeps it sees it: the
// page served from http://127.0.0.1 under a sub-path, visited, then a new
// release put up in its place. Each new release is the project's own build
// (site.py) of a copy of web/ with one change: its heading, its worker
// alone, or its style sheet alone.
//   node releases.mjs SITE_FOLDER SOURCE_DIR GJEJE_JS RSVG_CONVERT
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { spawnSync } from "node:child_process";
import { check, launchChromium, report, screen, waitFor, waitForScreen } from "../../fixtures/browsers.mjs";
import { secondsForSecret } from "./clock.mjs";
import { staticHost } from "./host.mjs";
import { PROMPT, WIN, BIGGER, chances } from "./texts.mjs";

const [first, source, gjejeJs, rsvg] = process.argv.slice(2).map((path) => resolve(path));
const PREFIX = "/games/gjeje/";
// Another copy of the page on the same origin, as a forge's pages serve
// every project of one owner from one origin.
const OTHER = "/games/kopje/";
const NEW_HEADING = "gjeje, botimi i ri";

const scratch = mkdtempSync(join(tmpdir(), "gjeje-releases-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

// A next release: web/ copied, FILE of it changed by CHANGE, laid out by
// site.py into a folder NAME.
function buildNext(name, file, change) {
  const tree = join(scratch, `source-${name}`);
  cpSync(join(source, "web"), join(tree, "web"), { recursive: true });
  cpSync(join(source, "desktop", "gjeje.svg"), join(tree, "desktop", "gjeje.svg"));
  const path = join(tree, "web", file);
  const before = readFileSync(path, "utf8");
  const after = change(before);
  check(after !== before, `the ${name} release changes nothing in ${file}`);
  writeFileSync(path, after);
  const folder = join(scratch, name);
  const built = spawnSync("python3", [join(tree, "web", "site.py"), tree, gjejeJs, rsvg, folder], { stdio: "inherit" });
  check(built.status === 0, `site.py could not lay out the ${name} release`);
  return folder;
}
const next = buildNext("next", "index.html", (html) => html.replace("<h1>gjeje</h1>", `<h1>${NEW_HEADING}</h1>`));
// Releases whose page is the first one's: one comment more in the worker,
// or in the style sheet.
const workerOnly = buildNext("worker-only", "sw.js.in", (worker) => `${worker}// A later release.\n`);
const styleOnly = buildNext("style-only", "style.css", (style) => `${style}/* A later release. */\n`);

// The cache of FOLDER's release, as the page at URL keeps it: named for the
// page's address and the release.
function cacheName(url, folder) {
  const release = readFileSync(join(folder, "sw.js"), "utf8").match(/const CACHE = OWN \+ "([0-9a-f]{16})"/);
  check(release, `no release's name in ${folder}/sw.js`);
  return `gjeje ${url} ${release[1]}`;
}

// A visit: a new tab on the page, the clock fixed to draw 42, the first
// prompt waited for.
async function visit(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((ms) => {
    Date.now = () => ms;
  }, secondsForSecret(42) * 1000);
  await page.goto(url);
  await waitForScreen(page, PROMPT, "the first prompt");
  return page;
}

function heading(page) {
  return page.$eval("h1", (element) => element.textContent);
}

function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

// Waits until the worker keeps one cache, NAME, and the worker is settled;
// the origin holds OTHERS beside it, other sites' caches, and no more.
async function waitForCache(page, name, description, others = []) {
  const wanted = JSON.stringify([name, ...others].sort());
  await waitFor(async () => {
    const names = await cacheNames(page);
    const settled = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration && registration.active && !registration.installing && !registration.waiting;
    });
    return settled && JSON.stringify(names.sort()) === wanted;
  }, description).catch(async (error) => {
    error.message += `: the caches are ${JSON.stringify(await cacheNames(page))}`;
    throw error;
  });
}

// The worker's cache holds FOLDER's files, all of them and nothing else,
// each byte for byte.
async function checkKept(page, served, folder) {
  const kept = await page.evaluate(async (name) => {
    const cache = await caches.open(name);
    const entries = [];
    for (const request of await cache.keys()) {
      const body = new Uint8Array(await (await cache.match(request)).arrayBuffer());
      entries.push([request.url, Array.from(body)]);
    }
    return entries;
  }, cacheName(served.url, folder));
  const files = readdirSync(folder).filter((name) => name !== "sw.js");
  const expected = new Map([["", "index.html"], ...files.map((name) => [name, name])]);
  const urls = kept.map(([url]) => url).sort();
  const wanted = [...expected.keys()].map((name) => served.url + name).sort();
  check(JSON.stringify(urls) === JSON.stringify(wanted), `the cache holds ${urls.join(", ")}`);
  for (const [url, body] of kept) {
    const file = readFileSync(join(folder, expected.get(url.slice(served.url.length))));
    check(Buffer.from(body).equals(file), `the cache's ${url} is not the release's own`);
  }
}

// The host gone and the browser's cache off: the worker alone plays it, at
// URL or at the host's own address.
async function checkOffline(browser, served, title, url = served.url) {
  await served.stop();
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument((ms) => {
    Date.now = () => ms;
  }, secondsForSecret(42) * 1000);
  await page.goto(url);
  await waitForScreen(page, PROMPT, "the first prompt, offline");
  check((await heading(page)) === title, `offline the page is ${JSON.stringify(await heading(page))}`);
  await page.keyboard.type("42");
  await page.keyboard.press("Enter");
  await waitForScreen(page, `${PROMPT}42\n${WIN}`, "the win, offline");
}

// The first release served with the caching headers of one kind of host,
// and the first release again as another site of the origin.
async function withHost(caching, scenario) {
  const served = await staticHost(first, { prefix: PREFIX, caching, others: { [OTHER]: first } });
  const browser = await launchChromium();
  try {
    await scenario(browser, served);
  } finally {
    await browser.close();
    await served.stop();
  }
}

// Two visits of the first release: its worker keeps it, beside OTHERS.
async function twoVisits(browser, served, others = []) {
  for (let visits = 0; visits < 2; visits += 1) {
    const page = await visit(browser, served.url);
    await waitForCache(page, cacheName(served.url, first), "the first release to be kept", others);
    await page.close();
  }
}

function updates(caching) {
  return () =>
    withHost(caching, async (browser, served) => {
      await twoVisits(browser, served);
      served.put(next);
      // The visit that finds the new release, and the one that shows it.
      const finding = await visit(browser, served.url);
      await waitForCache(finding, cacheName(served.url, next), "the new release to be kept");
      await finding.close();
      const page = await visit(browser, served.url);
      check((await heading(page)) === NEW_HEADING, `the second visit still shows ${JSON.stringify(await heading(page))}`);
      await checkKept(page, served, next);
      await page.close();
      await checkOffline(browser, served, NEW_HEADING);
    });
}

// A new release, RELEASE, that does not arrive whole (MISSING answers
// STATUS) or arrives mixed (MISSING served from the first release, where
// STATUS is "mixed") leaves the old one whole, through two visits and
// offline.
function incompleteRelease(release, missing, status) {
  return () =>
    withHost("max-age", async (browser, served) => {
      await twoVisits(browser, served);
      served.put(release);
      if (status === "mixed") {
        served.mix(missing, first);
      } else {
        served.fail(missing, status);
      }
      served.asked.splice(0);
      for (let visits = 0; visits < 2; visits += 1) {
        const page = await visit(browser, served.url);
        await waitFor(() => served.asked.includes(missing), "the new release's worker to ask for its files");
        await waitForCache(page, cacheName(served.url, first), "the first release alone to stay kept");
        check((await heading(page)) === "gjeje", "the page is not the first release");
        await checkKept(page, served, first);
        await page.close();
      }
      await checkOffline(browser, served, "gjeje");
    });
}

// A page open while the new release arrives plays its game to the end, and
// its new game too; the next load is the new release.
async function openAcrossTheUpdate() {
  await withHost("max-age", async (browser, served) => {
    await twoVisits(browser, served);
    const open = await visit(browser, served.url);
    await open.keyboard.type("30");
    await open.keyboard.press("Enter");
    const before = `${PROMPT}30\n${BIGGER}${chances(9)}${PROMPT}`;
    await waitForScreen(open, before, "the answer to 30");
    served.put(next);
    const other = await visit(browser, served.url);
    await waitForCache(other, cacheName(served.url, next), "the new release to be kept");
    await other.close();
    await open.keyboard.type("42");
    await open.keyboard.press("Enter");
    await waitForScreen(open, `${before}42\n${WIN}`, "the old page's game to its end");
    await open.click("#new-game");
    await waitForScreen(open, PROMPT, "the old page's new game");
    await open.keyboard.type("42");
    await open.keyboard.press("Enter");
    await waitForScreen(open, `${PROMPT}42\n${WIN}`, "the old page's new game won");
    await open.reload();
    await waitForScreen(open, PROMPT, "the first prompt after a reload");
    check((await heading(open)) === NEW_HEADING, `the reload shows ${JSON.stringify(await heading(open))}`);
  });
}

// Other sites of the origin keep their caches through an update: another
// copy of the page, a site of another kind, and a cache of the first
// release's naming that holds another copy's page. Only this page's old
// caches go, the first release's naming of them too. Both copies then play
// offline.
async function otherSitesKept() {
  await withHost("max-age", async (browser, served) => {
    const otherUrl = served.origin + OTHER;
    const otherCache = cacheName(otherUrl, first);
    const copy = await visit(browser, otherUrl);
    await waitForCache(copy, otherCache, "the other copy to be kept");
    await copy.close();
    await twoVisits(browser, served, [otherCache]);
    const page = await visit(browser, served.url);
    const planted = { foreign: "tjeter-faqe-v1", firstOurs: "gjeje-0123456789abcdef", firstTheirs: "gjeje-fedcba9876543210" };
    await page.evaluate(
      async (names, ours, theirs) => {
        const put = async (name, url, body) => (await caches.open(name)).put(url, new Response(body));
        await put(names.foreign, theirs + "faqja.html", "another site's page");
        await put(names.firstOurs, ours, "the first naming, this copy's");
        await put(names.firstTheirs, theirs, "the first naming, the other copy's");
      },
      planted,
      served.url,
      otherUrl,
    );
    await page.close();
    served.put(next);
    const finding = await visit(browser, served.url);
    const others = [otherCache, planted.foreign, planted.firstTheirs];
    await waitForCache(finding, cacheName(served.url, next), "the new release to be kept beside the others", others);
    const foreign = await finding.evaluate(
      async (name, url) => (await (await caches.open(name)).match(url))?.text(),
      planted.foreign,
      otherUrl + "faqja.html",
    );
    check(foreign === "another site's page", `another site's cache holds ${JSON.stringify(foreign)}`);
    await finding.close();
    await checkOffline(browser, served, "gjeje", otherUrl);
    await checkOffline(browser, served, NEW_HEADING);
  });
}

await report([
  ["a new release reaches the player, with an hour's max-age", updates("max-age")],
  ["a new release reaches the player, with ETag and Last-Modified only", updates("validators")],
  ["a new release missing a file: the old one stays whole, offline too", incompleteRelease(next, "style.css", 404)],
  [
    "a release of the worker alone, its script failing: the old one stays whole",
    incompleteRelease(workerOnly, "gjeje.js", 503),
  ],
  [
    "a release of the style sheet alone, its script failing: the old one stays whole",
    incompleteRelease(styleOnly, "gjeje.js", 503),
  ],
  [
    "a release served with the style sheet of the one before: the old one stays whole",
    incompleteRelease(styleOnly, "style.css", "mixed"),
  ],
  ["a page open across the update plays on", openAcrossTheUpdate],
  ["other sites of the origin keep their caches, and both copies play offline", otherSitesKept],
]);
