// The table of sessions and their bind stage.
#include "bind_sessions.h"

#include <cstring>
#include <mutex>

namespace {

constexpr size_t kSessions = 8;

// A zero sessionNumber marks a free slot, which is how the zero-initialised table starts out.
struct Entry {
  const void* block;
  uint32_t sessionNumber;
  uint64_t lastUse;
  BindSessionState state;
};

struct Table {
  std::mutex lock;
  Entry entries[kSessions];
  uint64_t clock;
};

// Built on the first call; C++ makes that initialisation thread-safe.
Table& table() {
  static Table instance{};
  return instance;
}

// The caller must hold the table's lock, also while it uses the returned pointer.
Entry* find(Table& t, const HyvSessionBlock& session) {
  for (Entry& entry : t.entries)
    if (entry.block == &session && entry.sessionNumber == session.sessionNumber &&
        entry.sessionNumber != 0)
      return &entry;
  return nullptr;
}

}  // namespace

BindSessionState bindSessionState(const HyvSessionBlock& session) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Returned by value, so the caller can read it after the lock is released.
  BindSessionState state{};
  state.stage = BindStage::expectDefault;
  if (Entry* entry = find(t, session)) state = entry->state;
  return state;
}

void setBindSessionState(const HyvSessionBlock& session, const BindSessionState& state) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  Entry* entry = find(t, session);
  if (entry == nullptr) {
    // A slot of another block's session, or the least recently used one.
    entry = &t.entries[0];
    // Takes the first slot that is free or belongs to the same block, otherwise the one with the
    // lowest lastUse: of 5, 3 and 9 the slot with 3 goes. A displaced session is then unknown and
    // starts again at expectDefault.
    for (Entry& candidate : t.entries) {
      if (candidate.block == &session || candidate.sessionNumber == 0) {
        entry = &candidate;
        break;
      }
      if (candidate.lastUse < entry->lastUse) entry = &candidate;
    }
  }
  entry->block = &session;
  entry->sessionNumber = session.sessionNumber;
  // Only storing a state advances the clock; reading one does not renew its entry.
  entry->lastUse = ++t.clock;
  entry->state = state;
}

BindButton expectedButton(BindStage stage) {
  switch (stage) {
    case BindStage::expectBind:
      return BindButton::bind;
    case BindStage::expectClean:
      return BindButton::clean;
    case BindStage::expectDefault:
      break;
  }
  return BindButton::defaults;
}
