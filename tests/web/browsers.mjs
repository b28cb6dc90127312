// The three browser engines the page is tested in, each behind the same few
// calls: open a URL, type as a player types (real key events), read the
// screen. Blink (Chromium) and Gecko (Firefox ESR) through puppeteer-core,
// WebKit (WebKitGTK's MiniBrowser) through its WebDriver on a virtual
// display of its own. Every browser the tests start is stopped by them.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { Builder, Key } from "selenium-webdriver";

export const TIMEOUT = 20000;

// Chromium on this kind of machine: no sandbox as root, and none of its
// background connections, which a closed network refuses; and no offer to
// translate the Albanian page, whose bubble a newer Chromium puts in the
// focus, and a screen reader's, before the page.
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-features=Translate",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Where the program NAME of tools/apt-packages is on this machine, by the
// project's own lookup; a failure names its package.
const NEED_SH = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "tools", "need.sh");
export function installed(name) {
  const found = spawnSync("sh", [NEED_SH, "the page's tests", name], { encoding: "utf8" });
  if (found.status !== 0) {
    throw new Failure(found.stderr.trim() || `tools/need.sh could not look for ${name}`);
  }
  return found.stdout.trim();
}

export function launchChromium(options = {}) {
  return puppeteer.launch({
    executablePath: installed("chromium"),
    headless: true,
    args: CHROMIUM_ARGS,
    ...options,
  });
}

export class Failure extends Error {}

export function check(condition, message) {
  if (!condition) {
    throw new Failure(message);
  }
}

export async function waitFor(what, description, timeout = TIMEOUT) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await what();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Failure(`timed out after ${timeout / 1000} s waiting for ${description}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits until READ() gives the whole screen EXPECTED; a failure shows both.
export async function waitForWhole(read, expected, description) {
  try {
    await waitFor(async () => (await read()) === expected, description);
  } catch (error) {
    error.message += `\nscreen: ${JSON.stringify(await read())}\nexpected: ${JSON.stringify(expected)}`;
    throw error;
  }
}

// The game's screen in a puppeteer page, and the wait for it to be EXPECTED.
export function screen(page) {
  return page.$eval("#screen", (element) => element.textContent);
}

export function waitForScreen(page, expected, description) {
  return waitForWhole(() => screen(page), expected, description);
}

const SCREEN = "return document.getElementById('screen').textContent";

// A page in puppeteer: Chromium's or Firefox's.
class PuppeteerPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
  }

  async open(url) {
    await this.page.goto(url);
  }

  async type(text) {
    for (const char of text) {
      if (char === "\n") {
        await this.page.keyboard.press("Enter");
      } else if (char === "\b") {
        await this.page.keyboard.press("Backspace");
      } else {
        await this.page.keyboard.type(char);
      }
    }
  }

  screen() {
    return this.page.evaluate(new Function(SCREEN));
  }

  async close() {
    await this.browser.close();
  }
}

async function puppeteerPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  return new PuppeteerPage(browser, page);
}

export async function chromium() {
  return puppeteerPage(await launchChromium());
}

export async function firefox() {
  return puppeteerPage(
    await puppeteer.launch({ browser: "firefox", executablePath: installed("firefox-esr"), headless: true }),
  );
}

// A virtual X display of its own: Xvfb picks a free number and says it.
export async function virtualDisplay() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let said = "";
    server.stdio[3].on("data", (data) => {
      said += data;
      if (said.includes("\n")) {
        resolve(said.trim());
      }
    });
    server.on("exit", () => reject(new Failure("Xvfb ended before it gave a display")));
  });
  const ended = new Promise((resolve) => server.once("exit", resolve));
  // Returns once the server has ended: until then it holds its number, and
  // a client of the next display given the same one could reach it.
  const stop = async () => {
    server.kill();
    await ended;
  };
  return { name: `:${number}`, stop };
}

// WebKit: WebKitWebDriver drives MiniBrowser on its own display.
class WebKitPage {
  static async start() {
    const display = await virtualDisplay();
    const home = mkdtempSync(join(tmpdir(), "gjeje-webkit-"));
    const port = 4400 + Math.floor(Math.random() * 1000);
    // In a process group of its own, with the browser and the browser's
    // own processes that it starts.
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      stdio: "ignore",
      detached: true,
      env: { ...process.env, DISPLAY: display.name, HOME: home, XDG_RUNTIME_DIR: home },
    });
    const page = new WebKitPage(display, driver, home);
    try {
      page.session = await waitFor(
        () =>
          new Builder()
            .usingServer(`http://127.0.0.1:${port}`)
            .withCapabilities({
              browserName: "MiniBrowser",
              "webkitgtk:browserOptions": { binary: installed("libexec:webkit2gtk-4.1/MiniBrowser"), args: ["--automation"] },
            })
            .build()
            .catch(() => null),
        "WebKitWebDriver to answer",
      );
    } catch (error) {
      await page.close();
      throw error;
    }
    return page;
  }

  constructor(display, driver, home) {
    this.display = display;
    this.driver = driver;
    this.home = home;
  }

  async open(url) {
    await this.session.get(url);
  }

  async type(text) {
    const keys = [...text].map((char) => (char === "\n" ? Key.ENTER : char === "\b" ? Key.BACK_SPACE : char));
    // One key at a time, as a player types, to whatever has the focus.
    for (const key of keys) {
      await this.session.actions().sendKeys(key).perform();
    }
  }

  screen() {
    return this.session.executeScript(SCREEN);
  }

  // The profile goes only once every process of the browser has ended, as
  // they write to it (its shader cache, say) until they do.
  async close() {
    if (this.session) {
      await this.session.quit().catch(() => {});
    }
    await endGroup(this.driver.pid);
    await this.display.stop();
    rmSync(this.home, { recursive: true, force: true });
  }
}

// Ends the process group of PID: asked to end, then killed if it has not
// within the wait; returns once none of its processes is left.
async function endGroup(pid) {
  const alive = () => {
    try {
      process.kill(-pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  for (const signal of ["SIGTERM", "SIGKILL"]) {
    try {
      process.kill(-pid, signal);
    } catch {
      return;
    }
    if (await waitFor(() => !alive(), "the browser's processes to end").catch(() => false)) {
      return;
    }
  }
  throw new Failure(`the browser's processes (group ${pid}) outlived SIGKILL`);
}

export function webkit() {
  return WebKitPage.start();
}

export const ENGINES = { chromium, firefox, webkit };

// Runs the test's scenarios and reports them: one line each, then the
// closing count; status 1 on any failure.
export async function report(scenarios) {
  let failed = 0;
  for (const [name, scenario] of scenarios) {
    try {
      await scenario();
      console.log(`ok: ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL: ${name}: ${error instanceof Failure ? error.message : error.stack}`);
    }
  }
  console.log(`${scenarios.length - failed} passed, ${failed} failed`);
  process.exit(failed === 0 && scenarios.length > 0 ? 0 : 1);
}
