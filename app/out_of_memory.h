// The out-of-memory failure: one EOutOfMemory object, made at start-up, is what every
// exhausted allocation raises, so that raising it needs no memory.
//
// The allocator reaches it through the standard new-handler, which operator new
// calls only once malloc has failed. A replaced operator new would do the same, but
// it would take over every allocation of the process, the sanitizers' own checking
// allocator included, to act on the rare failing one; the handler costs one pointer
// store at start-up. It raises a failure not derived from std::bad_alloc, which is
// what this system catches: nothrow new still gives null (the library catches
// everything there), and nothing here catches std::bad_alloc.
#pragma once

#include "iniedit/exception.h"

namespace iniedit {

INIEDIT_DECLARE_FAILURE_CLASS(EHeapException, Exception);

class EOutOfMemory : public EHeapException {
 public:
  EOutOfMemory() : EHeapException("Out of memory") {}
  INIEDIT_FAILURE_CLASS_NAME(EOutOfMemory)
};

// Makes the EOutOfMemory object and has every exhausted allocation raise it, with
// the address of the raising handler as RaiseAddress.
void PrepareOutOfMemory();

// Releases the object; an exhausted allocation raises std::bad_alloc again.
void ReleaseOutOfMemory();

}  // namespace iniedit
