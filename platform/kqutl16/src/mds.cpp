// Per-task and per-thread data. The task state is allocated with ramAlloc by the first
// mdsPerTaskInit of a thread and released by its matching mdsPerTaskTerm (or when the
// thread ends); the error factory is a per-thread object that always exists.
#include "kqutl16/mds.h"

#include <cstdint>
#include <new>

#include "kqutl16/errors.h"
#include "kqutl16/ram.h"
#include "task_state.h"
#include "winui/windows.h"

namespace {

struct TaskState {
  unsigned int nesting = 0;
  WvErrorList* currentList = nullptr;
};

// Owns the thread's task state, so that a thread that ends inside a task does not
// leak it.
struct TaskStateHolder {
  TaskState* state = nullptr;
  ~TaskStateHolder() {
    if (state != nullptr) {
      state->~TaskState();
      ramFree(state);
    }
  }
};

thread_local TaskStateHolder taskHolder;
thread_local WvErrorFactory errorFactory;

}  // namespace

WvErrorList** taskCurrentErrorList() {
  TaskState* state = taskHolder.state;
  return state ? &state->currentList : nullptr;
}

unsigned int mdsPerTaskInit() {
  if (taskHolder.state == nullptr) {
    void* block = ramAlloc(sizeof(TaskState));
    if (block == nullptr) return 0;
    taskHolder.state = new (block) TaskState();
  }
  ++taskHolder.state->nesting;
  return 1;
}

void mdsPerTaskTerm() {
  TaskState* state = taskHolder.state;
  if (state == nullptr) return;
  if (--state->nesting > 0) return;
  taskHolder.state = nullptr;
  state->~TaskState();
  ramFree(state);
}

int mdsCodePageModeOfThread() {
  switch (winuiSystemCodePage()) {
    case winuiCodePageUtf8: return mdsModeUtf8;
    case winuiCodePageShiftJis:
    case winuiCodePageGbk:
    case winuiCodePageBig5:
    case winuiCodePageEucKr: return mdsModeDoubleByte;
    case winuiCodePageSingleByte: break;
  }
  return mdsModeNone;
}

void* mdsGetPerThreadData(int kind) {
  switch (kind) {
    case mdsErrorFactory: return &errorFactory;
    case mdsCodePageMode: return reinterpret_cast<void*>(static_cast<intptr_t>(mdsCodePageModeOfThread()));
    default: return nullptr;
  }
}
