// Whether node_modules/ holds exactly the packages of package-lock.json,
// as `npm ci` left them (npm's own record, node_modules/.package-lock.json):
// prints "current" and exits 0 when it does; otherwise prints the command
// that brings them and exits 1: `npm ci` where npm is there, which needs no
// root, and `sudo make setup` where it is not. A lockfile with a package
// that asks for an install script, which npm never runs here (.npmrc), is
// refused: its FAIL line names the package, and the status is 2.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

const scripted = Object.entries(JSON.parse(readFileSync("package-lock.json", "utf8")).packages ?? {})
  .filter(([, { hasInstallScript }]) => hasInstallScript)
  .map(([path]) => path.replace(/^.*node_modules\//, ""));
if (scripted.length > 0) {
  console.log(`FAIL: package-lock.json: ${scripted.join(", ")} asks for an install script, which npm never runs here`);
  process.exit(2);
}

function packages(file) {
  try {
    const { packages: all } = JSON.parse(readFileSync(file, "utf8"));
    return Object.entries(all)
      .filter(([path]) => path !== "")
      .map(([path, { version, integrity }]) => `${path} ${version} ${integrity}`)
      .sort()
      .join("\n");
  } catch {
    return null;
  }
}

const installed = packages("node_modules/.package-lock.json");
if (installed !== null && installed === packages("package-lock.json")) {
  console.log("current");
  process.exit(0);
}
const npm = spawnSync("npm", ["--version"], { stdio: "ignore" });
console.log(npm.status === 0 ? "npm ci" : "sudo make setup");
process.exit(1);
