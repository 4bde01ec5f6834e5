// The system's fonts: found ahead of a run's first text, and the font
// configuration at the end of a program.
#pragma once

// Finds the system's fonts: reads the font configuration and fills Qt's font
// database, as the first text drawn or measured would. Safe on any thread
// (a text drawn meanwhile waits under the database's lock); needs Qt's
// application object. A run that is going to draw text calls it in the
// background (RunInBackground) while it starts.
void FindSystemFonts();

// Frees the font configuration before Qt's application object ends; a
// program calls it when its work is done, just before that object goes.
// Background work still running is waited for first.
//
// Qt's font database frees the current font configuration when it ends, and
// asking for the current one loads it if nothing has yet: a run that drew no
// text (an empty command file, a command file that only opens and closes
// labels) read the whole configuration, its XML files and font caches, only
// to free it. An empty configuration is made current instead, which frees a
// configuration that was loaded, as Qt would have, and leaves Qt an empty one
// to free. Nothing may look for a font after this call.
void ReleaseFontConfiguration();
