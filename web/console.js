// The page as the game's console. What the game writes goes on the screen
// as text; the reply is edited in a field at the end of the screen and sent
// with Enter as the line and its line end, echoed there as a terminal
// echoes it. The game reads those bytes as it reads a console's: a line
// sent while the game is still writing waits for its read.
(() => {
  "use strict";
  const screen = document.getElementById("screen");
  const reply = document.getElementById("reply");
  const news = document.getElementById("news");
  const keypad = document.getElementById("keypad");
  const newGame = document.getElementById("new-game");
  const console_ = document.getElementById("console");
  // The page's own words (index.html), by name; words() puts the numbers
  // in a text's %1 and %2.
  const WORDS = Object.fromEntries(
    [...document.querySelectorAll("#words [data-word]")].map((word) => [word.dataset.word, word.textContent]),
  );
  const words = (name, ...numbers) => numbers.reduce((text, number, at) => text.replace(`%${at + 1}`, number), WORDS[name]);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // The game's WebAssembly, compiled once for every game of the page: from
  // file:// nothing can be fetched, so it comes as base64 text (gjejeWasm,
  // in the same script). Compiled at once, it starts as soon as the page
  // has been read.
  function decoded(base64) {
    if (Uint8Array.fromBase64) {
      return Uint8Array.fromBase64(base64);
    }
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let at = 0; at < text.length; at += 1) {
      bytes[at] = text.charCodeAt(at);
    }
    return bytes;
  }
  let compiled = null;
  function instantiateWasm(imports, receive) {
    WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), failed);
    return {};
  }

  // A game that cannot start says so on the console, in the page's words,
  // and in the browser's console for whoever looks into it. The words are
  // the page's own (index.html), which it also shows when this script never
  // runs; a browser without WebAssembly gets the line that names it.
  const failure = document.getElementById("failure");
  function failed(error) {
    console.error("gjeje could not start:", error);
    game = null;
    reply.remove();
    keypad.hidden = true;
    newGame.hidden = true;
    const cause = typeof WebAssembly === "object" ? "other" : "webassembly";
    const lines = [...failure.children].filter((line) => !line.dataset.cause || line.dataset.cause === cause);
    lines.forEach((line) => {
      line.hidden = false;
    });
    // Put back, not just shown, so that a screen reader hears the alert.
    failure.replaceChildren(...lines);
    failure.hidden = false;
    failure.classList.add("now");
  }

  let game = null;

  // The newest line in view, once a frame: asked at each write, the page's
  // layout would be worked out again for every one.
  let scrolling = false;
  function keepInView() {
    if (!scrolling) {
      scrolling = true;
      requestAnimationFrame(() => {
        scrolling = false;
        // The console scrolls within itself; the page too, where the
        // screen is too small for the field.
        console_.scrollTop = console_.scrollHeight;
        if (reply.isConnected) {
          reply.scrollIntoView({ block: "nearest" });
        }
      });
    }
  }

  // The board: what the game's answers add up to, drawn from each turn as
  // the game itself judged it (the guess it took from the reply, its answer
  // and the chances left), never from what was typed. Answers: 0 the secret
  // is bigger, 1 smaller, 2 won, 3 lost, which tells no hint.
  const BIGGER = 0;
  const SMALLER = 1;
  const WON = 2;
  const LOST = 3;
  const CHANCES = 10;
  const boardHeard = document.getElementById("board-heard");
  const boardTold = document.getElementById("board-told");
  const verdict = document.getElementById("verdict");
  const bounds = document.getElementById("bounds");
  const marks = document.getElementById("marks");
  const left = document.getElementById("left");
  const guesses = [...document.getElementById("guesses").children];
  const ending = document.getElementById("ending");
  const board = document.getElementById("board");
  // Each answer as a mark beside its guess, and in the page's words.
  const MARKS = ["↑", "↓", "✓", "✗"];
  const SAID = [WORDS.bigger, WORDS.smaller, WORDS.found, WORDS.last];
  // Each ending: its class, its word, and the word with its mark, as seen.
  const ENDINGS = { [WON]: ["won", WORDS.won, `${WORDS.won} ✓`], [LOST]: ["lost", WORDS.lost, `${WORDS.lost} ✗`] };

  function drawBoard(turns, chances) {
    let [low, high] = [1, 100];
    for (const { guess, answer } of turns) {
      if (answer === BIGGER) {
        low = Math.max(low, guess + 1);
      } else if (answer === SMALLER) {
        high = Math.min(high, guess - 1);
      } else if (answer === WON) {
        [low, high] = [guess, guess];
      }
    }
    const [over, word, shown] = ENDINGS[turns.at(-1)?.answer] ?? ["", "", ""];
    board.className = `board ${over}`;
    console_.classList.toggle("won", over === "won");
    console_.classList.toggle("lost", over === "lost");
    ending.textContent = shown;
    verdict.textContent = shown || WORDS.left;
    bounds.textContent = low === high ? String(low) : `${low}–${high}`;
    marks.textContent = "●".repeat(chances) + "○".repeat(CHANCES - chances);
    left.style.marginLeft = `${low - 1}%`;
    left.style.width = `${high - low + 1}%`;
    guesses.forEach((slot, at) => {
      const turn = turns[at];
      slot.textContent = turn ? `${turn.guess}${MARKS[turn.answer]}` : "";
      slot.className = turn && String(turn.guess).length > 4 ? "long" : "";
    });
    // For the ear, in browse mode: nothing until a turn has told something.
    boardHeard.hidden = turns.length === 0;
    const said = [
      word ? `${word}.` : "",
      low === high ? words("one", low) : words("range", low, high),
      words("guesses", turns.map(({ guess, answer }) => `${guess} ${SAID[answer]}`).join("; ")),
      words("chances", chances, CHANCES),
    ];
    boardTold.textContent = said.filter(Boolean).join(" ");
  }

  // One game: a new start of the program, with nothing kept from the last.
  // The new-game control goes at once, so that the new game looks new, and
  // the reply field is focused once the game's screen has been drawn: a
  // screen reader hears the focus come to the field from wherever the
  // control's leaving put it. Focused in the frame that puts it back,
  // Chromium tells of the field's caret before its focus, and the screen
  // reader takes the focus for old news and keeps the next keys for itself
  // (1 to 6 are its headings). The game's first lines are told after the
  // field, as at every start. Focusing also lays the page out, once then.
  // Until then the document passes every key on to the field.
  function start() {
    const sent = []; // bytes typed and sent, not yet read by the game
    let waiting = null; // the game's read, while it waits for a line
    let heard = ""; // what the game wrote since the last announcement
    let replies = []; // the lines sent since the last announcement
    let focused = false; // whether the field has been focused and told (TELLING)
    let untold = null; // the wait to tell the game's first lines, until then
    const current = { over: false };
    game = current;
    const turns = []; // each turn as the game judged it, for the board
    drawBoard(turns, CHANCES);

    screen.textContent = "";
    // The game's first lines are told once, by the live region (tellFirst):
    // until then a screen reader that reads the page as it loads passes
    // over the screen, which then holds them too.
    if (document.readyState !== "complete") {
      screen.setAttribute("aria-hidden", "true");
    }
    news.textContent = "";
    reply.value = "";
    reply.classList.remove("over");
    fit();
    reply.remove(); // back once the page has been taken in (whenLoaded)
    keypad.hidden = false;
    newGame.hidden = true;

    function deliver() {
      if (!waiting || sent.length === 0) {
        return;
      }
      const { view, resolve } = waiting;
      waiting = null;
      let count = 0;
      while (count < view.length && sent.length > 0) {
        const chunk = sent[0];
        const taken = Math.min(chunk.length, view.length - count);
        view.set(chunk.subarray(0, taken), count);
        count += taken;
        if (taken === chunk.length) {
          sent.shift();
        } else {
          sent[0] = chunk.subarray(taken);
        }
      }
      resolve(count);
    }

    // Each turn's new lines, told to a screen reader once the game waits:
    // first the reply they answer, so that a player who typed it unheard
    // knows it, then the answer's own first words.
    function announce() {
      if (!focused) {
        return; // the field is told first, then the game's lines
      }
      const told = heard.trim();
      heard = "";
      if (told) {
        const line = document.createElement("p");
        line.textContent = replies.length > 0 ? `${WORDS.reply} ${replies.join(" ")}: ${told}` : told;
        news.replaceChildren(line);
      }
      replies = [];
    }
    // The first lines, told at the end of their wait, or as a reply is sent
    // before it ends: a player who replies so soon hears them first.
    function tellFirst() {
      clearTimeout(untold);
      untold = null;
      if (game === current) {
        focused = true;
        screen.removeAttribute("aria-hidden");
        announce();
      }
    }
    function hear(text) {
      if (!heard) {
        setTimeout(announce);
      }
      heard += text;
    }

    current.send = (line) => {
      if (untold) {
        tellFirst();
      }
      if (line.trim()) {
        replies.push(line.trim());
      }
      screen.append(line + "\n");
      sent.push(encoder.encode(line + "\n"));
      keepInView();
      deliver();
    };

    createGjeje({
      instantiateWasm,
      onAbort: failed,
      gjeje: {
        read(view) {
          return new Promise((resolve) => {
            waiting = { view, resolve };
            deliver();
          });
        },
        write(bytes) {
          if (bytes.length === 0) {
            return;
          }
          const text = decoder.decode(bytes);
          screen.append(text);
          hear(text);
          keepInView();
        },
        turn(guess, answer, chances) {
          turns.push({ guess, answer });
          drawBoard(turns, chances);
        },
        // The field keeps the focus, and takes no more keys: a focus that
        // moved, or that a browser put elsewhere once the field was gone,
        // would have a screen reader speak its new place, the ending among
        // it, besides the live region. Tab goes from the field to the
        // new-game control, as the ending says.
        end() {
          current.over = true;
          reply.classList.add("over");
          keypad.hidden = true;
          newGame.hidden = false;
          // The ending line, then how to reach the new game.
          hear(`\n${WORDS["new-game"]}`);
          keepInView();
        },
      },
    }).catch(failed);
    whenLoaded(() => {
      if (game !== current) {
        return;
      }
      // The page's selection goes first, wherever the last game's field or
      // the screen reader's reading left it: beside the field, Chromium
      // would tell the screen reader of the caret's move onto the field
      // before its focus, and Orca takes a focus where its caret already is
      // for old news, keeping the next keys for itself.
      document.getSelection()?.removeAllRanges();
      console_.append(reply);
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (game !== current) {
            return;
          }
          if (!current.over) {
            reply.focus();
          }
          untold = setTimeout(tellFirst, TELLING);
        }),
      );
    });
  }

  // The game's first lines are told a moment after the field's focus. A
  // screen reader still busy with the browser's own news of a load (Orca,
  // when the page was opened from the address bar, has every key typed
  // there and the address bar's changes still to take in) drops the news
  // of a live region that changes meanwhile, but never a focus. The moment
  // is shorter than the screen reader takes to say the field and its
  // rules, which the lines wait for anyway, so the player hears no pause.
  const TELLING = 2000; // ms

  // F at once in a loaded page, and at the page's first game a moment after
  // the page has both loaded and come to have the focus (a page in a tab
  // behind another has it later). A screen reader takes in a new page (Orca
  // from the caret there, or by reading it aloud) only once the browser has
  // told it of the load and of the page's focus, which Chromium does in one
  // batch some hundreds of milliseconds after the page's own load, and the
  // screen reader takes in later still when the page was opened from the
  // address bar, with every key typed there to take in first. A field that
  // it finds focused then, or passes over while reading, it takes for where
  // the player already is, silently, and it keeps the next keys for itself.
  // So the field joins the page once the screen reader has most likely
  // taken the page in, and its focus is news. Keys typed before then are
  // kept for the field.
  const SETTLING = 1000; // ms
  function whenLoaded(f) {
    if (document.readyState === "complete") {
      f();
    } else {
      window.addEventListener("load", () => whenFocused(() => setTimeout(f, SETTLING)), { once: true });
    }
  }
  function whenFocused(f) {
    if (document.hasFocus()) {
      f();
    } else {
      window.addEventListener("focus", f, { once: true });
    }
  }

  function send() {
    if (game && !game.over) {
      const line = reply.value;
      reply.value = "";
      fit();
      game.send(line);
    }
  }

  // The field is as wide as the reply and the caret, no wider, so that a
  // short reply stays on the prompt's line.
  function fit() {
    reply.style.width = `${Math.max(4, reply.value.length) + 1}ch`;
  }
  reply.addEventListener("input", fit);
  reply.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      send();
    }
  });
  // After an ending the field stays, and nothing typed or pasted lands in it.
  reply.addEventListener("beforeinput", (event) => {
    if (!game || game.over) {
      event.preventDefault();
    }
  });

  // Types KEY into the reply field as its own key would: a character at the
  // caret, Backspace, or Enter, which sends the line.
  function press(key) {
    const { selectionStart: from, selectionEnd: to } = reply;
    if (key === "Enter") {
      send();
      return;
    }
    if (key === "Backspace") {
      if (from !== to) {
        reply.setRangeText("", from, to, "end");
      } else if (from > 0) {
        reply.setRangeText("", from - 1, from, "end");
      }
    } else {
      reply.setRangeText(key, from, to, "end");
    }
    reply.dispatchEvent(new Event("input"));
  }

  // A key pressed anywhere else on the page goes to the reply field, and so
  // does a tap that is not on a control. The key itself is typed there, not
  // only the focus moved: a console loses no key typed ahead.
  document.addEventListener("keydown", (event) => {
    // The keypad's keys take their own. The new-game control has started
    // the game and gone, but WebKit leaves the focus on it until the page
    // is laid out again: the field takes its keys.
    const control = event.target.closest("button");
    if (!game || game.over || event.target === reply || (control && control !== newGame)) {
      return;
    }
    reply.focus();
    const typed = event.key === "Enter" || event.key === "Backspace" || [...event.key].length === 1;
    if (typed && !event.ctrlKey && !event.metaKey && !event.altKey && !event.isComposing) {
      event.preventDefault();
      press(event.key);
    }
  });
  document.addEventListener("click", (event) => {
    if (game && !game.over && !event.target.closest("button")) {
      reply.focus();
    }
  });

  // On a touch screen the page's own keys type digits, the minus sign and
  // Enter at once (the phones' number pads lack a minus); "abc" brings up
  // the system's keyboard for anything else.
  const coarse = window.matchMedia("(pointer: coarse)");
  function chooseKeyboard() {
    reply.inputMode = coarse.matches ? "none" : "text";
  }
  coarse.addEventListener("change", chooseKeyboard);
  chooseKeyboard();
  keypad.addEventListener("pointerdown", (event) => {
    if (event.target.closest("button")) {
      event.preventDefault(); // the reply field keeps the focus
    }
  });
  keypad.addEventListener("click", (event) => {
    const key = event.target.closest("button")?.dataset.key;
    if (!key || !game || game.over) {
      return;
    }
    reply.focus();
    if (key === "Letters") {
      reply.inputMode = "text";
      reply.blur();
      reply.focus();
    } else {
      press(key);
    }
  });

  newGame.addEventListener("click", start);

  // Served from a host, the page installs as an app and keeps its files for
  // playing offline; from file:// a browser would refuse both.
  if (location.protocol.startsWith("http")) {
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.append(manifest);
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.register(workerScript(), { updateViaCache: "none" }).then(takeOverWhenKept, () => {});
    }
  }

  // The worker's script, the one script address the page names: where the
  // browser enforces Trusted Types, as the page's security policy asks,
  // through the page's one policy, which lets in that address alone.
  function workerScript() {
    if (!window.trustedTypes) {
      return "sw.js";
    }
    const policy = window.trustedTypes.createPolicy("gjeje", {
      createScriptURL: (url) => {
        if (url !== "sw.js") {
          throw new TypeError(`gjeje loads no script from ${url}`);
        }
        return url;
      },
    });
    return policy.createScriptURL("sw.js");
  }

  // A new release's worker waits until a page of the old one has all its
  // files, as this page has once its script runs: then it takes over, the
  // game in this page plays on, and the next load is the new release.
  // Whether the release was found before this script ran or after, and
  // whether it has been installed by the time an event is seen, it is told
  // once it waits.
  function takeOverWhenKept(registration) {
    const takeOver = () => registration.waiting?.postMessage("take over");
    const watch = (worker) => worker?.addEventListener("statechange", takeOver);
    takeOver();
    watch(registration.installing);
    registration.addEventListener("updatefound", () => {
      takeOver();
      watch(registration.installing);
    });
  }

  try {
    compiled = new WebAssembly.Module(decoded(gjejeWasm));
  } catch (error) {
    failed(error);
  }
  if (compiled) {
    failure.hidden = true;
    start();
  }
})();
