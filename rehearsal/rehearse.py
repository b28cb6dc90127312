#!/usr/bin/env python3
"""One job of a forge workflow, played here as a hosted runner would play it:

    rehearse.py WORKFLOW JOB [--matrix JOB_NAME] [--ref REF] [--attempt N] [--state DIR]
                [--repo OWNER/REPO] [--secret NAME=FILE]... [--var NAME=VALUE]... [--env NAME=VALUE]...
                [--unbounded]

- a stock Debian root of the job's container image (debian:N, of a
  release of tools/debian.sh; mmdebstrap's minbase, with apt set as in
  those images), or of the release that builds the release files, with the
  runner's git, CMake and Python, for a job with no container, on a disk of its own of 14 GB, so that a job that outgrows
  the runner's disk fails here too;
- the repository the clone's identity names (release/identity.py), its
  owner and name as --repo gives them where it is given, as the forge's
  github.repository carries the account's own capitals;
- the workspace, /__w/REPO/REPO, and the runner's home and temporary
  folder owned by the runner's user (uid 1001), the job's steps run in the
  root as root, as a `container:` job's are;
- the steps read from the workflow file itself: each `run:` as written,
  under the shell the runner would give it (the step's, the job's or the
  workflow's default; sh in a container where none is named), with the
  workflow's, job's and step's `env:`, the expressions of the few contexts
  the workflows use filled in; the actions the workflows use played by
  small stand-ins (checkout a clone of REF; the artifacts, each attempt's
  kept beside the others' as the forge keeps them, hidden files left out;
  the page and the provenance under STATE); any other action, or
  expression, is refused;
- the forge's client, gh, played by a stand-in that keeps its releases
  under STATE, so that a second run sees what the first made;
- at most 4 cores and 16 GB of memory (a memory cgroup; with --unbounded,
  none, for a machine that can give none, such as the forge's own
  container, whose cgroup takes no child with a memory limit);
- at the end, the job's wall time, its peak disk and its peak memory.

REF is the commit or tag to check out (HEAD); N, the run's attempt (1), a
re-run's being 2 and on; STATE (build-rehearse/state) outlives the run.
--env adds a variable to every step's environment: a fault to plant, such
as GH_FAIL=upload for the forge's client, or REHEARSE_FAIL=ACTION, which
makes that action's stand-in fail. Everything else is under build-rehearse/JOB, removed at
the end, also on failure, never across a mount.
"""
import argparse
import glob
import hashlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNNER_UID = 1001
CORES = 4
MEMORY = 16 * 1024**3
DISK = "14G"
GH_STAND_IN = os.path.join(TOP, "rehearsal", "forge-client.sh")


def fail(message):
    print("FAIL: rehearse: " + message, file=sys.stderr)
    sys.exit(1)


def files_in(folder):
    """How many files FOLDER holds, in all its folders."""
    return sum(len(entries) for _, _, entries in os.walk(folder))


def debian_sh(script, *args):
    """SCRIPT's output, run with tools/debian.sh sourced (ARGS as $1...):
    the project's one home of its Debian releases and of what a stock root
    takes from this machine."""
    done = subprocess.run(["bash", "-c", ". tools/debian.sh && " + script, "-", *args], cwd=TOP,
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(done.stderr.strip() or "tools/debian.sh: %s failed" % script)
    return done.stdout


# The variables that point programs at this machine's certificate
# authorities and proxy, passed to every step.
NETWORK = debian_sh('echo "$debian_network_names"').split()


def workflow_of(path):
    """The workflow as data, by the yaml package of the lockfile."""
    done = subprocess.run(
        ["node", "--input-type=module", "-e",
         "import { parse } from 'yaml'; import { readFileSync } from 'node:fs';"
         "process.stdout.write(JSON.stringify(parse(readFileSync(process.argv[1], 'utf8'))));", path],
        cwd=TOP, capture_output=True, text=True)
    if done.returncode != 0:
        fail("cannot read %s: %s" % (path, done.stderr.strip().splitlines()[-1:]))
    return json.loads(done.stdout)


class Context:
    """The expressions the workflows use, and nothing more."""

    def __init__(self, args, matrix, index, server, repository):
        self.values = {
            "github.ref_name": args.ref_name,
            "github.server_url": server,
            "github.repository": repository,
            "github.token": "rehearsal-token",
            "github.run_attempt": str(args.attempt),
            "strategy.job-index": str(index),
        }
        for name, value in (matrix or {}).items():
            self.values["matrix." + name] = str(value)
        for name, path in args.secret:
            with open(path, encoding="utf-8") as secret:
                self.values["secrets." + name] = secret.read().rstrip("\n")
        for name, value in args.var:
            self.values["vars." + name] = value

    def fill(self, text):
        def one(match):
            name = match.group(1).strip()
            # NAME || 'DEFAULT': the default where NAME is unset.
            default = re.fullmatch(r"([\w.-]+) \|\| '([^']*)'", name)
            if default:
                return self.values.get(default.group(1), default.group(2))
            if name in self.values:
                return self.values[name]
            if re.fullmatch(r"(secrets|vars)\.[A-Z0-9_]+", name):
                return ""  # unset on the forge, too
            fail("no rehearsal of the expression ${{ %s }}" % name)
        return re.sub(r"\$\{\{(.*?)\}\}", one, str(text))


def forge_of(repo):
    """The forge's address and the repository, OWNER/REPO, that the
    clone's identity names; REPO, where given, in its place, as the forge
    may spell it in other capitals."""
    done = subprocess.run([sys.executable, os.path.join(TOP, "release", "identity.py"), "forge"], cwd=TOP,
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail("the clone's identity is not known: %s" % done.stderr.strip())
    host, _, named = done.stdout.strip()[len("https://"):].partition("/")
    if repo is not None and not re.fullmatch(r"[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+", repo):
        fail("REPO=%s is not OWNER/REPO" % repo)
    return "https://" + host, repo or named


def pairs(text):
    name, _, value = text.partition("=")
    if not name or not _:
        raise argparse.ArgumentTypeError("%s is not NAME=VALUE" % text)
    return name, value


class Runner:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.disk = os.path.join(scratch, "disk")
        self.root = os.path.join(self.disk, "root")
        self.state = os.path.abspath(args.state)
        self.cpus = sorted(os.sched_getaffinity(0))[:CORES]
        self.cgroup = None
        self.peaks = {"disk": 0, "memory": 0}
        self.empty = 0
        self.stop = threading.Event()

    # The runner's disk, memory and cores.
    def make_disk(self):
        image = os.path.join(self.scratch, "disk.img")
        subprocess.run(["truncate", "-s", DISK, image], check=True)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True)
        os.makedirs(self.disk)
        subprocess.run(["mount", "-o", "loop", image, self.disk], check=True)
        self.empty = self.used()

    def used(self):
        stat = os.statvfs(self.disk)
        return (stat.f_blocks - stat.f_bfree) * stat.f_frsize

    def make_cgroup(self):
        for line in open("/proc/self/cgroup", encoding="ascii"):
            number, controllers, path = line.rstrip("\n").split(":", 2)
            if "memory" in controllers.split(","):
                folder = "/sys/fs/cgroup/memory" + path
                limit, peak, stat, key = "memory.limit_in_bytes", "memory.max_usage_in_bytes", "memory.stat", "total_rss"
                break
            if number == "0" and os.path.exists("/sys/fs/cgroup/cgroup.controllers"):
                folder = "/sys/fs/cgroup" + path
                limit, peak, stat, key = "memory.max", "memory.peak", "memory.stat", "anon"
        else:
            fail("this machine has no memory cgroup to hold the job to %d GB" % (MEMORY // 1024**3))
        self.cgroup = os.path.join(folder, "gjeje-rehearsal-%d" % os.getpid())
        try:
            os.mkdir(self.cgroup)
            with open(os.path.join(self.cgroup, limit), "w", encoding="ascii") as out:
                out.write(str(MEMORY))
        except OSError as error:
            fail("cannot make a memory cgroup under %s: %s" % (folder, error))
        self.stat_file, self.stat_key, self.peak_file = os.path.join(self.cgroup, stat), key, peak

    def sample(self):
        while not self.stop.wait(1):
            self.peaks["disk"] = max(self.peaks["disk"], self.used() - self.empty)
            if not self.cgroup:
                continue
            try:
                with open(self.stat_file, encoding="ascii") as stat:
                    for line in stat:
                        name, value = line.split()
                        if name == self.stat_key:
                            self.peaks["memory"] = max(self.peaks["memory"], int(value))
            except OSError:
                pass

    def enter_cgroup(self):
        if self.cgroup:
            with open(os.path.join(self.cgroup, "cgroup.procs"), "w", encoding="ascii") as procs:
                procs.write(str(os.getpid()))
        os.sched_setaffinity(0, self.cpus)
        os.setsid()

    # The container: a stock root, its mounts while the job runs.
    def make_root(self, image):
        # A pinned image's digest names the forge's copy; the rehearsal's
        # stock root is made of the same release.
        match = re.fullmatch(r"debian:(\d+)(@sha256:[0-9a-f]{64})?", image)
        if not match:
            fail("no rehearsal of the container image %s: only debian:N, or debian:N@sha256:DIGEST" % image)
        release, *sources = debian_sh('debian_pick "$1" && echo "$debian_release" && debian_sources',
                                      match.group(1)).splitlines()
        subprocess.run(["mmdebstrap", "--quiet", "--variant=minbase", "--mode=root", release, self.root] + sources,
                       check=True, env=dict(os.environ, TMPDIR=self.scratch))
        # This machine's own network settings, which a runner has its own
        # of (NETWORK names them to every step).
        debian_sh('debian_network "$1"', self.root)
        # As the debian image's apt is set: no downloaded package kept, no
        # translations fetched.
        with open(os.path.join(self.root, "etc/apt/apt.conf.d/docker-clean"), "w", encoding="ascii") as out:
            clean = "rm -f /var/cache/apt/archives/*.deb /var/cache/apt/archives/partial/*.deb /var/cache/apt/*.bin || true"
            out.write('DPkg::Post-Invoke { "%s"; };\nAPT::Update::Post-Invoke { "%s"; };\n'
                      'Dir::Cache::pkgcache ""; Dir::Cache::srcpkgcache "";\n' % (clean, clean))
        with open(os.path.join(self.root, "etc/apt/apt.conf.d/docker-no-languages"), "w", encoding="ascii") as out:
            out.write('Acquire::Languages "none";\n')
        for folder in ("github/home", "__w/_temp", "forge-state"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        # The runner makes its home and temporary folder its own user's, as
        # it does the workspace.
        for folder in ("github/home", "__w/_temp"):
            os.chown(os.path.join(self.root, folder), RUNNER_UID, RUNNER_UID)
        os.makedirs(os.path.join(self.root, self.args.workspace.lstrip("/")))
        os.chown(os.path.join(self.root, self.args.workspace.lstrip("/")), RUNNER_UID, RUNNER_UID)
        os.makedirs(os.path.join(self.root, "usr/local/bin"), exist_ok=True)
        shutil.copy(GH_STAND_IN, os.path.join(self.root, "usr/local/bin/gh"))
        os.chmod(os.path.join(self.root, "usr/local/bin/gh"), 0o755)
        os.makedirs(self.state, exist_ok=True)
        # The root a mount of its own, as a container's is.
        subprocess.run(["mount", "--bind", self.root, self.root], check=True)
        mounts = [["-t", "proc", "proc", "proc"], ["-t", "sysfs", "sys", "sys"], ["--rbind", "/dev", "dev"],
                  ["--bind", self.state, "forge-state"]]
        for words in mounts:
            subprocess.run(["mount"] + words[:-1] + [os.path.join(self.root, words[-1])], check=True)
        subprocess.run(["mount", "--make-rslave", os.path.join(self.root, "dev")], check=True)

    def runner_tools(self):
        """A job with no container runs on the runner's own Ubuntu, which
        comes with git, CMake, Python and gh: the same tools here, from
        Debian (gh the stand-in)."""
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
                       **{name: os.environ[name] for name in NETWORK if name in os.environ}}
        words = ["chroot", self.root, "env", "-i"] + ["%s=%s" % item for item in environment.items()] + \
            ["sh", "-c", "apt-get update -qq && apt-get install -qq --no-install-recommends "
             "ca-certificates git cmake python3 >/dev/null"]
        subprocess.run(words, check=True, stdin=subprocess.DEVNULL)

    def packages(self):
        """How many packages the root has installed."""
        listed = subprocess.run(["chroot", self.root, "dpkg-query", "-W", "-f", "${db:Status-Abbrev}\n"],
                                capture_output=True, text=True)
        return sum(1 for line in listed.stdout.splitlines() if line.startswith("ii"))

    def in_root(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    # The steps.
    def run_step(self, step, env, timeout, shell):
        command = self.args.context.fill(step["run"])
        # The runner's own commands for its shells: bash named, bash with no
        # shell named on the runner itself, sh with none named in a
        # container.
        commands = {"bash": "bash --noprofile --norc -eo pipefail", "bash-unnamed": "bash -e", "sh": "sh -e"}
        if shell not in commands:
            fail("no rehearsal of the shell %s" % shell)
        script = os.path.join(self.root, "__w/_temp/step.sh")
        with open(script, "w", encoding="utf-8") as out:
            out.write(command + "\n")
        environment = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                       "HOME": "/github/home", "CI": "true", "GITHUB_ACTIONS": "true",
                       "GITHUB_WORKSPACE": self.args.workspace, "RUNNER_TEMP": "/__w/_temp",
                       "GH_STATE": "/forge-state",
                       **{name: os.environ[name] for name in NETWORK if name in os.environ},
                       **dict(self.args.env), **env}
        cwd = self.args.context.fill(step.get("working-directory", self.args.workspace))
        words = ["chroot", self.root, "env", "-i"] + ["%s=%s" % item for item in environment.items()] + \
            ["sh", "-c", "cd %s && exec %s /__w/_temp/step.sh" % (shlex.quote(cwd), commands[shell])]
        with subprocess.Popen(words, preexec_fn=self.enter_cgroup, stdin=subprocess.DEVNULL) as process:
            try:
                return process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                print("the job ran past its timeout-minutes")
                return 124

    def use(self, step):
        """Plays an action by its stand-in (STAND_INS), with its inputs'
        expressions filled in."""
        action = step["uses"].split("@")[0]
        given = {name: self.args.context.fill(value) for name, value in (step.get("with") or {}).items()}
        stand_in = STAND_INS.get(action) or fail("no stand-in for the action %s" % action)
        # Planted: the action fails, as the forge's own service may.
        if action != "actions/checkout" and dict(self.args.env).get("REHEARSE_FAIL") == action:
            print("%s: the planted failure (REHEARSE_FAIL)" % action)
            return 1
        return stand_in(self, action, given)

    def checkout(self, _, given):
        """A clone of REF in the workspace, as deep as fetch-depth asks."""
        target = self.in_root(self.args.workspace)
        words = ["git", "clone", "-q", "--no-local"]
        if str(given.get("fetch-depth", "1")) != "0":
            words += ["--depth", "1"]
        if self.args.ref != "HEAD":
            words += ["--branch", self.args.ref]
        subprocess.run(words + ["file://" + TOP, target], check=True)
        # As the runner leaves it: the workspace its user's, the files root's.
        os.chown(target, RUNNER_UID, RUNNER_UID)
        return 0

    def upload(self, action, given):
        """An artifact, or the page's, kept with this attempt's."""
        pages = action.endswith("pages-artifact")
        name = given.get("name", "github-pages" if pages else "artifact")
        source = os.path.join(self.in_root(self.args.workspace), given["path"])
        # Hidden files stay out unless asked for, as upload-artifact v4.4
        # and later leave them, and the page's tar leaves .git and
        # .github out in any case.
        hidden = given.get("include-hidden-files") == "true"

        def left_out(_, entries):
            return [entry for entry in entries
                    if (entry.startswith(".") and not hidden) or (pages and entry in (".git", ".github"))]
        # Each attempt's artifacts stay in the run, as the forge keeps them;
        # one attempt cannot upload two of one name.
        target = os.path.join(self.state, "artifacts", str(self.args.attempt), name)
        if os.path.isdir(target):
            print("%s: an artifact named %s is in this attempt already" % (action, name))
            return 1
        if glob.has_magic(source):
            # A wildcard's files: those of one folder, as the workflows
            # name them, side by side in the artifact.
            for path in sorted(glob.glob(source)):
                if os.path.isfile(path):
                    os.makedirs(target, exist_ok=True)
                    shutil.copy2(path, target)
        elif os.path.isdir(source):
            shutil.copytree(source, target, ignore=left_out)
        files = files_in(target)
        if not files:
            shutil.rmtree(target, ignore_errors=True)
            print("%s: no files at %s" % (action, given["path"]))
            return 1 if given.get("if-no-files-found", "warn") == "error" or pages else 0
        print("%s: %d files as %s, in attempt %d" % (action, files, name, self.args.attempt))
        return 0

    def download(self, action, given):
        """The newest attempt's artifact of the name, in the workspace."""
        held = self.artifacts_named(given["name"])
        if not held:
            print("%s: no artifact %s" % (action, given["name"]))
            return 1
        shutil.copytree(held[-1], os.path.join(self.in_root(self.args.workspace), given.get("path", ".")),
                        dirs_exist_ok=True)
        return 0

    def deploy_pages(self, action, given):
        """The page's artifact, deployed under STATE/pages."""
        name = given.get("artifact_name", "github-pages")
        held = self.artifacts_named(name)
        if len(held) != 1:
            # deploy-pages's own words for a name that a run holds twice.
            print("%s: %s" % (action, 'Multiple artifacts named "%s" were unexpectedly found' % name if held
                              else "no artifact named %s" % name))
            return 1
        target = os.path.join(self.state, "pages")
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(held[0], target)
        print("%s: the page deployed from %s, %d files" % (action, name, files_in(target)))
        return 0

    def attest(self, action, given):
        """Build provenance: each subject's SHA-256, under STATE."""
        if "predicate" in given or "predicate-path" in given:
            fail("no rehearsal of %s with a predicate of its own" % action)
        # Its subjects as its glob finds them: a list of patterns, by
        # line or comma, ** reaching into folders, files alone.
        workspace = self.in_root(self.args.workspace)
        found = []
        for pattern in re.split(r"[\n,]", given["subject-path"]):
            if pattern.strip():
                found += sorted(glob.glob(os.path.join(workspace, pattern.strip()), recursive=True))
        files = [path for path in dict.fromkeys(found) if os.path.isfile(path)]
        if not files:
            print("%s: no subject at %s" % (action, given["subject-path"]))
            return 1
        with open(os.path.join(self.state, "attestations"), "a", encoding="utf-8") as out:
            for path in files:
                with open(path, "rb") as subject:
                    out.write("%s  %s\n" % (hashlib.sha256(subject.read()).hexdigest(),
                                             os.path.relpath(path, workspace)))
        print("%s: build provenance of %d subjects" % (action, len(files)))
        return 0

    @staticmethod
    def shell_of(workflow, job, step):
        """The shell a step runs under: its own, its job's default, its
        workflow's; with none named, sh in a container, bash on the runner."""
        for place in (step, ((job.get("defaults") or {}).get("run") or {}),
                      ((workflow.get("defaults") or {}).get("run") or {})):
            if place.get("shell"):
                return place["shell"]
        return "sh" if "container" in job else "bash-unnamed"

    def artifacts_named(self, name):
        """The folders of the artifacts NAME of every attempt so far, the
        oldest first."""
        artifacts = os.path.join(self.state, "artifacts")
        attempts = sorted(int(entry) for entry in os.listdir(artifacts) if entry.isdigit()) \
            if os.path.isdir(artifacts) else []
        return [os.path.join(artifacts, str(attempt), name) for attempt in attempts
                if os.path.isdir(os.path.join(artifacts, str(attempt), name))]

    def play(self, workflow, job):
        base = {**(workflow.get("env") or {}), **(job.get("env") or {})}
        timeout = 60 * int(job.get("timeout-minutes", 360))
        started = time.monotonic()
        failed = False
        for number, step in enumerate(job.get("steps", []), 1):
            name = step.get("name") or step.get("uses") or step["run"].splitlines()[0]
            condition = str(step.get("if", "success()")).strip()
            if condition not in ("success()", "failure()", "always()"):
                fail("no rehearsal of the condition %r" % condition)
            if (condition == "success()" and failed) or (condition == "failure()" and not failed):
                print("== %d. %s: not run (%s)" % (number, name, condition))
                continue
            print("== %d. %s" % (number, name), flush=True)
            if "uses" in step:
                status = self.use(step)
            else:
                env = {key: self.args.context.fill(value) for key, value in {**base, **(step.get("env") or {})}.items()}
                status = self.run_step(step, env, max(1, timeout - (time.monotonic() - started)),
                                       self.shell_of(workflow, job, step))
            if status != 0:
                print("== %d. %s: FAILED, status %d" % (number, name, status))
                failed = True
        return not failed, time.monotonic() - started

    def cleanup(self):
        self.stop.set()
        # Whatever the job left running in the root, then the mounts.
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink("/proc/%s/root" % entry) == self.root:
                        os.kill(int(entry), signal.SIGKILL)
                except OSError:
                    pass
        if self.cgroup and os.path.isdir(self.cgroup):
            time.sleep(0.5)
            try:
                os.rmdir(self.cgroup)
            except OSError as error:
                print("rehearse: the cgroup %s stays: %s" % (self.cgroup, error), file=sys.stderr)



# Each action that the workflows use, by its stand-in; any other is refused.
STAND_INS = {
    "actions/checkout": Runner.checkout,
    "actions/upload-artifact": Runner.upload,
    "actions/upload-pages-artifact": Runner.upload,
    "actions/download-artifact": Runner.download,
    "actions/deploy-pages": Runner.deploy_pages,
    "actions/attest": Runner.attest,
}

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("workflow")
    parser.add_argument("job")
    parser.add_argument("--matrix", help="the matrix entry whose job is this name")
    parser.add_argument("--ref", default="HEAD")
    parser.add_argument("--attempt", type=int, default=1, help="the run's attempt, as a re-run counts it")
    parser.add_argument("--state", default=os.path.join(TOP, "build-rehearse", "state"))
    parser.add_argument("--repo", help="OWNER/REPO as the forge spells it (the clone's identity's)")
    parser.add_argument("--secret", type=pairs, action="append", default=[])
    parser.add_argument("--var", type=pairs, action="append", default=[])
    parser.add_argument("--env", type=pairs, action="append", default=[])
    parser.add_argument("--unbounded", action="store_true",
                        help="no memory cgroup, where the machine can give none (the forge's own container)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        fail("needs root, for the runner's root, disk and cgroup")
    path = args.workflow if os.path.sep in args.workflow else os.path.join(TOP, ".github", "workflows",
                                                                           args.workflow)
    workflow = workflow_of(path)
    job = (workflow.get("jobs") or {}).get(args.job)
    if job is None:
        fail("%s has no job %s; it has %s" % (path, args.job, ", ".join(workflow.get("jobs") or {})))
    matrix, index = None, 0
    entries = ((job.get("strategy") or {}).get("matrix") or {}).get("include")
    if entries:
        names = [str(entry.get("job")) for entry in entries]
        if args.matrix not in names:
            fail("the job %s runs a matrix: name its entry with --matrix, one of: %s" % (args.job, ", ".join(names)))
        index = names.index(args.matrix)
        matrix = entries[index]
    elif args.matrix:
        fail("the job %s has no matrix" % args.job)
    args.ref_name = args.ref if args.ref != "HEAD" else "main"
    server, repository = forge_of(args.repo)
    # The workspace as the runner names it, for the repository's name.
    args.workspace = "/__w/%s/%s" % ((repository.split("/")[1],) * 2)
    args.context = Context(args, matrix, index, server, repository)
    print("== the repository %s at %s, in the workspace %s" % (repository, server, args.workspace), flush=True)
    label = re.sub(r"[^a-z0-9]+", "-", "%s-%s" % (args.job, args.matrix or "")).strip("-")
    scratch = os.path.join(TOP, "build-rehearse", label)
    made = subprocess.run(["bash", "-c", '. tools/scratch.sh && scratch_make "$1"', "-", scratch], cwd=TOP)
    if made.returncode != 0:
        sys.exit(1)
    runner = Runner(args, scratch)
    passed, took, installed = False, 0, 0
    try:
        if args.unbounded:
            print("== no memory cgroup (--unbounded): the job's memory is neither bounded nor measured", flush=True)
        else:
            runner.make_cgroup()
        runner.make_disk()
        sampler = threading.Thread(target=runner.sample, daemon=True)
        sampler.start()
        print("== the runner: %d cores (%s), %d GB of memory, a disk of %s" % (
            len(runner.cpus), ",".join(map(str, runner.cpus)), MEMORY // 1024**3, DISK), flush=True)
        # A job with no container: the root of the release that builds the
        # release files.
        build_image = "debian:" + debian_sh('echo "$debian_version"').strip()
        image = args.context.fill((job.get("container") or {}).get("image", build_image))
        runner.make_root(image)
        if "container" not in job:
            print("== the runner's own tools: git, CMake, Python (no container: the runner's Ubuntu has them)",
                  flush=True)
            runner.runner_tools()
        before = runner.packages()
        passed, took = runner.play(workflow, job)
        installed = runner.packages() - before
    finally:
        runner.cleanup()
        removed = subprocess.run(["bash", "-c", '. tools/scratch.sh && scratch_remove "$1"', "-", scratch], cwd=TOP)
    print("== %s %s%s: %s in %d s; %d packages installed; peak disk %.1f GB of %s, peak memory %.1f GB of %d, "
          "on %d cores" % (os.path.basename(path), args.job, " (%s)" % args.matrix if args.matrix else "",
                           "passed" if passed else "FAILED", took, installed, runner.peaks["disk"] / 1e9, DISK,
                           runner.peaks["memory"] / 1e9, MEMORY // 1024**3, len(runner.cpus)))
    if removed.returncode != 0:
        return 1
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
