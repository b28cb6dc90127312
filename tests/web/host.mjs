// The page's tests' static host: a folder served from http://127.0.0.1
// under a sub-path, as a player's site serves the page, with what a real
// host does to it along the way: its caching headers, a new release put up
// in place of the old, and files that fail.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";

// What the host sends each of the page's files as.
const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css",
  ".js": "text/javascript",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// The first release's upload, and a day later for each one put up after it.
const FIRST_UPLOAD = Date.UTC(2026, 5, 1);
const DAY = 24 * 60 * 60 * 1000;

// Serves FOLDER's files under PREFIX, PREFIX itself as index.html, and
// each folder of OTHERS under its own prefix, as other sites of one origin;
// every other path answers 404. CACHING is the kind of host: "none" (no caching
// headers), "max-age" (an hour), or "validators" (ETag and Last-Modified,
// with 304 where If-None-Match names the file's ETag; If-Modified-Since
// alone gets the file, as a browser that holds an ETag sends it).
//   put(folder)          a new release in place of the one served
//   fail(name, status)   NAME answers STATUS from now on: 404 as after an
//                        upload that missed it, 503 as from a host in the
//                        middle of one
//   mix(name, release)   NAME served from the folder RELEASE from now on,
//                        as by a host or a proxy that holds two releases
//   asked                the names asked for, in order
export async function staticHost(folder, { prefix = "/", caching = "none", others = {} } = {}) {
  let served = folder;
  let uploaded = FIRST_UPLOAD;
  const failing = new Map();
  const mixed = new Map();
  const asked = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const other = Object.keys(others).find((start) => path.startsWith(start));
    const top = other ?? prefix;
    const name = path === top ? "index.html" : path.slice(top.length);
    const from = other ? others[other] : mixed.get(name) ?? served;
    if (!other) {
      asked.push(name);
      if (failing.has(name)) {
        response.writeHead(failing.get(name)).end();
        return;
      }
    }
    if (!path.startsWith(top) || name.includes("/") || !readdirSync(from).includes(name)) {
      response.writeHead(404).end();
      return;
    }
    const body = readFileSync(join(from, name));
    const headers = { "Content-Type": CONTENT_TYPES[extname(name)] || "application/octet-stream" };
    if (caching === "max-age") {
      headers["Cache-Control"] = "max-age=3600";
    } else if (caching === "validators") {
      headers.ETag = `"${createHash("sha256").update(body).digest("hex").slice(0, 16)}"`;
      headers["Last-Modified"] = new Date(uploaded).toUTCString();
      if (request.headers["if-none-match"] === headers.ETag) {
        response.writeHead(304, headers).end();
        return;
      }
    }
    response.writeHead(200, headers).end(body);
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  let up = true;
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    url: `${origin}${prefix}`,
    origin,
    asked,
    put(release) {
      served = release;
      uploaded += DAY;
    },
    fail(name, status) {
      failing.set(name, status);
    },
    mix(name, release) {
      mixed.set(name, release);
    },
    async stop() {
      if (up) {
        up = false;
        server.closeAllConnections();
        await new Promise((closed) => server.close(closed));
      }
    },
  };
}
