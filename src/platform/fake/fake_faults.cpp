/*
 * Gives readable names for operation kinds and plans one injected failure. FaultPlan counts each
 * kind of operation on its own, logs every checked operation with its ordinal and target, and
 * returns the planned error code only for the chosen kind and ordinal.
 */
#include "platform/fake/fake_faults.h"

namespace ssi::fake {

const char* OperationKindName(OperationKind kind) {
  switch (kind) {
    case OperationKind::FileWrite:
      return "file write";
    case OperationKind::FileDelete:
      return "file delete";
    case OperationKind::FolderCreation:
      return "folder creation";
    case OperationKind::FolderRemoval:
      return "folder removal";
    case OperationKind::RegistryWrite:
      return "registry write";
    case OperationKind::ProfileWrite:
      return "profile write";
    case OperationKind::SystemCall:
      return "system call";
  }
  // Reached only by a value outside the enumerators.
  return "operation";
}

// Replaces any earlier plan, since only one can be active. Ordinals count from 1 within the kind.
void FaultPlan::FailNth(OperationKind kind, int ordinal, int32_t error) {
  planned_ = true;
  kind_ = kind;
  ordinal_ = ordinal;
  error_ = error;
  fired_ = false;
}

// Resets the counts and the log but keeps the plan, so the same failure can fire again on a new
// run.
void FaultPlan::Restart() {
  operations_.clear();
  for (int& count : counts_) count = 0;
  fired_ = false;
}

void FaultPlan::Clear() {
  Restart();
  planned_ = false;
}

// Example: after FailNth(FileWrite, 2, 5), the first file write returns 0 and the second returns 5
// and sets fired_. The third has ordinal 3 and returns 0.
int32_t FaultPlan::Check(OperationKind kind, const std::string& target) {
  const int ordinal = ++counts_[static_cast<int>(kind)];
  operations_.push_back({kind, ordinal, target});
  if (!planned_ || kind != kind_ || ordinal != ordinal_) return 0;
  fired_ = true;
  return error_;
}

}  // namespace ssi::fake
