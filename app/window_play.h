#pragma once
// The game in its window, shared by the desktop's executable and the phone's entry.
//
//   on_pause()               the pause key (Escape, a pad's Start, a phone's Back): closes the
//                            options panel where it is up, else the pause menu, where the pause
//                            button is shown (not during the rescue flight)
//   on_focus(focused)        the window losing or regaining the focus: the sound goes quiet
//                            until it is back, and losing it opens the pause menu
//   play_in_window(options)  a fresh process on the real clock, the start menu, and frames until
//                            the game quits; 1 when the menu cannot be opened or no window had
//
// A journal being recorded notes each call of the two handlers (platform/app/journal.h).
#include "platform/window/display.h"

namespace game {

void on_pause();
void on_focus(bool focused);
int play_in_window(const vd::window::Options& options);

}  // namespace game
