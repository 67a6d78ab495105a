#pragma once
// A pool of memory blocks of one size, for the small objects a plan holds by the hundred thousand
// (the yearly pays of the items and the payers of their share lists). A class hands its
// allocation to the pool through its own operator new and delete:
//
//   static void* operator new(std::size_t n) { return TFixedPool<sizeof(TPayer), alignof(TPayer)>::Alloc(n); }
//   static void operator delete(void* p, std::size_t n) { TFixedPool<...>::Free(p, n); }
//
// A request of another size (a derived class) goes to the general allocator, and so does every
// request in a build with the address sanitizer (unless Pooled is given), so that it still sees
// each object on its own.
//
// Each thread takes blocks from a list of its own, without a lock: the blocks it frees, then a
// run carved from a large slab. A block may be freed by another thread than the one that took it;
// it then joins that thread's list. A thread that ends hands its list over whole, and the others
// draw on such lists before they carve a new slab. Slabs are kept for the life of the process: a plan
// loaded again reuses the memory of the one before it.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace zq {

// Off in a build with the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFixedPoolOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kFixedPoolOn = false;
#else
inline constexpr bool kFixedPoolOn = true;
#endif
#else
inline constexpr bool kFixedPoolOn = true;
#endif

template <std::size_t Size, std::size_t Align, bool Pooled = kFixedPoolOn>
class TFixedPool {
  static constexpr std::size_t kAlign = Align < alignof(void*) ? alignof(void*) : Align;
  static constexpr std::size_t kBlock = (Size < sizeof(void*) ? sizeof(void*) : Size + kAlign - 1) / kAlign * kAlign;
  static constexpr std::size_t kSlabBytes = 256 * 1024;
  static constexpr std::size_t kPerSlab = kSlabBytes / kBlock > 0 ? kSlabBytes / kBlock : 1;

  struct Node {
    Node* Next;
  };

  // What no thread holds any more: the block lists of the threads that ended (each handed over
  // whole, without walking it), blocks freed by threads past their end, and every slab ever
  // carved. Made once and never freed, so that objects freed while the process ends still find it.
  struct Shared {
    std::mutex Lock;
    std::vector<Node*> Lists;
    Node* Loose = nullptr;
    std::vector<void*> Slabs;
  };
  static Shared& Common() {
    static Shared* s = new Shared;
    return *s;
  }

  enum : unsigned char { kFresh, kActive, kGone };
  // Trivially destructible, so that it stays usable after the thread's own end routine has run.
  struct Local {
    Node* Free;
    char* Next;  // the run of the current slab not handed out yet
    char* End;
    unsigned char State;
  };
  static inline thread_local constinit Local tl{nullptr, nullptr, nullptr, kFresh};

  // A list of the blocks of [from, to), which holds whole blocks.
  static Node* Chain(char* from, char* to) {
    Node* head = nullptr;
    for (char* at = to; at - from >= std::ptrdiff_t(kBlock);) {
      at -= kBlock;
      Node* n = reinterpret_cast<Node*>(at);
      n->Next = head;
      head = n;
    }
    return head;
  }

  // Hands the thread's blocks to the shared lists when the thread ends.
  struct Flusher {
    Flusher() = default;
    Flusher(const Flusher&) = delete;
    Flusher& operator=(const Flusher&) = delete;
    ~Flusher() {
      Node* rest = tl.Next != nullptr ? Chain(tl.Next, tl.End) : nullptr;
      Shared& s = Common();
      std::lock_guard<std::mutex> g(s.Lock);
      if (tl.Free != nullptr) s.Lists.push_back(tl.Free);
      if (rest != nullptr) s.Lists.push_back(rest);
      tl.Free = nullptr;
      tl.Next = tl.End = nullptr;
      tl.State = kGone;
    }
  };

  static void Activate() {
    static thread_local Flusher flusher;
    (void)flusher;
    tl.State = kActive;
  }

  // The next block when the thread's own list and run are used up.
  static void* Refill() {
    if (tl.State == kFresh) Activate();
    Shared& s = Common();
    std::lock_guard<std::mutex> g(s.Lock);
    Node* list = nullptr;
    if (s.Loose != nullptr) {
      list = s.Loose;
      s.Loose = nullptr;
    } else if (!s.Lists.empty()) {
      list = s.Lists.back();
      s.Lists.pop_back();
    }
    if (list == nullptr) {
      char* slab = static_cast<char*>(::operator new(kPerSlab * kBlock, std::align_val_t(kAlign)));
      s.Slabs.push_back(slab);
      if (tl.State == kActive) {
        tl.Next = slab + kBlock;
        tl.End = slab + kPerSlab * kBlock;
      } else {
        s.Loose = Chain(slab + kBlock, slab + kPerSlab * kBlock);
      }
      return slab;
    }
    // A thread past its end routine takes one block and leaves the rest shared.
    if (tl.State == kActive)
      tl.Free = list->Next;
    else
      s.Loose = list->Next;
    return list;
  }

public:
  static void* Alloc(std::size_t n) {
    if (!Pooled || n != Size) return ::operator new(n);
    if (tl.State == kActive) {
      if (Node* b = tl.Free) {
        tl.Free = b->Next;
        // The list runs through memory that has long left the cache: fetching the next block
        // now, its last cache line too, keeps the following request from waiting on it.
        __builtin_prefetch(tl.Free, 1);
        if constexpr (kBlock > 64) __builtin_prefetch(reinterpret_cast<char*>(tl.Free) + kBlock - 1, 1);
        // A list freed in one go (a plan's pays as the plan is closed) runs mostly through
        // neighbouring blocks: the block some way on is fetched before the list gets there. A
        // wrong guess costs nothing, as a fetch ahead never faults.
        __builtin_prefetch(reinterpret_cast<char*>(b) + 16 * kBlock, 1);
        return b;
      }
      if (tl.Next != tl.End) {
        void* b = tl.Next;
        tl.Next += kBlock;
        return b;
      }
    }
    return Refill();
  }

  static void Free(void* p, std::size_t n) noexcept {
    if (p == nullptr) return;
    if (!Pooled || n != Size) {
      ::operator delete(p);
      return;
    }
    Node* b = static_cast<Node*>(p);
    if (tl.State == kFresh) Activate();
    if (tl.State == kActive) {
      b->Next = tl.Free;
      tl.Free = b;
      return;
    }
    Shared& s = Common();
    std::lock_guard<std::mutex> g(s.Lock);
    b->Next = s.Loose;
    s.Loose = b;
  }

  // Slabs carved so far (for the tests).
  static std::size_t SlabCount() {
    Shared& s = Common();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Slabs.size();
  }
  static constexpr std::size_t BlocksPerSlab() { return kPerSlab; }
};

}  // namespace zq
