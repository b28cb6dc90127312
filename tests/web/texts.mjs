// The game's texts, written out here rather than taken from the game, so
// that a changed byte shows up as a failure.
export const PROMPT = "Gjeje numrin (prej 1 deri 100) : ";
export const SMALLER = "Numri sekret eshte me i vogel\n";
export const BIGGER = "Numri sekret eshte me i madh\n";
export const WIN = "Urimeee, e gjeteee!\n";
export const LOSS = "NA VJEN KEQ, JU E HUMBET LOJEN\n";

export function chances(left) {
  return `Ju keni edhe ${left} shance\n\n`;
}
