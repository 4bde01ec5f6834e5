// What a run whose windows are never shown (a silent command-file run) leaves
// out of the windows it still makes.
#pragma once

// The style's standard pictures (an MDI child's title-bar buttons and system
// menu) are read from image files, and the first such read loads every
// image-format plug-in to find out what the file is. A run that shows no
// window gives those places empty icons instead; call it once the
// application object exists.
void LeaveOutStandardPictures();
