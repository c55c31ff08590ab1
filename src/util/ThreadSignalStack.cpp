/*
 * Maps a guard page plus kSize bytes and installs the part above the guard as the thread's
 * alternate signal stack. It keeps the previous setting so the destructor can put it back before
 * unmapping.
 */
#include "util/ThreadSignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

ThreadSignalStack::ThreadSignalStack() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The page below the stack stays inaccessible: a handler that overflows
  // the alternate stack faults there instead of writing over other memory.
  const size_t size = kSize + page;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  // On failure mapping_ stays null, so Active reports false and the destructor does nothing.
  if (mapping == MAP_FAILED) return;
  mprotect(mapping, page, PROT_NONE);

  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = kSize;
  stack_t previous{};
  if (sigaltstack(&stack, &previous) != 0) {
    munmap(mapping, size);
    return;
  }
  mapping_ = mapping;
  mappingSize_ = size;
  hadPrevious_ = !(previous.ss_flags & SS_DISABLE);
  previousBase_ = previous.ss_sp;
  previousSize_ = previous.ss_size;
  // SS_ONSTACK only reports that the old stack was in use and is not a flag to hand back to
  // sigaltstack, so it is cleared.
  previousFlags_ = previous.ss_flags & ~SS_ONSTACK;
}

ThreadSignalStack::~ThreadSignalStack() {
  if (!mapping_) return;
  stack_t restore{};
  if (hadPrevious_) {
    restore.ss_sp = previousBase_;
    restore.ss_size = previousSize_;
    restore.ss_flags = previousFlags_;
  } else {
    restore.ss_flags = SS_DISABLE;
  }
  sigaltstack(&restore, nullptr);
  munmap(mapping_, mappingSize_);
}
