// Every whole transcript of the console program's tests, played through the
// game built for the web, under node: the same bytes. Each game's secret is
// drawn by the game itself, from a clock fixed to the second that draws it.
//   node transcripts.mjs GJEJE_JS GJEJE_WASM DUMP_JS
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { createRequire } from "node:module";
import { secondsForSecret } from "./clock.mjs";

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
// at once, then the end of input. Resolves with what the game wrote.
function played(input, seconds) {
  const realNow = Date.now;
  Date.now = () => seconds * 1000;
  return new Promise((resolve) => {
    let at = 0;
    const written = [];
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
        end() {
          Date.now = realNow;
          resolve(Buffer.concat(written));
        },
      },
    });
  });
}

let failed = 0;
for (const game of games) {
  const transcript = await played(Buffer.from(game.input, "latin1"), secondsForSecret(game.secret));
  if (transcript.equals(Buffer.from(game.transcript, "latin1"))) {
    console.log(`ok: ${game.name}`);
  } else {
    failed += 1;
    console.log(`FAIL: ${game.name}: wrote ${JSON.stringify(transcript.toString("latin1"))}`);
  }
}
console.log(`${games.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 && games.length > 0 ? 0 : 1);
