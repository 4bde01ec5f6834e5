// The global state of the label model that lives for the whole process:
// the preferences with the definition files, the check-digit algorithms, the
// barcode engine and its formats, the tool-bar library, the label-file
// library and the application identifiers. They are made and released in a
// fixed order, each step logged to the run log.
#pragma once

#include <string>

// Builds the global state in its fixed order. Throws TXApplicationError when
// the start-up cannot go on.
void ConstructGlobals();
// Releases it in its fixed order.
void DestructGlobals();

// FORMATS.DEF of the shared folder into the global format list; throws
// TXApplicationError (after a message box unless started for automation)
// when not even the first format loads. The preferences call it while they
// are read (ConstructGlobals hands it to them).
void ReadFormatsDef(const std::string& sharedFolder, bool startedByOle);
