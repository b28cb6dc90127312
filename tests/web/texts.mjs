// The game's texts and the page's words for a screen reader, from the tests'
// own copy (tests/texts.json), with the line ends the game writes.
import { readFileSync } from "node:fs";

const { game, page } = JSON.parse(readFileSync(new URL("../texts.json", import.meta.url), "utf8"));

export const PROMPT = game.prompt;
export const [SMALLER, BIGGER, WIN, LOSS] = [game.smaller, game.bigger, game.win, game.loss].map((text) => `${text}\n`);

export function chances(left) {
  return `${game.chances.join(String(left))}\n\n`;
}

export const RULES = page.rules;
export const TOLD_NEW_GAME = page.told_new_game;
