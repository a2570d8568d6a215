// Errors, error lists, the error keeper and the per-thread error factory.
//
// The keeper's registered lists form a chain through each list's previous_ pointer;
// the chain's head (the current list) lives in the thread's task state.
#include "kqutl16/errors.h"

#include <cstring>

#include "kqutl16/ram.h"
#include "task_state.h"

WvError::WvError(unsigned int id, const char* text) : id_(id), text_(nullptr) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  text_ = static_cast<char*>(ramAlloc(length + 1));
  if (text_ != nullptr) std::memcpy(text_, text, length + 1);
}

WvError::~WvError() { ramFree(text_); }

WvErrorList::WvErrorList(void* owner, int ownsContents) : WvArray(ownsContents), owner_(owner) {}

WvErrorList::~WvErrorList() { WvErrorKeeper::giveUpErrorList(this); }

WvError* WvErrorList::last() const {
  if (count() == 0) return nullptr;
  return dynamic_cast<WvError*>(at(count() - 1));
}

void WvErrorKeeper::setErrorList(WvErrorList* list) {
  WvErrorList** current = taskCurrentErrorList();
  if (current == nullptr || list == nullptr || *current == list) return;
  giveUpErrorList(list);  // a list is registered at most once
  list->previous_ = *current;
  *current = list;
}

void WvErrorKeeper::giveUpErrorList(WvErrorList* list) {
  WvErrorList** current = taskCurrentErrorList();
  if (current == nullptr || list == nullptr) return;
  // Unlink the list wherever it is in the chain, so that no stale pointer stays behind.
  for (WvErrorList** link = current; *link != nullptr; link = &(*link)->previous_) {
    if (*link == list) {
      *link = list->previous_;
      list->previous_ = nullptr;
      return;
    }
  }
}

unsigned int WvErrorKeeper::addError(WvError* error) {
  if (error == nullptr) return 1;
  WvErrorList** current = taskCurrentErrorList();
  if (current == nullptr || *current == nullptr || (*current)->add(error) != 0) {
    delete error;
    return 1;
  }
  return 0;
}

WvError* WvErrorKeeper::getLastError() {
  WvErrorList** current = taskCurrentErrorList();
  if (current == nullptr || *current == nullptr) return nullptr;
  return (*current)->last();
}

WvErrorFactory::~WvErrorFactory() = default;

int WvErrorFactory::compare(const WvObject& other) const { return WvObject::compare(other); }

const char* WvErrorFactory::name() const { return "WvErrorFactory"; }

unsigned int WvErrorFactory::version() const { return 1; }

WvError* WvErrorFactory::makeError(unsigned int id, const char* text, int, int, int) {
  return new WvError(id, text);
}
