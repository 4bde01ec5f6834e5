// The font configuration at the end of a program.
#pragma once

// Frees the font configuration before Qt's application object ends; a
// program calls it when its work is done, just before that object goes.
//
// Qt's font database frees the current font configuration when it ends, and
// asking for the current one loads it if nothing has yet: a run that drew no
// text (an empty command file, a command file that only opens and closes
// labels) read the whole configuration, its XML files and font caches, only
// to free it. An empty configuration is made current instead, which frees a
// configuration that was loaded, as Qt would have, and leaves Qt an empty one
// to free. Nothing may look for a font after this call.
void ReleaseFontConfiguration();
