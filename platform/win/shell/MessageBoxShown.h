// A message-box hook's answer (see SetMessageBoxHook in MessageBox.h) that
// lets the box be shown after all: as a dialog, as it is to a user, whatever
// the Qt platform (the offscreen one too). The box then answers the button
// clicked in it, so that a test clicks the very buttons a user sees.
#pragma once

constexpr int MessageBoxShown = -1;
