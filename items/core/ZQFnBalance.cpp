// The balance store: values, years, accounts, the balance's name list and index, copying and
// posting.
#include "items/core/ZQFnBalance.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_AlcCls.h"  // StochasticRun
#include "foundation/ZQFnEntries.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// TPersonItems

const std::string& TPersonItems::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLines[std::size_t(Index)].first;
}

TFinItem* TPersonItems::Objects(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLines[std::size_t(Index)].second;
}

int TPersonItems::AddObject(const std::string& S, TFinItem* Item) {
  fLines.emplace_back(S, Item);
  return Count() - 1;
}

TFinItem* TPersonItems::Find(std::int32_t PeopleID) const {
  const std::string key = std::to_string(PeopleID);
  for (const auto& l : fLines)
    if (l.first == key) return l.second;
  return nullptr;
}

void TPersonItems::List(std::int32_t PeopleID, TFinItemList& Lst) const {
  Lst.Clear();
  const std::string key = std::to_string(PeopleID);
  for (const auto& l : fLines)
    if (l.first == key) Lst.Add(l.second);
}

// ---------------------------------------------------------------------------------------------
// TFinItemVals

TFinItemVal* TFinItemVals::push_back(const TFinItemVal& V) {
  fVals.push_back(V);
  if (fIndexed) {
    if (fVals.size() * 2 > fIndex->size())
      fIndexed = false;  // built again, larger, by the next search
    else
      IndexAt(std::uint32_t(fVals.size() - 1));
  }
  return &fVals.back();
}

void TFinItemVals::IndexAt(std::uint32_t At) const {
  std::vector<std::uint32_t>& t = *fIndex;
  const TFinItemVal& v = fVals[At];
  const std::size_t mask = t.size() - 1;
  for (std::size_t i = Slot(v.PeopleID, v.FinItemID, mask);; i = (i + 1) & mask) {
    if (t[i] == 0) {
      t[i] = At + 1;
      return;
    }
    const TFinItemVal& o = fVals[t[i] - 1];
    if (o.PeopleID == v.PeopleID && o.FinItemID == v.FinItemID) return;
  }
}

void TFinItemVals::BuildIndex() const {
  std::size_t size = 64;
  while (size < fVals.size() * 4) size *= 2;
  if (fIndex)
    fIndex->assign(size, 0);
  else
    fIndex = std::make_unique<std::vector<std::uint32_t>>(size, 0);
  fIndexed = true;
  for (std::size_t i = 0; i < fVals.size(); ++i) IndexAt(std::uint32_t(i));
}

TFinItemVal* TFinItemVals::FindAt(std::int32_t PeopleID, std::int32_t FinItemID) const {
  if (fVals.size() < kIndexFrom) {
    for (const TFinItemVal& v : fVals)
      if (v.PeopleID == PeopleID && v.FinItemID == FinItemID) return const_cast<TFinItemVal*>(&v);
    return nullptr;
  }
  if (!fIndexed) BuildIndex();
  const std::vector<std::uint32_t>& t = *fIndex;
  const std::size_t mask = t.size() - 1;
  for (std::size_t i = Slot(PeopleID, FinItemID, mask);; i = (i + 1) & mask) {
    if (t[i] == 0) return nullptr;
    const TFinItemVal& v = fVals[t[i] - 1];
    if (v.PeopleID == PeopleID && v.FinItemID == FinItemID) return const_cast<TFinItemVal*>(&v);
  }
}

// ---------------------------------------------------------------------------------------------
// TAccountDate

// The records of account years, and the accounts, live in 2 MB blocks of their own rather than
// among the many small item values posted beside them: a projection's balance holds hundreds of
// thousands of years, and a lookup by account and year lands on one at random. Packed together
// (and on huge pages where the kernel grants them) they take far fewer cache lines and address
// translations than when scattered over the heap. A block goes back to the system when its last
// object is freed.
namespace {

template <class T>
class TBlockPool {
public:
  static constexpr std::size_t kBlockSize = std::size_t(2) << 20;
  // Slots are whole cache lines, so that an object starts on a line of its own.
  static constexpr std::size_t kSlotSize = (sizeof(T) + 63) / 64 * 64;

  void* Allocate() {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fCurrent || !HasRoom(fCurrent)) fCurrent = NextBlock();
    Block* b = fCurrent;
    void* p;
    if (b->FreeList) {
      p = b->FreeList;
      Unpoison(p, sizeof(void*));
      b->FreeList = *static_cast<void**>(p);
    } else {
      p = reinterpret_cast<char*>(b) + kFirstSlot + b->Bumped * kSlotSize;
      ++b->Bumped;
    }
    ++b->Live;
    Unpoison(p, kSlotSize);
    return p;
  }

  void Free(void* p) {
    std::lock_guard<std::mutex> lock(fMutex);
    Block* b = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlockSize - 1));
    *static_cast<void**>(p) = b->FreeList;
    b->FreeList = p;
    Poison(p, kSlotSize);
    if (--b->Live == 0 && b != fCurrent) {
      std::erase(fWithRoom, b);
      Release(b);
      return;
    }
    if (!b->InWithRoom && b != fCurrent) {
      b->InWithRoom = true;
      fWithRoom.push_back(b);
    }
  }

private:
  struct Block {
    void* FreeList = nullptr;
    std::size_t Bumped = 0;  // slots handed out from the untouched end so far
    std::size_t Live = 0;
    bool InWithRoom = false;
  };
  static constexpr std::size_t kFirstSlot = (sizeof(Block) + 63) / 64 * 64;
  static constexpr std::size_t kSlots = (kBlockSize - kFirstSlot) / kSlotSize;

  static bool HasRoom(const Block* b) { return b->FreeList || b->Bumped < kSlots; }

  Block* NextBlock() {
    // The block given up keeps its records; it is taken again once some of them are freed.
    while (!fWithRoom.empty()) {
      Block* b = fWithRoom.back();
      fWithRoom.pop_back();
      b->InWithRoom = false;
      if (HasRoom(b)) return b;
    }
    void* mem = std::aligned_alloc(kBlockSize, kBlockSize);
    if (!mem) throw std::bad_alloc();
    madvise(mem, kBlockSize, MADV_HUGEPAGE);  // a hint; without huge pages nothing changes
    Block* b = new (mem) Block();
    Poison(reinterpret_cast<char*>(b) + kFirstSlot, kSlots * kSlotSize);
    return b;
  }

  static void Release(Block* b) {
    Unpoison(b, kBlockSize);
    b->~Block();
    std::free(b);
  }

  // Under the address sanitizer a free slot is poisoned, so that a record used after it was
  // freed is reported as it would be from the heap.
  static void Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
  }
  static void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
  }

  std::mutex fMutex;
  Block* fCurrent = nullptr;
  std::vector<Block*> fWithRoom;  // blocks other than the current one with free slots
};

template <class T>
TBlockPool<T>& BlockPool() {
  // Never destroyed: objects of balances freed during the program's shutdown still return here.
  static TBlockPool<T>* pool = new TBlockPool<T>();
  return *pool;
}

}  // namespace

void* TAccountDate::operator new(std::size_t Size) {
  if (Size != sizeof(TAccountDate)) return ::operator new(Size);
  return BlockPool<TAccountDate>().Allocate();
}

void TAccountDate::operator delete(void* P, std::size_t Size) noexcept {
  if (!P) return;
  if (Size != sizeof(TAccountDate)) return ::operator delete(P);
  BlockPool<TAccountDate>().Free(P);
}

void* TAccount::operator new(std::size_t Size) {
  if (Size != sizeof(TAccount)) return ::operator new(Size);
  return BlockPool<TAccount>().Allocate();
}

void TAccount::operator delete(void* P, std::size_t Size) noexcept {
  if (!P) return;
  if (Size != sizeof(TAccount)) return ::operator delete(P);
  BlockPool<TAccount>().Free(P);
}

std::atomic<std::uint64_t> TAccountDate::sStamp{1};

TAccountDate::TAccountDate(TDateTime adtPay) : Year(YearOf(adtPay)), dtPay(adtPay) {}

TAccountDate::TAccountDate(std::int32_t aYear, TDateTime adtPay) : Year(aYear), dtPay(adtPay) {}

const TAccountVal* TAccountDate::AccountVal(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return Data() + Index;
}

const TFinItemVal* TAccountDate::FinItemVal(int Index) const {
  if (Index < 0 || Index >= FICount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FinItemVals[std::size_t(Index)];
}

const TFinItemVal* TAccountDate::AppendFinItem(const TFinItemVal& V) {
  Touch();
  return FinItemVals.push_back(V);
}

void TAccountDate::SetFinItemValAt(int Index, double Val) {
  if (Index < 0 || Index >= FICount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  Touch();
  FinItemVals.At(std::size_t(Index))->fVal = Val;
}

void TAccountDate::EraseFinItemVal(int Index) {
  if (Index < 0 || Index >= FICount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  Touch();
  FinItemVals.erase(std::size_t(Index));
}

double TAccountDate::TotalVal() const {
  double t = 0;
  for (const TAccountVal* v : *this) t += v->fVal;
  return t;
}

namespace {

// What the balance holds of a value: a value that is not finite (an overflow of figures taken to
// their edges) is held at the edge of the range a plan stores, and one that is not a number as 0,
// so that no total that reads the balance becomes one.
inline double Held(double Val) {
  if (std::isfinite(Val)) [[likely]]
    return Val;
  constexpr double kEdge = 999999999999.0;
  return std::isnan(Val) ? 0 : (Val > 0 ? kEdge : -kEdge);
}

}  // namespace

const TAccountVal* TAccountDate::Add(std::int32_t PeopleID, double Val) {
  Touch();
  return AddVal(PeopleID, Val);
}

TAccountVal* TAccountDate::AddVal(std::int32_t PeopleID, double Val) {
  Val = Held(Val);
  if (fCount == fCapacity) {
    const std::uint32_t cap = fCapacity * 2;
    auto grown = std::make_unique<TAccountVal[]>(cap);
    std::copy(Data(), Data() + fCount, grown.get());
    fHeap = std::move(grown);
    fCapacity = cap;
  }
  TAccountVal* v = Data() + fCount++;
  *v = TAccountVal(PeopleID, Val);
  return v;
}

const TFinItemVal* TAccountDate::AddFinItem(std::int32_t PeopleID, double Val, std::int32_t FinItemID,
                                            bool SumVal, std::int32_t OwnerID) {
  if (StochasticRun) return nullptr;
  Touch();
  Val = Held(Val);
  if (TFinItemVal* r = FinItemVals.FindAt(PeopleID, FinItemID)) {
    r->fVal = Held(SumVal ? r->fVal + Val : Val);
    return r;
  }
  TFinItemVal v(PeopleID, Val, FinItemID);
  v.OwnerID = OwnerID;
  return FinItemVals.push_back(v);
}

double TAccountDate::GetPeopleFinItemVal(std::int32_t PeopleID, std::int32_t FinItemID) const {
  const TFinItemVal* r = FinItemVals.Find(PeopleID, FinItemID);
  return r ? r->fVal : 0;
}

TAccountVal* TAccountDate::FindInHeap(std::int32_t PeopleID) const {
  TAccountVal* const v = fHeap.get();
  for (std::uint32_t i = 0; i < fCount; ++i)
    if (v[i].PeopleID == PeopleID) return v + i;
  return nullptr;
}

double TAccountDate::FindVal(std::int32_t PeopleID) const {
  const TAccountVal* v = Find(PeopleID);
  return v ? v->fVal : 0;
}

double TAccountDate::FindVal(std::span<const std::int32_t> PeopleIDs) const {
  double s = 0;
  for (std::int32_t id : PeopleIDs) s += FindVal(id);
  return s;
}

const TAccountVal* TAccountDate::SumVal(std::int32_t PeopleID, double Val) {
  Touch();
  if (TAccountVal* v = FindIn(PeopleID)) {
    v->fVal = Held(v->fVal + Val);
    return v;
  }
  return AddVal(PeopleID, Val);
}

const TAccountVal* TAccountDate::SetVal(std::int32_t PeopleID, double Val) {
  Touch();
  if (TAccountVal* v = FindIn(PeopleID)) {
    v->fVal = Held(Val);
    return v;
  }
  return AddVal(PeopleID, Val);
}

bool TAccountDate::PutVal(std::int32_t PeopleID, double Val) {
  TAccountVal* v = FindIn(PeopleID);
  if (!v) return false;
  Touch();
  v->fVal = Val;
  return true;
}

void TAccountDate::SumFinVals(std::int32_t PeopleID, TModelData* md) {
  Touch();
  if (!FinItemSums)
    FinItemSums.fP = std::make_unique<TFinItemVals>();
  else
    FinItemSums.fP->clear();
  TFinItemVals& sums = *FinItemSums.fP;
  for (const TFinItemVal* r : FinItemVals) {
    if (PeopleID != -1) {
      if (r->PeopleID == PeopleID) sums.push_back(TFinItemVal(r->PeopleID, r->fVal, r->FinItemID));
      continue;
    }
    const TParticipant* p = md ? md->GetParticipantByID(r->PeopleID) : nullptr;
    if (!p || p->Status() != PEOPLE_PRT) continue;
    TFinItemVal* same = nullptr;
    for (std::size_t i = 0; i < sums.size(); ++i)
      if (sums.At(i)->FinItemID == r->FinItemID) {
        same = sums.At(i);
        break;
      }
    if (same)
      same->fVal += r->fVal;
    else
      sums.push_back(TFinItemVal(r->PeopleID, r->fVal, r->FinItemID));
  }
}

void TAccountDate::Assign(const TAccountDate* Src, bool AssignAll) {
  Touch();
  if (AssignAll) {
    FinItemVals.clear();
    if (FinItemSums) FinItemSums.fP->clear();
    fCount = 0;
  }
  if (!Src) return;
  const std::uint32_t n = Src->fCount;
  if (!AssignAll) {
    // By position, each value copied before it is added, so that a year may append its own values.
    for (std::uint32_t i = 0; i < n; ++i) {
      const TAccountVal v = Src->Data()[i];
      AddVal(v.PeopleID, v.fVal);
    }
    return;
  }
  // This year was emptied above: the values are written in place, each as Add makes it, into
  // the room Add would have grown to.
  if (n > fCapacity) {
    std::uint32_t cap = fCapacity;
    while (cap < n) cap *= 2;
    fHeap = std::make_unique<TAccountVal[]>(cap);
    fCapacity = cap;
  }
  TAccountVal* to = Data();
  const TAccountVal* from = Src->Data();
  for (std::uint32_t i = 0; i < n; ++i) to[i] = TAccountVal(from[i].PeopleID, Held(from[i].fVal));
  fCount = n;
  // This year's item values and sums were emptied above: the copies take every field.
  FinItemVals.assign(Src->FinItemVals);
  if (Src->FinItemSums) {
    if (!FinItemSums) FinItemSums.fP = std::make_unique<TFinItemVals>();
    FinItemSums.fP->assign(*Src->FinItemSums);
  }
}

void TAccountDate::CopyWhole(const TAccountDate& Src) {
  Assign(&Src, true);
  if (!Src.FinItemSums) FinItemSums.fP.reset();
}

bool TAccountDate::HoldsCopyOf(const TAccountDate& Src) const {
  // The copy holds each person value as an added one is held, and takes the item values and sums
  // as they are, no sums where Src has none.
  if (fCount != Src.fCount) return false;
  const TAccountVal* d = Data();
  const TAccountVal* s = Src.Data();
  for (std::uint32_t i = 0; i < fCount; ++i) {
    const double h = Held(s[i].fVal);
    if (d[i].PeopleID != s[i].PeopleID || std::memcmp(&d[i].fVal, &h, sizeof h) != 0) return false;
  }
  if (!TFinItemVals::SameBytes(FinItemVals, Src.FinItemVals)) return false;
  if (!Src.FinItemSums || !FinItemSums) return !Src.FinItemSums && !FinItemSums;
  return TFinItemVals::SameBytes(*FinItemSums.fP, *Src.FinItemSums);
}

void TAccountDate::CopyOf(const TAccountDate& Src, std::uint64_t CopyStamp) {
  // A copy made or found before stands while neither year was changed since: a change takes the
  // stamp that stands, and every stamp after the copy's is later than it.
  if (StillCopyOf(Src)) return;
  if (!HoldsCopyOf(Src)) CopyWhole(Src);
  fCopyOf = &Src;
  fCopiedAt = CopyStamp;
}

// ---------------------------------------------------------------------------------------------
// TAccount

namespace {
const char* const kDuplicateYear = "Duplicate Year in TAccount";
}

TAccountDate* TAccount::AccountDate(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fYears[std::size_t(Index)].get();
}

void TAccountDate::Renew(std::int32_t aYear, TDateTime adtPay) {
  fCount = 0;
  fCapacity = kInlineVals;
  fHeap.reset();
  fWritten = Stamp();
  fCopyOf = nullptr;
  fCopiedAt = 0;
  Year = aYear;
  dtPay = adtPay;
  FinItemVals.clear();
  FinItemSums.fP.reset();
}

std::unique_ptr<TAccountDate> TAccount::TakeYear(std::int32_t Year, TDateTime Date) {
  const std::int64_t at = std::int64_t(Year) - fSpareFirst;
  if (at >= 0 && at < std::int64_t(fSpareYears.size()))
    if (std::unique_ptr<TAccountDate>& kept = fSpareYears[std::size_t(at)]) {
      std::unique_ptr<TAccountDate> y = std::move(kept);
      y->Renew(Year, Date);
      return y;
    }
  return std::unique_ptr<TAccountDate>(new TAccountDate(Year, Date));
}

std::unique_ptr<TAccountDate> TAccount::NewYear(std::int32_t Year) {
  // EncodeDate raises the platform's date error for a year outside 1..9999.
  const TDateTime date = EncodeDate(Year, 12, 31);
  return TakeYear(YearOf(date), date);
}

void TAccount::Clear() {
  fYearCache.fill(TYearSlot{});
#if defined(__SANITIZE_ADDRESS__)
  fYearIndex.clear();
  // Under the address sanitizer the records are freed, so that a year used after its account gave
  // it up is reported.
  fYears.clear();
#else
  if (fYears.empty()) return;
  // The span of the years kept starts at the first year kept or given up now (a year given up is
  // never kept already: it was taken out as the account added it again). The years are read
  // from the index, beside each other, not from the records.
  std::int32_t first = fYearIndex.front().Year;
  const bool anyKept = std::any_of(fSpareYears.begin(), fSpareYears.end(), [](const auto& k) { return bool(k); });
  if (!anyKept) fSpareYears.clear();
  if (anyKept) first = std::min(first, fSpareFirst);
  if (anyKept && first < fSpareFirst) {
    // The years kept move up by the years the span now starts earlier; those beyond it are freed.
    const std::size_t shift = std::size_t(fSpareFirst - first);
    std::vector<std::unique_ptr<TAccountDate>> moved(std::min(shift + fSpareYears.size(), std::size_t(kSpareSpan)));
    for (std::size_t i = 0; i + shift < moved.size(); ++i) moved[i + shift] = std::move(fSpareYears[i]);
    fSpareYears.swap(moved);
  }
  fSpareFirst = first;
  for (std::size_t k = 0; k < fYears.size(); ++k) {
    const std::int64_t at = std::int64_t(fYearIndex[k].Year) - first;
    if (at >= kSpareSpan) continue;  // freed with fYears below
    if (std::size_t(at) >= fSpareYears.size()) fSpareYears.resize(std::size_t(at) + 1);
    fSpareYears[std::size_t(at)] = std::move(fYears[k]);
  }
  fYears.clear();
  fYearIndex.clear();
#endif
}

bool TAccount::FindYearIndex(std::int32_t Year, int Hi, int& Index) const {
  int lo = 0, hi = Hi;
  bool found = false;
  const TYearSlot* keys = fYearIndex.data();
  while (hi >= lo) {
    const int mid = (lo + hi) / 2;
    const std::int32_t y = keys[mid].Year;
    if (y < Year) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (y == Year) {
        found = true;
        lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

TAccountDate* TAccount::InsertYear(int Index, std::int32_t Year) {
  auto y = NewYear(Year);
  TAccountDate* r = y.get();
  fYearIndex.insert(fYearIndex.begin() + Index, TYearSlot{Year, r});
  fYears.insert(fYears.begin() + Index, std::move(y));
  if (TYearSlot& c = fYearCache[std::uint32_t(Year) % kYearCacheSize]; !c.Date) c = TYearSlot{Year, r};
  return r;
}

TAccountDate* TAccount::Add(std::int32_t Year) {
  if (fYears.empty() || fYearIndex.back().Year < Year) return InsertYear(Count(), Year);
  if (fYearIndex.back().Year == Year) throw EListError(kDuplicateYear);
  int idx = 0;
  if (FindYearIndex(Year, Count() - 2, idx)) throw EListError(kDuplicateYear);
  return InsertYear(idx, Year);
}

TAccountDate* TAccount::FindBySearch(std::int32_t Year) const {
  if (fYearIndex.empty()) return nullptr;
  if (fYearIndex.back().Year == Year) return fYearIndex.back().Date;
  int idx = 0;
  return FindYearIndex(Year, Count() - 1, idx) ? fYearIndex[std::size_t(idx)].Date : nullptr;
}

TAccountDate* TAccount::FindOrAdd(std::int32_t Year) {
  if (fYearIndex.empty() || fYearIndex.back().Year < Year) return InsertYear(Count(), Year);
  if (fYearIndex.back().Year == Year) return fYearIndex.back().Date;
  if (TAccountDate* d = Cached(Year)) return d;
  int idx = 0;
  if (FindYearIndex(Year, Count() - 2, idx)) return fYearIndex[std::size_t(idx)].Date;
  return InsertYear(idx, Year);
}

double TAccount::FindVal(std::int32_t Year, std::int32_t PeopleID) const {
  const TAccountDate* y = Find(Year);
  return y ? y->FindVal(PeopleID) : 0;
}

double TAccount::FindValX(std::int32_t Year, std::span<const std::int32_t> PeopleIDs) const {
  const TAccountDate* y = Find(Year);
  return y ? y->FindVal(PeopleIDs) : 0;
}

void TAccount::Assign(const TAccount* Src, bool AssignAll, std::int32_t YearTo) {
  Accounts.clear();
  Clear();
  if (!Src || Src == this) return;
  Accounts = Src->Accounts;
  // The source's years are ascending and each held once, so each copy goes at the end, dated
  // 31 December of its year as Add dates it: the date of a year that follows the one before is
  // that date plus the days of its year.
  fYears.reserve(Src->fYears.size());
  fYearIndex.reserve(Src->fYears.size());
  std::int32_t lastYear = 0;
  TDateTime lastDate = 0;
  for (const auto& sy : Src->fYears) {
    const std::int32_t y = sy->Year;
    if (YearTo != -1 && y > YearTo) continue;
    TDateTime d;
    if (!fYears.empty() && y == lastYear + 1)
      d = lastDate + (IsLeapYear(y) ? 366 : 365);
    else
      d = EncodeDate(y, 12, 31);
    lastYear = y;
    lastDate = d;
    std::unique_ptr<TAccountDate> copy = TakeYear(y, d);
    TAccountDate* r = copy.get();
    fYearIndex.push_back(TYearSlot{y, r});
    fYears.push_back(std::move(copy));
    if (TYearSlot& c = fYearCache[std::uint32_t(y) % kYearCacheSize]; !c.Date) c = TYearSlot{y, r};
    r->Assign(sy.get(), AssignAll);
  }
}

void TAccount::AssignYear(const TAccount* Src, std::int32_t Year) {
  const TAccountDate* src = Src ? Src->Find(Year) : nullptr;
  TAccountDate* dst = Find(Year);
  if (dst) dst->Clear();
  if (src) {
    if (!dst) dst = Add(Year);
    dst->Assign(src, true);
  }
}

void TAccount::AddAccounts(const std::string& sAccounts) {
  std::string rest = sAccounts;
  while (!rest.empty()) {
    const std::string token = ExtractToken(rest, ",");
    if (token.empty()) continue;
    const std::string probe = "," + Accounts + ",";
    if (probe.find("," + token + ",") == std::string::npos) Accounts += "," + token;
  }
}

TColor TAccount::GetColor() const {
  std::string rest = Accounts;
  const TEntries* chart = CurEntries;
  while (!rest.empty()) {
    const std::string token = ExtractLastToken(rest, ",");
    TColor c = 0;
    if (chart)
      if (const TAcc* a = chart->lAcc.Find(token)) c = a->GetColor(0);
    if (c != 0 && CountTokens(token, "_") >= 2) return c;
  }
  return 0;
}

std::string TAccount::GetZOLTID(const std::string& ID) { return ID == "FA1" ? "IA" : ID; }

void TAccount::ClearX(std::int32_t PeopleID) {
  for (const auto& y : fYears) {
    // Keep every other person's values in their order.
    std::vector<std::pair<std::int32_t, double>> keep;
    for (const auto& v : *y)
      if (v->PeopleID != PeopleID) keep.emplace_back(v->PeopleID, v->fVal);
    if (static_cast<int>(keep.size()) == y->Count()) continue;
    y->Clear();
    for (const auto& k : keep) y->Add(k.first, k.second);
  }
}

// ---------------------------------------------------------------------------------------------
// TBalance

void TAccountNameIndex::Put(const std::string& Name, TAccount* Account) {
  if ((fCount + 1) * 2 > fSlots.size()) Grow();
  const TNameKey k = Key(Name);
  const std::size_t mask = fSlots.size() - 1;
  for (std::size_t i = k.Hash & mask;; i = (i + 1) & mask) {
    Slot& s = fSlots[i];
    if (!s.Account) {
      s = Slot{k, Account};
      fNames[i] = Name;
      ++fCount;
      return;
    }
    if (s.Key.Same(k) && fNames[i] == Name) {
      s.Account = Account;
      return;
    }
  }
}

void TAccountNameIndex::Grow() {
  std::vector<Slot> old;
  std::vector<std::string> oldNames;
  old.swap(fSlots);
  oldNames.swap(fNames);
  const std::size_t size = std::max<std::size_t>(16, old.size() * 2);
  fSlots.resize(size);
  fNames.resize(size);
  const std::size_t mask = size - 1;
  for (std::size_t o = 0; o < old.size(); ++o) {
    if (!old[o].Account) continue;
    std::size_t i = old[o].Key.Hash & mask;
    while (fSlots[i].Account) i = (i + 1) & mask;
    fSlots[i] = old[o];
    fNames[i] = std::move(oldNames[o]);
  }
}

void TAccountNameIndex::Clear() {
  fSlots.clear();
  fNames.clear();
  fCount = 0;
}

void TAccountNameIndex::swap(TAccountNameIndex& Other) noexcept {
  fSlots.swap(Other.fSlots);
  fNames.swap(Other.fNames);
  std::swap(fCount, Other.fCount);
}

TBalance::TBalance(TModelData* amd)
    : md(amd),
      Portfolios(amd),
      EstateWills(amd),
      CLGItems(amd),
      CorpValues(amd),
      JVOwnerships(amd),
      adCGCredit(std::make_unique<TAccountDate>(TDateTime(CurDate))),
      adGEICredit(std::make_unique<TAccountDate>(TDateTime(CurDate))) {
  for (auto& l : CDivs) l.md = amd;
  for (auto& l : CrdUses) l.md = amd;
}

TBalance::~TBalance() {
  fAccountDictionary.Clear();
  while (!fLines.empty()) fLines.pop_back();
}

const std::string& TBalance::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLines[std::size_t(Index)].Name;
}

TAccount* TBalance::GetAccount(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLines[std::size_t(Index)].Account.get();
}

void TBalance::Clear() {
  fAccountDictionary.Clear();
  while (!fLines.empty()) {
#if !defined(__SANITIZE_ADDRESS__)
    // Kept aside by name, emptied (one account of a name listed twice); under the address
    // sanitizer freed, so that an account used after the balance gave it up is reported.
    Line& l = fLines.back();
    if (!fSpareAccounts.contains(l.Name)) {
      l.Account->Clear();
      l.Account->Accounts.clear();
      fSpareAccounts.emplace(std::move(l.Name), std::move(l.Account));
    }
#endif
    fLines.pop_back();
  }
}

TAccount* TBalance::Add(const std::string& AccountName, const std::string& Accounts) {
  std::unique_ptr<TAccount> a;
  if (!fSpareAccounts.empty())
    if (auto kept = fSpareAccounts.find(AccountName); kept != fSpareAccounts.end()) {
      a = std::move(kept->second);
      fSpareAccounts.erase(kept);
    }
  if (!a) a = std::make_unique<TAccount>();
  a->Accounts = Accounts;
  TAccount* r = a.get();
  fLines.push_back(Line{AccountName, std::move(a)});
  fAccountDictionary.Put(AccountName, r);
  return r;
}

TAccountDate* TBalance::FindAccountDate(const std::string& AccountName, std::int32_t Year) const {
  const TAccount* a = Find(AccountName);
  return a ? a->Find(Year) : nullptr;
}

TAccount* TBalance::FindOrAdd(const std::string& AccountName) {
  if (TAccount* a = Find(AccountName)) return a;
  return Add(AccountName, "");
}

void TBalance::ClearOrAdd(TAccount*& Account, const std::string& AccountName) {
  if (Account)
    Account->Clear();
  else
    Account = Add(AccountName, "");
}

void TBalance::RemoveLine(int Index) {
  fLines.erase(fLines.begin() + Index);
  // The index is built again from the lines, in order, so that a name added twice stays
  // reachable through the newest line that still holds it.
  fAccountDictionary.Clear();
  for (const Line& l : fLines) fAccountDictionary.Put(l.Name, l.Account.get());
}

namespace {

void CopyPersonItems(const TPersonItems& src, TPersonItems& dst, TModelData* amd) {
  for (int i = 0; i < src.Count(); ++i) {
    const TFinItem* it = src.Objects(i);
    dst.AddObject(src.Strings(i), it && amd ? amd->FindByID(it->FItemID) : nullptr);
  }
}

}  // namespace

std::unique_ptr<TBalance> TBalance::Clone(TModelData* amd, bool CloneAll, std::int32_t YearTo) const {
  auto b = std::make_unique<TBalance>(amd);
  b->fDataLastEdit = fDataLastEdit;
  b->EntryLastEdit = EntryLastEdit;
  CopyPersonItems(Portfolios, b->Portfolios, amd);
  CopyPersonItems(EstateWills, b->EstateWills, amd);
  CopyPersonItems(CLGItems, b->CLGItems, amd);
  CopyPersonItems(CorpValues, b->CorpValues, amd);
  CopyPersonItems(JVOwnerships, b->JVOwnerships, amd);
  for (int k = 0; k < kDivTypeCount; ++k) CopyPersonItems(CDivs[std::size_t(k)], b->CDivs[std::size_t(k)], amd);
  for (int k = 0; k < kCrdUseTypeCount; ++k)
    CopyPersonItems(CrdUses[std::size_t(k)], b->CrdUses[std::size_t(k)], amd);
  for (const TFinItem* it : CorpShares) b->CorpShares.Add(it && amd ? amd->FindByID(it->FItemID) : nullptr);
  for (const auto& l : fLines) {
    TAccount* a = b->Add(l.Name, l.Account->Accounts);
    const bool all = CloneAll || l.Name == "-5419" || l.Name == "-8743";
    a->Assign(l.Account.get(), all, YearTo);
  }
  for (const auto& v : *adCGCredit) b->adCGCredit->Add(v->PeopleID, v->fVal);
  for (const auto& v : *adGEICredit) b->adGEICredit->Add(v->PeopleID, v->fVal);
  return b;
}

void TBalance::CopyFrom(const TBalance& Src, TModelData* amd) {
  if (&Src == this) return;
  md = amd;
  fDataLastEdit = Src.fDataLastEdit;
  EntryLastEdit = Src.EntryLastEdit;
  // What a new balance starts from, then Clone's copies.
  for (TPersonItems* l : {&Portfolios, &EstateWills, &CLGItems, &CorpValues, &JVOwnerships}) {
    l->Clear();
    l->md = amd;
  }
  for (auto& l : CDivs) {
    l.Clear();
    l.md = amd;
  }
  for (auto& l : CrdUses) {
    l.Clear();
    l.md = amd;
  }
  CorpShares.Clear();
  RDSPs.Clear();
  fCGManagersList.clear();
  CopyPersonItems(Src.Portfolios, Portfolios, amd);
  CopyPersonItems(Src.EstateWills, EstateWills, amd);
  CopyPersonItems(Src.CLGItems, CLGItems, amd);
  CopyPersonItems(Src.CorpValues, CorpValues, amd);
  CopyPersonItems(Src.JVOwnerships, JVOwnerships, amd);
  for (int k = 0; k < kDivTypeCount; ++k) CopyPersonItems(Src.CDivs[std::size_t(k)], CDivs[std::size_t(k)], amd);
  for (int k = 0; k < kCrdUseTypeCount; ++k)
    CopyPersonItems(Src.CrdUses[std::size_t(k)], CrdUses[std::size_t(k)], amd);
  for (const TFinItem* it : Src.CorpShares) CorpShares.Add(it && amd ? amd->FindByID(it->FItemID) : nullptr);
  constexpr std::size_t kFirstAhead = 4;
  // The copy's stamp: every year changed since an earlier copy was changed later than that copy.
  const std::uint64_t stamp = TAccountDate::NewCopyStamp();
  // The accounts: kept when the names are Src's, line for line; a new list otherwise.
  bool sameNames = fLines.size() == Src.fLines.size();
  for (std::size_t i = 0; sameNames && i < fLines.size(); ++i) sameNames = fLines[i].Name == Src.fLines[i].Name;
  if (!sameNames) {
    Clear();
    for (const auto& l : Src.fLines) Add(l.Name, l.Account->Accounts);
  }
  for (std::size_t i = 0; i < fLines.size(); ++i) {
    TAccount* dst = fLines[i].Account.get();
    const TAccount* src = Src.fLines[i].Account.get();
    // The next accounts' records, and the first years of the next, are fetched meanwhile.
    if (i + 2 < fLines.size()) {
      __builtin_prefetch(fLines[i + 2].Account.get());
      __builtin_prefetch(Src.fLines[i + 2].Account.get());
    }
    if (i + 1 < fLines.size()) {
      const TAccount* nd = fLines[i + 1].Account.get();
      const TAccount* ns = Src.fLines[i + 1].Account.get();
      __builtin_prefetch(nd->fYearIndex.data());
      __builtin_prefetch(ns->fYearIndex.data());
      for (std::size_t k = 0; k < kFirstAhead && k < nd->fYearIndex.size() && k < ns->fYearIndex.size(); ++k) {
        __builtin_prefetch(nd->fYearIndex[k].Date);
        __builtin_prefetch(ns->fYearIndex[k].Date);
      }
    }
    // The years are kept when they are Src's, year for year (each dated 31 December of its
    // year, as every account year is): each takes a whole copy of its source year.
    bool sameYears = dst->fYears.size() == src->fYears.size();
    for (std::size_t k = 0; sameYears && k < src->fYearIndex.size(); ++k)
      sameYears = dst->fYearIndex[k].Year == src->fYearIndex[k].Year;
    if (!sameYears) {
      dst->Assign(src, true, -1);
      continue;
    }
    dst->Accounts = src->Accounts;
    // Most years of the solver's copies stand as they were copied the time before: what tells is
    // in each year's first line, fetched some years ahead of its turn.
    const TAccount::TYearSlot* dy = dst->fYearIndex.data();
    const TAccount::TYearSlot* sy = src->fYearIndex.data();
    const std::size_t n = src->fYearIndex.size();
    constexpr std::size_t kAhead = 6;
    for (std::size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) {
        __builtin_prefetch(dy[k + kAhead].Date);
        __builtin_prefetch(sy[k + kAhead].Date);
      }
      if (!dy[k].Date->StillCopyOf(*sy[k].Date)) dy[k].Date->CopyOf(*sy[k].Date, stamp);
    }
  }
  adCGCredit = std::make_unique<TAccountDate>(TDateTime(CurDate));
  adGEICredit = std::make_unique<TAccountDate>(TDateTime(CurDate));
  for (const auto& v : *Src.adCGCredit) adCGCredit->Add(v->PeopleID, v->fVal);
  for (const auto& v : *Src.adGEICredit) adGEICredit->Add(v->PeopleID, v->fVal);
  // A change from here on is later than the copy.
  TAccountDate::NewCopyStamp();
}

void TBalance::AssignYear(TBalance* Source, std::int32_t Year) {
  if (!Source) return;
  if (Source->Count() < Count())
    for (const auto& l : fLines)
      if (!Source->Find(l.Name)) l.Account->Clear();
  for (const auto& l : Source->fLines) FindOrAdd(l.Name)->AssignYear(l.Account.get(), Year);
}

void TBalance::AssignYearForAccount(TBalance* Source, const std::string& AccountID, std::int32_t Year) {
  if (!Source) return;
  TAccount* src = Source->FindOrAdd(AccountID);
  FindOrAdd(AccountID)->AssignYear(src, Year);
}

void TBalance::ResetYearValues(const TBalance* SrBalance, std::int32_t Year) {
  if (!SrBalance) return;
  for (const auto& l : SrBalance->fLines) {
    const TAccount* src = l.Account.get();
    if (TAccount* dst = Find(l.Name)) {
      const TAccountDate* sy = src->Find(Year);
      if (!sy) continue;
      // The record is replaced: the old one is freed, a new one takes a full copy.
      if (TAccountDate* old = dst->Find(Year)) {
        old->CopyWhole(*sy);
      } else {
        dst->Add(Year)->Assign(sy, true);
      }
    } else {
      Add(l.Name, src->Accounts)->Assign(src, true, -1);
    }
  }
  for (int i = Count() - 1; i >= 0; --i)
    if (!SrBalance->Find(fLines[std::size_t(i)].Name)) RemoveLine(i);
}

void TBalance::SummOrAdd(const std::string& AccountIDs, std::int32_t Year, std::int32_t PeopleID,
                         double Val) {
  // The comma-separated accounts, read in place; empty ones are passed over.
  std::string_view rest = AccountIDs;
  while (!rest.empty()) {
    const std::string_view token = ExtractTokenView(rest, ",");
    if (token.empty()) continue;
    if (token[0] == '-')
      FindOrAdd(std::string(token.substr(1, 255)))->FindOrAdd(Year)->SumVal(PeopleID, -Val);
    else
      FindOrAdd(std::string(token))->FindOrAdd(Year)->SumVal(PeopleID, Val);
  }
}

void TBalance::SummOrAdd(TPostTargets& Targets, const std::string& AccountIDs, std::int32_t Year,
                         std::int32_t PeopleID, double Val) {
  if (!Targets.Resolved) {
    Targets.Accounts.clear();
    std::string_view rest = AccountIDs;
    while (!rest.empty()) {
      const std::string_view token = ExtractTokenView(rest, ",");
      if (token.empty()) continue;
      if (token[0] == '-') Targets.Accounts.emplace_back(FindOrAdd(std::string(token.substr(1, 255))), true);
      else Targets.Accounts.emplace_back(FindOrAdd(std::string(token)), false);
    }
    Targets.Resolved = true;
  }
  for (const auto& [account, negative] : Targets.Accounts)
    account->FindOrAdd(Year)->SumVal(PeopleID, negative ? -Val : Val);
}

TAccountDate* TBalance::SummOrAddDate(std::string_view AccountID, std::int32_t Year,
                                      std::int32_t PeopleID, double Val) {
  if (AccountID.empty()) return nullptr;
  TAccountDate* y;
  if (AccountID[0] == '-') {
    y = FindOrAdd(std::string(AccountID.substr(1, 255)))->FindOrAdd(Year);
    y->SumVal(PeopleID, -Val);
  } else {
    y = FindOrAdd(std::string(AccountID))->FindOrAdd(Year);
    y->SumVal(PeopleID, Val);
  }
  return y;
}

void TBalance::SummAccounts(const TAccount* src, TAccount* dst) {
  if (!src || !dst) return;
  for (const auto& sy : *src) {
    TAccountDate* dy = dst->FindOrAdd(sy->Year);
    for (const auto& v : *sy) dy->SumVal(v->PeopleID, v->fVal);
  }
}

std::vector<std::int32_t> TBalance::PrincipalSet() const {
  std::vector<std::int32_t> ids;
  if (!md) return ids;
  for (int i = 0; i < md->Participants.Count(); ++i) {
    const TParticipant* p = md->Participants.Get(i);
    if (p && p->Status() == PEOPLE_PRT) ids.push_back(p->ID);
  }
  return ids;
}

double TBalance::CGRate(std::int32_t Year) const { return md ? md->GetCGRATE(Year) : kDefaultCGRate; }

void TBalance::ClearContent() {
  Clear();
  for (TPersonItems* l : {&Portfolios, &EstateWills, &CLGItems, &CorpValues, &JVOwnerships}) l->Clear();
  for (auto& l : CDivs) l.Clear();
  for (auto& l : CrdUses) l.Clear();
  CorpShares.Clear();
  RDSPs.Clear();
  fDataLastEdit = 0;
  EntryLastEdit = 0;
}

}  // namespace zq
