// The calendar time, in whole seconds, at which the game built for the web
// draws a given secret. The web's C runtime is musl: srand(s) sets its
// 64-bit state to s - 1, and rand() steps it as
// state = 6364136223846793005 * state + 1 and returns state >> 33.
export function secondsForSecret(secret, from = 1700000000) {
  for (let seconds = from; ; seconds += 1) {
    const state = (6364136223846793005n * BigInt(seconds - 1) + 1n) & ((1n << 64n) - 1n);
    if (Number(state >> 33n) % 100 + 1 === secret) {
      return seconds;
    }
  }
}
