#pragma once

// The system DLLs the first window does not need are delay-loaded: the first call into one loads
// it. Should it be missing, that first call would raise an exception instead of returning, so a
// routine that calls into such a DLL asks here first and ends in its neutral result when the
// answer is false.

// True when the system DLL `name` (e.g. L"winhttp.dll") is loaded or loads now from the system
// folder; never from the program's folder or the current one.
bool SystemDllLoaded(const wchar_t* name);
