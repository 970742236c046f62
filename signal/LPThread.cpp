/*
 * Provides a named thread base: Start runs Execute on a new thread, Terminate only sets a flag
 * that Execute must poll, and WaitFor joins, which the destructor repeats.
 */
#include "signal/LPThread.h"

namespace tavrel {

void TLPThread::ReportThreadError(const TLPThreadError& AOnError, std::exception_ptr AError) noexcept {
  const char* unreported = " (no error handler)";
  // A handler that raises is caught here, so the function stays noexcept and the error is said
  // instead.
  try {
    if (AOnError) {
      AOnError(AError);
      return;
    }
  } catch (...) {
    unreported = " (its error handler failed)";
  }
  FUnreported.Say({FName, ": ", ExceptionText(AError), unreported});
}

TLPThread::~TLPThread() { WaitFor(); }

std::string TLPThread::GetComponentName(const TComponent* component) {
  if (!component) return {};
  return component->Name().empty() ? component->ClassName() : component->Name();
}

void TLPThread::Start(ThreadPriority APriority) {
  FThread = std::make_unique<Thread>(FName, APriority, [this](Thread&) { Execute(); });
}

void TLPThread::Terminate() { FTerminated.store(true); }
bool TLPThread::Terminated() const { return FTerminated.load(); }

void TLPThread::WaitFor() {
  if (FThread) FThread->Join();
}

void TLPThread::AnnounceThreadName() { SetCurrentThreadName(FName); }

}  // namespace tavrel
