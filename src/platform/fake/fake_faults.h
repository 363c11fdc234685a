// Injected faults for the fake backend: every operation that changes the machine is counted by
// its kind and recorded, and a plan can make the Nth operation of one kind fail with a chosen
// system error, so a test can replay a whole run with exactly one failing step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ssi::fake {

enum class OperationKind {
  FileWrite,  // a file created or replaced (creation, or a copy onto it)
  FileDelete,
  FolderCreation,
  FolderRemoval,
  RegistryWrite,  // creating, writing or deleting keys and values
  ProfileWrite,
  SystemCall,  // the screen saver switch, starting programs, the shell's open
};

const char* OperationKindName(OperationKind kind);

struct Operation {
  OperationKind kind;
  int ordinal;         // 1 for the first operation of its kind in the run
  std::string target;  // the path, key or call it acted on
};

class FaultPlan {
 public:
  // The ordinal-th operation of kind fails with error (a system error number; for a file write
  // the disk-full error lets the file be created and fails its first write, as a full disk does).
  void FailNth(OperationKind kind, int ordinal, int32_t error);
  // Forgets the recorded operations and the counts; the planned fault stays.
  void Restart();
  // Forgets the planned fault too: nothing fails.
  void Clear();
  // Counts and records one operation; the error it must fail with, or 0.
  int32_t Check(OperationKind kind, const std::string& target);

  const std::vector<Operation>& operations() const { return operations_; }
  // The planned operation was reached (and failed).
  bool fired() const { return fired_; }

 private:
  std::vector<Operation> operations_;
  int counts_[7] = {};
  bool planned_ = false;
  OperationKind kind_ = OperationKind::FileWrite;
  int ordinal_ = 0;
  int32_t error_ = 0;
  bool fired_ = false;
};

}  // namespace ssi::fake
