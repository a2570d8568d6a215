// Per-task and per-thread data. The task state is allocated with ramAlloc by the first
// mdsPerTaskInit of a thread and released by its matching mdsPerTaskTerm (or when the
// thread ends); the error factory is a per-thread object that always exists.
#include "kqutl16/mds.h"

#include <pthread.h>

#include <cstdint>
#include <new>

#include "kqutl16/errors.h"
#include "kqutl16/ram.h"
#include "os/code_page.h"
#include "task_state.h"

namespace {

struct TaskState {
  unsigned int nesting = 0;
  WvErrorList* currentList = nullptr;
};

// The thread's task state. No thread_local object here has a destructor: registering
// one allocates when the thread first touches it, and glibc aborts the process when that
// allocation fails. A thread that ends inside a task releases its state through the
// key's destructor instead.
thread_local TaskState* taskState = nullptr;
pthread_key_t taskKey;
pthread_once_t taskKeyOnce = PTHREAD_ONCE_INIT;
bool taskKeyMade = false;

void releaseTaskState(void* block) {
  auto* state = static_cast<TaskState*>(block);
  state->~TaskState();
  ramFree(state);
}

void makeTaskKey() { taskKeyMade = pthread_key_create(&taskKey, releaseTaskState) == 0; }

// The thread's error factory: made in place on first use and never destroyed (it holds
// nothing but its table of virtual functions).
alignas(WvErrorFactory) thread_local unsigned char errorFactoryStorage[sizeof(WvErrorFactory)];
thread_local WvErrorFactory* errorFactory = nullptr;

WvErrorFactory* threadErrorFactory() {
  if (!errorFactory) errorFactory = new (errorFactoryStorage) WvErrorFactory();
  return errorFactory;
}

}  // namespace

WvErrorList** taskCurrentErrorList() {
  TaskState* state = taskState;
  return state ? &state->currentList : nullptr;
}

unsigned int mdsPerTaskInit() {
  if (taskState == nullptr) {
    pthread_once(&taskKeyOnce, makeTaskKey);
    void* block = ramAlloc(sizeof(TaskState));
    if (block == nullptr) return 0;
    TaskState* state = new (block) TaskState();
    if (taskKeyMade && pthread_setspecific(taskKey, state) != 0) {
      releaseTaskState(state);
      return 0;
    }
    taskState = state;
  }
  ++taskState->nesting;
  return 1;
}

void mdsPerTaskTerm() {
  TaskState* state = taskState;
  if (state == nullptr) return;
  if (--state->nesting > 0) return;
  taskState = nullptr;
  if (taskKeyMade) pthread_setspecific(taskKey, nullptr);
  releaseTaskState(state);
}

int mdsCodePageModeOfThread() {
  switch (osSystemCodePage()) {
    case osCodePageUtf8: return mdsModeUtf8;
    case osCodePageShiftJis:
    case osCodePageGbk:
    case osCodePageBig5:
    case osCodePageEucKr: return mdsModeDoubleByte;
    case osCodePageSingleByte: break;
  }
  return mdsModeNone;
}

void* mdsGetPerThreadData(int kind) {
  switch (kind) {
    case mdsErrorFactory: return threadErrorFactory();
    case mdsCodePageMode: return reinterpret_cast<void*>(static_cast<intptr_t>(mdsCodePageModeOfThread()));
    default: return nullptr;
  }
}
