// Work a run is going to need, done ahead on a thread of its own while the
// run goes on (opening a library, finding the system's fonts). Whoever needs
// the result takes it as usual: what the work made is there, or is waited
// for under the lock of whatever makes it.
#pragma once

#include <functional>

// Starts work on a thread of its own.
void RunInBackground(std::function<void()> work);

// Waits until every work started has ended; the program's end waits too.
void WaitForBackgroundWork();
