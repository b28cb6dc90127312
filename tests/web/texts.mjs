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

// The page's own words that a screen reader says: its rules (the reply
// field's description), and how to start a new game after an ending.
export const RULES = "Loja mendon një numër nga 1 deri në 100: shkruani një numër dhe shtypni Enter. Keni dhjetë shanse.";
export const TOLD_NEW_GAME = "Për një lojë të re: Tab te butoni Lojë e re, pastaj Enter.";
