// Threads under the platform's names: CreateThread starts the routine at once, a thread
// handle is a tagged id, WaitForSingleObject waits for the thread to end.
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "handles.h"
#include "winui/winuser.h"

namespace {

// CreateThread files a shared record in the table and returns its index as a tagged handle; the
// new thread stores its exit code there and wakes the waiters. WaitForSingleObject and CloseHandle
// get back to the record through the handle. tableMutex guards the map and nextIndex, while each
// record's own mutex guards its result. Shared ownership lets a record outlive its table entry.
struct ThreadRecord {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  DWORD exitCode = 0;
  std::thread thread;
};

std::mutex tableMutex;
// The map is allocated once and not destroyed at exit: destroying a record whose std::thread is
// still joinable would end the process through std::terminate.
std::map<uint32_t, std::shared_ptr<ThreadRecord>>& table() {
  static auto* t = new std::map<uint32_t, std::shared_ptr<ThreadRecord>>;
  return *t;
}
uint32_t nextIndex = 1;

// Returns a counted reference, so a waiter keeps its record even if another thread closes the
// handle meanwhile.
std::shared_ptr<ThreadRecord> find(HANDLE handle) {
  uint32_t generation, index;
  if (!winui::splitHandle(handle, winui::kHandleTagThread, &generation, &index)) return nullptr;
  std::lock_guard<std::mutex> lock(tableMutex);
  auto it = table().find(index);
  return it == table().end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD, DWORD* threadId) {
  if (!routine) return nullptr;
  auto record = std::make_shared<ThreadRecord>();
  uint32_t index;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    index = nextIndex++ & static_cast<uint32_t>(winui::kHandleIndexMask);
    if (index == 0) index = nextIndex++;
    table()[index] = record;
  }
  // The record is captured by value, so it stays alive for the final store even after CloseHandle
  // has dropped the table entry.
  record->thread = std::thread([record, routine, parameter] {
    DWORD code = routine(parameter);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->exitCode = code;
    record->finished = true;
    record->done.notify_all();
  });
  if (threadId) *threadId = index;
  return winui::makeHandle(winui::kHandleTagThread, 1, index);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto record = find(handle);
  if (!record) return WAIT_FAILED;
  std::unique_lock<std::mutex> lock(record->mutex);
  if (milliseconds == INFINITE) {
    // The predicate covers a thread that finished before the wait began, as well as spurious
    // wakeups.
    record->done.wait(lock, [&] { return record->finished; });
    return WAIT_OBJECT_0;
  }
  return record->done.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return record->finished; })
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  uint32_t generation, index;
  if (!winui::splitHandle(handle, winui::kHandleTagThread, &generation, &index)) return FALSE;
  std::shared_ptr<ThreadRecord> record;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = table().find(index);
    if (it == table().end()) return FALSE;
    record = it->second;
    table().erase(it);
  }
  // A finished thread is joined; a running one goes on without its handle.
  bool finished;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    finished = record->finished;
  }
  // The std::thread must be joined or detached before the record dies. Joining is brief here,
  // since the routine has already returned.
  if (finished) record->thread.join();
  else record->thread.detach();
  return TRUE;
}

void Sleep(DWORD milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }

}  // extern "C"
