// Private to the utility library: the calling thread's task state (see mds.h), as the
// error keeper reaches it. The state belongs to its thread; only that thread uses it.
#pragma once

class WvErrorList;

// The calling thread's current-error-list slot, or null when no task was started on
// this thread (mdsPerTaskInit).
WvErrorList** taskCurrentErrorList();
