#pragma once

// Started on a console or a terminal of its own (a double-click on Windows,
// a desktop menu's terminal window on Linux), the game would vanish with
// its window the moment it ends, the last line unread: there it waits for
// one key first, and writes nothing more. Sharing the console or terminal
// with a shell, or with input or output redirected, it returns at once.
void keep_own_window_until_key();

// On a console of its own, the game's window is titled gjeje, not with the
// program's path; a console shared with a shell keeps its title.
void name_own_window();
