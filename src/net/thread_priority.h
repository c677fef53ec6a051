#pragma once

// Puts the calling thread one step below normal priority: background watchers yield to the window.
void LowerThisThreadPriority();
