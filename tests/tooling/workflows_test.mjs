// The forge's workflows (.github/workflows/), as a forge would run them and
// as they must stay: each valid against the workflow schema
// (@action-validator/core); every action pinned by its commit; write
// access in the release's publishing job alone; no secret or expression
// inside a command, where it would reach a command line or a log (they go
// through env: instead); every run: block clean under shellcheck; and
// every make goal and committed script that a block names there; and CI's
// jobs, which together run every step of make ci, each setting up the
// goals of its own steps.
//   node tests/tooling/workflows_test.mjs
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { validateWorkflow } from "@action-validator/core";
import { parse, stringify } from "yaml";

const top = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const folder = join(top, ".github", "workflows");
const failures = [];
const fail = (message) => {
  failures.push(message);
  console.log(`FAIL: ${message}`);
};

function found(name) {
  const lookup = spawnSync("sh", [join(top, "tools", "need.sh"), "the workflows' test", name], { encoding: "utf8" });
  if (lookup.status !== 0) {
    console.log(lookup.stderr.trim() || `tools/need.sh could not look for ${name}`);
    process.exit(1);
  }
  return lookup.stdout.trim();
}
const shellcheck = found("shellcheck");

// Every goal of the Makefile, from make's own database.
const database = spawnSync("make", ["-pq", "-C", top, "--no-print-directory", ".gjeje-no-such-goal"], {
  encoding: "utf8",
});
const goals = new Set(
  database.stdout
    .split("\n")
    .filter((line) => line.startsWith(".PHONY: "))
    .flatMap((line) => line.slice(8).split(/\s+/)),
);
if (goals.size === 0) {
  fail("make's database lists no goals");
}

const PINNED = /^[\w.-]+\/[\w./-]+@[0-9a-f]{40}$/;
// What each pinned commit runs on, from the tree's own table.
const runtimes = JSON.parse(readFileSync(join(top, ".github", "actions.json"), "utf8")).actions;
const RUNTIMES = new Set(["node24", "composite"]);
// The only jobs that may write, and what: the release's publishing job its
// contents, the provenance job its attestations, the page's job the pages.
const WRITERS = {
  "release.yml:publish": ["contents"],
  "release.yml:provenance": ["attestations", "id-token"],
  "release.yml:pages": ["id-token", "pages"],
};
// What is wrong with what PIN runs on: a runtime older than Node 24, or a
// composite action that does not list the actions it runs (its uses), each
// of which must itself be pinned, in the table and on Node 24, down to the
// last one.
function runtimeProblems(pin, through = []) {
  const entry = runtimes[pin];
  const via = through.length > 0 ? ` (run by ${through.join(", run by ")})` : "";
  if (!PINNED.test(pin)) {
    return [`${pin}${via} is not pinned by its commit`];
  }
  if (entry === undefined) {
    return [`${pin}${via} is not in .github/actions.json, which says what each pin runs on`];
  }
  if (!RUNTIMES.has(entry.runs)) {
    return [`${pin}${via} runs on ${entry.runs}, older than Node 24`];
  }
  if (entry.runs !== "composite") {
    return [];
  }
  if (!Array.isArray(entry.uses) || entry.uses.length === 0) {
    return [`${pin}${via} is a composite action whose table entry lists none of the actions it runs`];
  }
  return entry.uses.flatMap((inner) => (through.includes(inner) ? [] : runtimeProblems(inner, [pin, ...through])));
}
const writers = [];
const files = readdirSync(folder).filter((name) => /\.ya?ml$/.test(name));
if (!files.includes("ci.yml") || !files.includes("release.yml")) {
  fail(`the workflows are ${files.join(", ")}: no ci.yml and release.yml`);
}
for (const file of files) {
  const text = readFileSync(join(folder, file), "utf8");
  // The bundled schema predates the attestations permission, which GitHub
  // documents for actions/attest: it is checked below, by WRITERS.
  const schemaless = parse(text);
  for (const job of Object.values(schemaless.jobs ?? {})) {
    delete job.permissions?.attestations;
  }
  const { errors } = validateWorkflow(stringify(schemaless));
  for (const error of errors) {
    fail(`${file}: ${error.path}: ${error.detail ?? error.title}`);
  }
  const workflow = parse(text);
  // Every step under bash, as shellcheck reads them below: a container's
  // steps would run under sh otherwise.
  if (workflow.defaults?.run?.shell !== "bash") {
    fail(`${file}: the workflow's steps do not run under bash by default (defaults: run: shell: bash)`);
  }
  const granted = (permissions) =>
    permissions === "write-all" ||
    (typeof permissions === "object" && Object.values(permissions ?? {}).some((access) => access === "write"));
  if (workflow.permissions === undefined || granted(workflow.permissions)) {
    fail(`${file}: the workflow's own permissions are not set, or write`);
  }
  for (const [name, job] of Object.entries(workflow.jobs ?? {})) {
    if (granted(job.permissions)) {
      writers.push(`${file}:${name}`);
      const writes = Object.entries(job.permissions)
        .filter(([, access]) => access === "write")
        .map(([scope]) => scope)
        .sort();
      if (JSON.stringify(writes) !== JSON.stringify(WRITERS[`${file}:${name}`])) {
        fail(`${file}: the job ${name} may write ${writes.join(", ")}, which is not its to write`);
      }
    }
    for (const [index, step] of (job.steps ?? []).entries()) {
      const where = `${file}: ${name}, step ${index + 1} (${step.name ?? step.uses ?? "run"})`;
      if (step.uses !== undefined) {
        if (!PINNED.test(step.uses)) {
          fail(`${where}: ${step.uses} is not pinned by its commit`);
        } else if (!(step.uses in runtimes)) {
          fail(`${where}: ${step.uses} is not in .github/actions.json, which says what each pin runs on`);
        } else {
          for (const problem of runtimeProblems(step.uses)) {
            fail(`${where}: ${problem}`);
          }
        }
        if (step.uses.startsWith("actions/checkout@") && step.with?.["persist-credentials"] !== false) {
          fail(`${where}: the checkout keeps its token in the clone`);
        }
        if (JSON.stringify(step.with ?? {}).includes("secrets.")) {
          fail(`${where}: a secret given to an action other than through env:`);
        }
      }
      if (step.run === undefined) {
        continue;
      }
      if ((step.shell ?? job.defaults?.run?.shell ?? "bash") !== "bash") {
        fail(`${where}: runs under ${step.shell ?? job.defaults.run.shell}, not bash`);
      }
      if (step.run.includes("${{")) {
        fail(`${where}: an expression inside the command, not through env:`);
      }
      const checked = spawnSync(shellcheck, ["--shell=bash", "--format=gcc", "-"], { input: step.run, encoding: "utf8" });
      if (checked.status !== 0) {
        fail(`${where}: shellcheck: ${checked.stdout.trim() || checked.stderr.trim()}`);
      }
      // A command substitution's command is a command of its own.
      const inner = [...step.run.matchAll(/\$\(([^()]*)\)/g)].map((found) => found[1]);
      const commands = [step.run.replace(/\$\([^()]*\)/g, ""), ...inner].join("\n").replace(/\w+="[^"]*"/g, "")
        .split(/&&|\|\||;|\n/);
      for (const command of commands.map((part) => part.trim().split(/\s+/))) {
        if (command[0] === "make") {
          for (const goal of command.slice(1).filter((word) => !word.includes("=") && !word.startsWith("-"))) {
            if (!goals.has(goal)) {
              fail(`${where}: make ${goal}, which the Makefile has no goal for`);
            }
          }
        } else if (["sh", "bash", "python3", "node"].includes(command[0]) && !existsSync(join(top, command[1]))) {
          fail(`${where}: ${command.join(" ")}, whose script is not in the tree`);
        }
      }
    }
  }
}
// CI's jobs: each step of make ci but the full set-up in exactly one job
// on Debian 12, the release's own (a job on another image repeats steps of
// those, on that image), each job naming its steps alone and setting up
// the goals that make ci gives for them.
const listed = spawnSync("make", ["--no-print-directory", "-C", top, "ci", "LIST=yes"], { encoding: "utf8" });
const ciSteps = new Map(
  listed.stdout
    .trim()
    .split("\n")
    .map((line) => line.split("\t"))
    .map(([name, command]) => [name, command.split(/\s+/).slice(1).filter((word) => !word.includes("="))]),
);
if (listed.status !== 0 || !ciSteps.has("setup")) {
  fail(`make ci LIST=yes: ${listed.stderr.trim() || "no set-up step"}`);
}
const ciJob = parse(readFileSync(join(folder, "ci.yml"), "utf8")).jobs?.ci;
const runs = (ciJob?.steps ?? []).map((step) => step.run ?? "");
for (const wanted of ['make setup GOALS="$(make --no-print-directory ci LIST=goals STEPS="$STEPS")"',
  'make ci STEPS="$STEPS"']) {
  if (!runs.includes(wanted)) {
    fail(`ci.yml: no step runs ${wanted}`);
  }
}
const jobOf = new Map();
// The project's Debian releases, from their one home, and the image of the
// one that builds the release files.
const debianSh = readFileSync(join(top, "tools", "debian.sh"), "utf8");
const releases = debianSh.match(/^debian_releases="([^"]*)"$/m);
const IMAGES = new Set((releases?.[1] ?? "").split(/\s+/).map((pair) => `debian:${pair.split(":")[1]}`));
const BUILD_IMAGE = `debian:${debianSh.match(/^debian_version=(\d+)$/m)?.[1]}`;
if (!IMAGES.has(BUILD_IMAGE)) {
  fail(`tools/debian.sh's releases (${releases?.[1]}) hold not its build release's image, ${BUILD_IMAGE}`);
}
// Every job's container image by its digest, the tag beside it, and one
// digest for each tag across the workflows: a job of the release holds the
// secrets, and a tag can come to name another image.
const PINNED_IMAGE = /^(debian:\d+)@sha256:[0-9a-f]{64}$/;
const digestOf = new Map();
function pinned(image, where) {
  const match = PINNED_IMAGE.exec(String(image));
  if (!match) {
    fail(`${where}: the image ${image} is not pinned by its digest, as debian:N@sha256:DIGEST`);
    return String(image);
  }
  if (digestOf.has(match[1]) && digestOf.get(match[1]) !== image) {
    fail(`${where}: ${image}, where another job pins ${digestOf.get(match[1])}`);
  }
  digestOf.set(match[1], image);
  return match[1];
}
const defaultImage = /^\$\{\{ matrix\.image \|\| '([^']*)' \}\}$/.exec(ciJob?.container?.image ?? "")?.[1];
if (defaultImage === undefined || pinned(defaultImage, "ci.yml") !== BUILD_IMAGE) {
  fail(`ci.yml: the jobs' image is ${ciJob?.container?.image}, not their matrix entry's, or ${BUILD_IMAGE}'s`);
}
for (const file of readdirSync(folder)) {
  for (const [name, job] of Object.entries(parse(readFileSync(join(folder, file), "utf8")).jobs ?? {})) {
    const image = job.container?.image ?? job.container;
    if (image !== undefined && !(file === "ci.yml" && name === "ci")) {
      pinned(image, `${file}: ${name}`);
    }
  }
}
for (const entry of ciJob?.strategy?.matrix?.include ?? []) {
  const steps = String(entry.steps ?? "").split(/\s+/).filter(Boolean);
  const image = entry.image === undefined ? BUILD_IMAGE : pinned(entry.image, `ci.yml: ${entry.job}`);
  const wanted = new Set();
  if (!IMAGES.has(image)) {
    fail(`ci.yml: the job ${entry.job} runs on ${image}, which is none of the project's Debian releases`);
  }
  for (const step of steps) {
    if (!ciSteps.has(step) || step === "setup") {
      fail(`ci.yml: the job ${entry.job} runs ${step}, which is no step of make ci but its set-up`);
    } else if (image === BUILD_IMAGE) {
      if (jobOf.has(step)) {
        fail(`ci.yml: the step ${step} runs in both ${jobOf.get(step)} and ${entry.job}`);
      }
      jobOf.set(step, entry.job);
    }
    for (const goal of ciSteps.get(step) ?? []) {
      wanted.add(goal);
    }
  }
  // The job names its steps alone: make ci gives their goals to the set-up.
  const named = Object.keys(entry).filter((key) => !["job", "steps", "image"].includes(key));
  if (named.length > 0) {
    fail(`ci.yml: the job ${entry.job} names ${named.join(", ")} beside its steps, which make ci knows the goals of`);
  }
  const listedGoals = spawnSync("make", ["--no-print-directory", "-C", top, "ci", "LIST=goals", `STEPS=${steps.join(" ")}`],
    { encoding: "utf8" });
  if (listedGoals.stdout.trim().split(/\s+/).sort().join(" ") !== [...wanted].sort().join(" ")) {
    fail(`ci.yml: make ci LIST=goals gives the job ${entry.job} ${listedGoals.stdout.trim() || listedGoals.stderr.trim()}, `
      + `but its steps run make ${[...wanted].sort().join(" ")}`);
  }
}
for (const step of ciSteps.keys()) {
  if (step !== "setup" && !jobOf.has(step)) {
    fail(`ci.yml: no job runs the step ${step} of make ci`);
  }
}

for (const writer of Object.keys(WRITERS)) {
  if (!writers.includes(writer)) {
    fail(`${writer} does not hold the permissions it needs: ${WRITERS[writer].join(", ")}`);
  }
}
// CI once per change: a pull request's branch, Dependabot's too, is in the
// repository, so a push trigger of every branch would run it a second time
// beside the pull request's run. Pushes to main and of version tags alone,
// and every pull request; a newer run of a ref cancels the one before it.
const ciWorkflow = parse(readFileSync(join(folder, "ci.yml"), "utf8"));
const push = ciWorkflow.on?.push ?? {};
if (JSON.stringify(push.branches) !== '["main"]' || JSON.stringify(push.tags) !== '["v*"]'
  || Object.keys(push).length !== 2 || !("pull_request" in (ciWorkflow.on ?? {}))
  || Object.keys(ciWorkflow.on ?? {}).length !== 2) {
  fail(`ci.yml runs on ${JSON.stringify(ciWorkflow.on)}: not once per change, on pushes to main and v* tags `
    + "and on pull requests");
}
if (ciWorkflow.concurrency?.group !== "ci-${{ github.ref }}" || ciWorkflow.concurrency?.["cancel-in-progress"] !== true) {
  fail(`ci.yml's concurrency ${JSON.stringify(ciWorkflow.concurrency)} does not cancel a superseded run of its ref`);
}
// The provenance of every file that the release publishes: dist/ whole.
const provenance = parse(readFileSync(join(folder, "release.yml"), "utf8")).jobs?.provenance?.steps ?? [];
const attested = provenance.find((step) => step.uses?.startsWith("actions/attest@"))?.with?.["subject-path"];
if (attested !== "dist/**") {
  fail(`release.yml's provenance attests ${attested ?? "nothing"}, not every file of dist/ (dist/**)`);
}
// Dependabot keeps both kinds of pins current.
const dependabot = parse(readFileSync(join(top, ".github", "dependabot.yml"), "utf8"));
const ecosystems = (dependabot.updates ?? []).map((update) => update["package-ecosystem"]).sort();
if (JSON.stringify(ecosystems) !== JSON.stringify(["github-actions", "npm"])) {
  fail(`.github/dependabot.yml keeps ${ecosystems.join(", ") || "nothing"} current, not github-actions and npm`);
}
// Each a week after its release at the soonest.
for (const update of dependabot.updates ?? []) {
  if (!(update.cooldown?.["default-days"] >= 7)) {
    fail(`.github/dependabot.yml proposes ${update["package-ecosystem"]} releases with no cooldown of a week`);
  }
}

if (failures.length > 0) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log(`ok: ${files.join(", ")}: valid, pinned at Node 24, written to by the release's jobs alone, `
  + "clean under shellcheck, images by digest; dependabot keeps the pins current, a week after each release; "
  + `CI's ${jobOf.size} steps in its jobs`);
