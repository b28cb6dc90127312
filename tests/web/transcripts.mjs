// Every whole transcript of the console program's tests, played through the
// game built for the web, under node: the same bytes. Each game's secret is
// drawn by the game itself, from a clock fixed to the second that draws it.
// Each turn that the game tells the page of (for its board) is the turn
// that the transcript shows: a hint for a hint, the ending for the ending,
// and the chances it announced.
//   node transcripts.mjs GJEJE_JS GJEJE_WASM DUMP_JS
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { createRequire } from "node:module";
import { secondsForSecret } from "./clock.mjs";
import { BIGGER, LOSS, PROMPT, SMALLER, WIN, chances } from "./texts.mjs";

// Each start of the game listens for the process's errors, as emscripten does.
process.setMaxListeners(0);

const [gjejeJs, gjejeWasm, dumpJs] = process.argv.slice(2);
const createGjeje = createRequire(import.meta.url)(resolve(gjejeJs));
const wasmBinary = readFileSync(gjejeWasm);
const games = execFileSync(process.execPath, [dumpJs], { encoding: "latin1" })
  .trim()
  .split("\n")
  .map((line) => JSON.parse(line));

// Plays INPUT through one start of the game, as a pipe gives it: all of it
// at once, then the end of input. Resolves with what the game wrote, and
// each turn as it told it: the transcript's turn as written up to then.
function played(input, seconds) {
  const realNow = Date.now;
  Date.now = () => seconds * 1000;
  return new Promise((resolve) => {
    let at = 0;
    const written = [];
    const turns = [];
    createGjeje({
      wasmBinary,
      gjeje: {
        read(view) {
          const count = Math.min(view.length, input.length - at);
          view.set(input.subarray(at, at + count));
          at += count;
          return count;
        },
        write(bytes) {
          written.push(Buffer.from(bytes));
        },
        turn(guess, answer, left) {
          const turn = Buffer.concat(written).toString("latin1").split(PROMPT).at(-1);
          turns.push({ turn, answer, left });
        },
        end() {
          Date.now = realNow;
          resolve({ transcript: Buffer.concat(written), turns });
        },
      },
    });
  });
}

// What each answer of the page's turn() is written as, in its turn: after
// the reply, a hint and its chances line, or an ending.
const ANSWERS = [(left) => BIGGER + chances(left), (left) => SMALLER + chances(left), () => WIN, () => LOSS];

// Why TURNS are not the turns of TRANSCRIPT, or nothing.
function wrongTurns(transcript, turns) {
  const prompts = transcript.toString("latin1").split(PROMPT).length - 1;
  if (turns.length !== prompts) {
    return `told ${turns.length} turns of ${prompts}`;
  }
  const wrong = turns.findIndex(({ turn, answer, left }) => turn !== ANSWERS[answer]?.(left));
  return wrong < 0 ? "" : `turn ${wrong + 1} was told as ${JSON.stringify(turns[wrong])}`;
}

let failed = 0;
for (const game of games) {
  const { transcript, turns } = await played(Buffer.from(game.input, "latin1"), secondsForSecret(game.secret));
  const wrong = wrongTurns(transcript, turns);
  if (!transcript.equals(Buffer.from(game.transcript, "latin1"))) {
    failed += 1;
    console.log(`FAIL: ${game.name}: wrote ${JSON.stringify(transcript.toString("latin1"))}`);
  } else if (wrong) {
    failed += 1;
    console.log(`FAIL: ${game.name}: ${wrong}`);
  } else {
    console.log(`ok: ${game.name}`);
  }
}
console.log(`${games.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 && games.length > 0 ? 0 : 1);
