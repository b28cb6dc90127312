// Exits 0 when node_modules/ holds exactly the packages of package-lock.json,
// as `npm ci` left them (npm's own record, node_modules/.package-lock.json).
import { readFileSync } from "node:fs";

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
process.exit(installed !== null && installed === packages("package-lock.json") ? 0 : 1);
