// The helpers that the page's tests start (fixtures/browsers.mjs): one that
// ends, or never starts, stops the wait for what it should bring at once,
// with its own words, rather than when the wait times out.
//   node tests/tooling/helpers_test.mjs
import { check, helper, report, waitFor } from "../../fixtures/browsers.mjs";

// Waits as the tests do for what HELPER never brings; the failure's words.
async function waitedFor(running) {
  try {
    await waitFor(async () => {
      await running.check();
      return false;
    }, "what it never brings");
  } catch (error) {
    return error.message;
  }
  return "the wait ended without a failure";
}

await report([
  [
    "a helper that ends is named, with its status and what it said",
    async () => {
      const said = await waitedFor(
        helper("the stand-in", "sh", ["-c", "echo 'cannot change root filesystem propagation' >&2; exit 3"]),
      );
      check(said === "the stand-in ended (3): cannot change root filesystem propagation", `the wait said: ${said}`);
    },
  ],
  [
    "a helper killed by a signal, saying nothing, is named with the signal",
    async () => {
      const said = await waitedFor(helper("the stand-in", "sh", ["-c", "kill -KILL $$"]));
      check(said === "the stand-in ended (SIGKILL): it said nothing", `the wait said: ${said}`);
    },
  ],
  [
    "a helper that cannot start is named, with the command",
    async () => {
      const said = await waitedFor(helper("the stand-in", "/nonexistent/gjeje-helper", []));
      check(said.startsWith("the stand-in did not start (/nonexistent/gjeje-helper): "), `the wait said: ${said}`);
    },
  ],
]);
