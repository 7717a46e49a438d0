/*
 * Checks that a KernelScope changes the kernel choice of its own thread for as long as it lives.
 * Scopes are opened in nested blocks, and after each step the current set, and in places the
 * address of the active kernels, is compared with what the enclosing scope or the start-up choice
 * should give.
 */
#include "model/kernel_scope.h"

#include <gtest/gtest.h>
#include <thread>

#include "model/pixel_kernels.h"

namespace motes {
namespace {

using pixels::CurrentKernelSet;
using pixels::KernelScope;
using pixels::KernelSet;
using pixels::StartupKernelSet;

TEST(KernelScope, ScopesNestOnTheirThreadAndTheStartUpChoiceComesBack) {
  ASSERT_EQ(CurrentKernelSet(), StartupKernelSet());
  EXPECT_TRUE(pixels::KernelSetRuns(KernelSet::kGeneral));
  EXPECT_TRUE(pixels::KernelSetRuns(StartupKernelSet()));
  {
    const KernelScope general(KernelSet::kGeneral);
    EXPECT_EQ(CurrentKernelSet(), KernelSet::kGeneral);
    EXPECT_EQ(&pixels::ActiveKernels(), &pixels::GeneralKernels());
    // Another thread keeps the start-up choice.
    KernelSet seen = KernelSet::kGeneral;
    // The join ends the thread before seen is read, so the captured reference stays valid and
    // there is no race.
    std::thread([&seen] { seen = CurrentKernelSet(); }).join();
    EXPECT_EQ(seen, StartupKernelSet());
    {
      const KernelScope fast(KernelSet::kScalarFast);
      EXPECT_EQ(CurrentKernelSet(), KernelSet::kScalarFast);
    }
    EXPECT_EQ(CurrentKernelSet(), KernelSet::kGeneral);
  }
  EXPECT_EQ(CurrentKernelSet(), StartupKernelSet());
  EXPECT_EQ(&pixels::ActiveKernels(), &pixels::KernelsOf(StartupKernelSet()));
}

TEST(KernelScope, AFamilyTheProcessorCannotRunGivesTheFastestItCan) {
  // The count itself serves as a value past the runnable families.
  const auto beyond = static_cast<KernelSet>(pixels::kKernelSetCount);
  EXPECT_FALSE(pixels::KernelSetRuns(beyond));
  const KernelScope scope(beyond);
  EXPECT_EQ(CurrentKernelSet(), StartupKernelSet());
  EXPECT_EQ(&pixels::KernelsOf(beyond), &pixels::KernelsOf(StartupKernelSet()));
}

}  // namespace
}  // namespace motes
