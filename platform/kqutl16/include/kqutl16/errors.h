// Errors of a request: WvError, the list that holds them, and the error keeper that
// knows each thread's current list.
//
// The keeper's current list is per task (per thread, see mds.h): without a started task
// (mdsPerTaskInit) a thread has no current list and setErrorList does nothing. A list
// belongs to the request that created it; a list that is destroyed while registered is
// given up first. Not thread-safe beyond that: each thread works on its own list.
#pragma once
#include "kqutl16/object.h"

class KQ_API WvError : public WvObject {
 public:
  // Copies text (null counts as empty); when the copy cannot be allocated the error
  // text is empty.
  WvError(unsigned int id, const char* text);
  ~WvError() override;
  unsigned int getErrorId() const { return id_; }
  const char* getErrorText() const { return text_ ? text_ : ""; }

 private:
  unsigned int id_;
  char* text_;
};

class KQ_API WvErrorList : public WvArray {
 public:
  WvErrorList();  // the (null, 1) form; defined by the setup library, which exports it
  WvErrorList(void* owner, int ownsContents);
  ~WvErrorList() override;
  WvError* last() const;

 private:
  friend class WvErrorKeeper;
  void* owner_;
  WvErrorList* previous_ = nullptr;  // the list that was current before this one
};

class KQ_API WvErrorKeeper {
 public:
  // Makes list the calling thread's current list (the previous one is remembered and
  // restored by giveUpErrorList).
  static void setErrorList(WvErrorList* list);
  // When list is the current list, the previous one becomes current again.
  static void giveUpErrorList(WvErrorList* list);
  // Appends to the current list; without a current list the error is deleted.
  // 0 when kept, 1 otherwise.
  static unsigned int addError(WvError* error);
  // The last error of the current list, or null.
  static WvError* getLastError();
};

// The thread's error factory (mdsGetPerThreadData(0)). Its fifth virtual operation
// (counting the destructor as the first) makes a WvError.
class KQ_API WvErrorFactory : public WvObject {
 public:
  ~WvErrorFactory() override;
  int compare(const WvObject& other) const override;
  virtual const char* name() const;
  virtual unsigned int version() const;
  // A new error (null when out of memory); the three trailing arguments must be 0.
  virtual WvError* makeError(unsigned int id, const char* text, int, int, int);
};
