#pragma once

// COM on a window's thread: apartment-threaded, as a thread with windows must be, without the old
// OLE1 DDE. The shell runs some of what it is asked (ShellExecuteW's handlers) through COM, and the
// chart's accessible object is a COM object. Initialised once per thread at the first such use, so
// that COM does not load with the first window.

// True when COM is ready on this thread (initialised here now or before).
bool ComReadyOnThisThread();
