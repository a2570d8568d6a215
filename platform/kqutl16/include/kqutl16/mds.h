// Per-task and per-thread data of the utility library.
//
// A task is the work of one request on one thread: mdsPerTaskInit starts it (calls
// nest; each needs its mdsPerTaskTerm) and the error keeper's current list lives in it.
// All data here is per thread; nothing is shared between threads.
#pragma once
#include "kqutl16/export.h"

// Starts (or nests) the calling thread's task state. Nonzero when ready, 0 when the
// state could not be allocated.
KQ_API unsigned int mdsPerTaskInit();
// Undoes one mdsPerTaskInit; the last one releases the thread's task state.
KQ_API void mdsPerTaskTerm();

// Kinds of per-thread data.
enum : int {
  mdsErrorFactory = 0,  // the thread's WvErrorFactory (never null)
  mdsCodePageMode = 6,  // the code-page mode as an integer cast to a pointer
};
// Code-page modes (mdsCodePageMode).
enum : int {
  mdsModeNone = 0,        // single-byte code set (null)
  mdsModeDoubleByte = 1,  // a double-byte code page (see IsDBCSLeadByte)
  mdsModeUtf8 = 2,        // UTF-8
};
// The per-thread data of the given kind; null for an unknown kind.
KQ_API void* mdsGetPerThreadData(int kind);
// The code-page mode, the same as (int)(intptr_t)mdsGetPerThreadData(6).
KQ_API int mdsCodePageModeOfThread();
