#include "foundation/ZQFixedPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace zq;

// Pooled on in every build, the sanitizer's too, so that the pool's own lists are checked here.
struct alignas(16) Rec {
  char bytes[40];
};
using RecPool = TFixedPool<sizeof(Rec), alignof(Rec), true>;

TEST(FixedPool, BlocksAreDistinctAlignedAndReused) {
  const std::size_t slabs = RecPool::SlabCount();
  const std::size_t n = RecPool::BlocksPerSlab() * 2 + 3;  // runs over into a third slab
  std::vector<void*> blocks;
  std::set<std::uintptr_t> seen;
  for (std::size_t i = 0; i < n; ++i) {
    void* p = RecPool::Alloc(sizeof(Rec));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(Rec), 0u);
    std::memset(p, int(i & 0xff), sizeof(Rec));  // the whole block is the caller's
    EXPECT_TRUE(seen.insert(reinterpret_cast<std::uintptr_t>(p)).second);
    blocks.push_back(p);
  }
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[sizeof(Rec) - 1], i & 0xff) << i;
  const std::size_t carved = RecPool::SlabCount();
  EXPECT_GE(carved - slabs, 2u);
  for (void* p : blocks) RecPool::Free(p, sizeof(Rec));
  // The same number again comes from the freed blocks, without a new slab.
  for (std::size_t i = 0; i < n; ++i) {
    blocks[i] = RecPool::Alloc(sizeof(Rec));
    EXPECT_EQ(seen.count(reinterpret_cast<std::uintptr_t>(blocks[i])), 1u);
  }
  EXPECT_EQ(RecPool::SlabCount(), carved);
  for (void* p : blocks) RecPool::Free(p, sizeof(Rec));
  RecPool::Free(nullptr, sizeof(Rec));
}

TEST(FixedPool, OtherSizesGoToTheGeneralAllocator) {
  const std::size_t slabs = RecPool::SlabCount();
  std::vector<void*> big;
  for (std::size_t i = 0; i < RecPool::BlocksPerSlab() + 1; ++i) big.push_back(RecPool::Alloc(sizeof(Rec) + 8));
  EXPECT_EQ(RecPool::SlabCount(), slabs);
  for (void* p : big) RecPool::Free(p, sizeof(Rec) + 8);
}

// Blocks freed by another thread than the one that took them, and the blocks of threads that
// end, stay usable; nothing is handed out twice.
TEST(FixedPool, ThreadsFreeEachOthersBlocks) {
  constexpr int kThreads = 4;
  const int perThread = int(RecPool::BlocksPerSlab()) + 10;
  std::vector<std::vector<void*>> taken(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        void* p = RecPool::Alloc(sizeof(Rec));
        std::memset(p, t, sizeof(Rec));
        taken[std::size_t(t)].push_back(p);
      }
    });
  for (auto& w : workers) w.join();
  workers.clear();
  // Each thread frees the blocks of the next one, then takes a few, and ends.
  std::vector<std::vector<void*>> again(kThreads);
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (void* p : taken[std::size_t((t + 1) % kThreads)]) RecPool::Free(p, sizeof(Rec));
      for (int i = 0; i < 5; ++i) again[std::size_t(t)].push_back(RecPool::Alloc(sizeof(Rec)));
    });
  for (auto& w : workers) w.join();
  std::set<void*> live;
  for (auto& v : again)
    for (void* p : v) EXPECT_TRUE(live.insert(p).second);
  // The ended threads' lists went to the shared one: this thread draws on them.
  std::vector<void*> mine;
  for (int i = 0; i < perThread; ++i) {
    mine.push_back(RecPool::Alloc(sizeof(Rec)));
    EXPECT_TRUE(live.insert(mine.back()).second);
  }
  for (void* p : mine) RecPool::Free(p, sizeof(Rec));
  for (auto& v : again)
    for (void* p : v) RecPool::Free(p, sizeof(Rec));
}

}  // namespace
