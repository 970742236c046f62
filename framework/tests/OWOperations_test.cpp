/*
 * Checks the notify operations: each one made takes an ID from one counter shared by all classes;
 * OperationAs must give the same answer as dynamic_cast on the object that Instance returns;
 * constructors keep their arguments in public fields; and a Ref built from a raw pointer keeps the
 * operation alive. The ID tests set the counter first, so they do not depend on operations made
 * earlier in the run.
 */
#include "framework/OWOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <typeinfo>
#include <utility>

#include "platform/object.h"

namespace tavrel {
namespace {

TEST(OWOperations, IdsStartAtOneAndAreUniqueAcrossThreads) {
  SetNextOperationIDForTesting(1);
  EXPECT_EQ(MakeRef<TOWNotifyOperation>()->OperationID(), 1u);
  // Different classes draw on the same counter, so a stop made right after a notify gets the next
  // number, 2.
  EXPECT_EQ(MakeRef<TOWStopOperation>()->OperationID(), 2u);

  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread writes only to its own vector, so the threads share nothing but the ID counter
      // itself.
      for (int i = 0; i < kEach; ++i) ids[size_t(t)].push_back(MakeRef<TOWClockOperation>()->OperationID());
    });
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (auto& v : ids) all.insert(v.begin(), v.end());
  // Any ID handed out twice would make the set smaller than 4 × 2000 = 8000.
  EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

TEST(OWOperations, CounterWrapsAfterTheLargestId) {
  // Starts the counter at the largest 32-bit value to see what comes after it.
  SetNextOperationIDForTesting(0xFFFFFFFFu);
  EXPECT_EQ(MakeRef<TOWNotifyOperation>()->OperationID(), 0xFFFFFFFFu);
  // After 0xFFFFFFFF the next ID is 0, not a skip to 1.
  EXPECT_EQ(MakeRef<TOWNotifyOperation>()->OperationID(), 0u);
  EXPECT_EQ(MakeRef<TOWNotifyOperation>()->OperationID(), 1u);
}

TEST(OWOperations, ClassTestsIncludeDescendants) {
  struct Case {
    const char* name;
    Ref<IOWNotifyOperation> op;
    bool clock, start, stop;
  };
  const Case cases[] = {
      {"end-stop", MakeRef<TOWEndStopOperation>(), false, false, true},
      {"stop", MakeRef<TOWStopOperation>(), false, false, true},
      {"single", MakeRef<TOWSuppliedSingleOperation>(1.0f), true, false, false},
      {"bool", MakeRef<TOWSuppliedBoolOperation>(true), true, false, false},
      {"string", MakeRef<TOWSuppliedStringOperation>("x"), true, false, false},
      {"real", MakeRef<TOWSuppliedRealOperation>(1.0), true, false, false},
      {"value range", MakeRef<TOWSuppliedRealValueRangeOperation>(1, 0, 2), true, false, false},
      {"range", MakeRef<TOWSuppliedRealRangeOperation>(0, 2), true, false, false},
      {"start-rate", MakeRef<TOWStartRateOperation>(44100.0f), false, true, false},
      {"file end", MakeRef<TOWFileEndNoStopOperation>(), false, false, false},
      {"plain", MakeRef<TOWNotifyOperation>(), false, false, false},
  };
  for (const auto& c : cases) {
    // The casts are done on the object behind the interface, not on the interface pointer.
    TOWNotifyOperation* op = c.op->Instance();
    // A subclass answers as its base: end-stop counts as a stop, start-rate as a start, and every
    // supplied value as a clock.
    EXPECT_EQ(dynamic_cast<TOWClockOperation*>(op) != nullptr, c.clock) << c.name;
    EXPECT_EQ(dynamic_cast<TOWStartOperation*>(op) != nullptr, c.start) << c.name;
    EXPECT_EQ(dynamic_cast<TOWStopOperation*>(op) != nullptr, c.stop) << c.name;
  }
}

// Descendants that name no class bit of their own: asked for, they are
// found by the cast; as objects they carry their bases' bits.
struct LocalStop : TOWStopOperation {};
struct LocalSupplied : TOWSuppliedRealOperation {
  // MakeRef<LocalSupplied>() takes no arguments, so the value for the base is fixed here.
  LocalSupplied() : TOWSuppliedRealOperation(2.0) {}
};

// OperationAs answers what dynamic_cast answers, for every operation class
// asked as every other.
template <class... Asked>
void ExpectClassTestsAsTheCast(IOWNotifyOperation* op, const char* name) {
  (
      [&] {
        // The fold over the comma operator runs this lambda once for each type in Asked, so every
        // operation is asked as every class in the list.
        EXPECT_EQ(OperationAs<Asked>(op), dynamic_cast<Asked*>(op->Instance()))
            << name << " as " << typeid(Asked).name();
      }(),
      ...);
}

TEST(OWOperations, ClassTestsByBitAnswerAsTheCast) {
  // The pump outlives the operations that point at it for the whole test.
  TPersistent pump;
  const std::pair<const char*, Ref<IOWNotifyOperation>> ops[] = {
      {"plain", MakeRef<TOWNotifyOperation>()},
      {"clock", MakeRef<TOWClockOperation>()},
      {"supplied", MakeRef<TOWSuppliedOperation>()},
      {"single", MakeRef<TOWSuppliedSingleOperation>(1.0f)},
      {"bool", MakeRef<TOWSuppliedBoolOperation>(true)},
      {"string", MakeRef<TOWSuppliedStringOperation>("x")},
      {"real", MakeRef<TOWSuppliedRealOperation>(1.0)},
      {"value range", MakeRef<TOWSuppliedRealValueRangeOperation>(1, 0, 2)},
      {"range", MakeRef<TOWSuppliedRealRangeOperation>(0, 2)},
      {"start", MakeRef<TOWStartOperation>()},
      {"start-rate", MakeRef<TOWStartRateOperation>(44100.0f)},
      {"stop", MakeRef<TOWStopOperation>()},
      {"end-stop", MakeRef<TOWEndStopOperation>()},
      {"file end", MakeRef<TOWFileEndNoStopOperation>()},
      {"pump request",
       TOWPumpRequestOperation::CreateEx(&pump, TOWPumpType::ptMaster, TOWPumpPriority{1}, TOWDesiredRate{2.0f})},
      {"master pump", MakeRef<TOWMasterPumpOperation>(&pump)},
      {"local stop", MakeRef<LocalStop>()},
      {"local supplied", MakeRef<LocalSupplied>()},
  };
  for (const auto& [name, op] : ops)
    ExpectClassTestsAsTheCast<TOWNotifyOperation, TOWClockOperation, TOWSuppliedOperation, TOWSuppliedSingleOperation,
                              TOWSuppliedBoolOperation, TOWSuppliedStringOperation, TOWSuppliedRealOperation,
                              TOWSuppliedRealValueRangeOperation, TOWSuppliedRealRangeOperation, TOWStartOperation,
                              TOWStartRateOperation, TOWStopOperation, TOWEndStopOperation, TOWFileEndNoStopOperation,
                              TOWPumpRequestOperation, TOWMasterPumpOperation, LocalStop, LocalSupplied>(op.get(),
                                                                                                         name);
  // A null operation gives null rather than being dereferenced.
  EXPECT_EQ(OperationAs<TOWStopOperation>(static_cast<IOWNotifyOperation*>(nullptr)), nullptr);
}

TEST(OWOperations, ConstructorsStoreTheirArguments) {
  auto vr = MakeRef<TOWSuppliedRealValueRangeOperation>(1.5, 0, 10);
  EXPECT_EQ(vr->Value, 1.5);
  EXPECT_EQ(vr->Min, 0);
  EXPECT_EQ(vr->Max, 10);
  auto r = MakeRef<TOWSuppliedRealRangeOperation>(0, 10);
  EXPECT_EQ(r->Min, 0);
  EXPECT_EQ(r->Max, 10);

  // A pump request made with no arguments has no pump, ptNone, and zero priority and rate.
  auto plain = MakeRef<TOWPumpRequestOperation>();
  EXPECT_EQ(plain->Pump, nullptr);
  EXPECT_EQ(plain->PumpType, TOWPumpType::ptNone);
  EXPECT_EQ(plain->PumpPriority, 0);
  EXPECT_EQ(plain->DesiredRate, 0.0f);

  TPersistent pump;
  auto ex = TOWPumpRequestOperation::CreateEx(&pump, TOWPumpType::ptHardware, TOWPumpPriority{5}, TOWDesiredRate{1.0f});
  EXPECT_EQ(ex->Pump, &pump);
  EXPECT_EQ(ex->PumpType, TOWPumpType::ptHardware);
  EXPECT_EQ(ex->PumpPriority, 5);
  EXPECT_EQ(ex->DesiredRate, 1.0f);
  // Checked at compile time: TOWPumpPriority and TOWDesiredRate are distinct types, so passing
  // them in the wrong order does not compile.
  static_assert(!std::is_invocable_v<decltype(&TOWPumpRequestOperation::CreateEx), TObject*, TOWPumpType,
                                     TOWDesiredRate, TOWPumpPriority>,
                "the priority and the rate cannot be swapped");
}

// Adds one to a counter owned by the caller when destroyed; that int must outlive the object.
struct Counted : TOWNotifyOperation {
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }
  int* destroyed_;
};

TEST(OWOperations, AKeptReferenceKeepsTheOperationAfterTheDelivery) {
  int destroyed = 0;
  Ref<IOWNotifyOperation> kept;
  {
    Ref<IOWNotifyOperation> op = MakeRef<Counted>(&destroyed);
    // Building a new Ref from the raw pointer takes a second reference, as a receiver would to
    // keep an operation.
    auto receiver = [&](IOWNotifyOperation* o) { kept = Ref<IOWNotifyOperation>(o); };
    receiver(op.get());
  }
  // op went out of scope at the closing brace, but kept still holds the object, so nothing was
  // destroyed.
  EXPECT_EQ(destroyed, 0);
  EXPECT_NE(kept->Instance()->OperationID(), 0u);
  kept = nullptr;
  // Dropping the last reference destroys the operation exactly once.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace tavrel
