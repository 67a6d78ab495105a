// The line accounts of the corporate and trust projections: the carried lines, the slot tables and
// their accessors.
#include "projection/corporate/ZQFnRJLines.h"

#include <bitset>
#include <mutex>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "platform/ZQException.h"

namespace zq {

// Resolves each line's account and year entry once, so that the engines reach a value by array
// index. MapAccounts has to run before SetYear, which looks the year up in the accounts found
// there; Value, SetVal and SumVal then work on that year's entries, while ValueForYear goes
// through the accounts and can reach another year. The snapshot functions bypass these tables and
// walk the balance by account name.
const std::array<TAcNum, kCorpCarriedLineCount> CarriedLines = {
    anT125s8000, anT125s8040, anT125s8041, anT125s8044, anT125s8047, anT125s8050, anT125s8051,
    anT125s8052, anT125s8089, anT125s8090, anT125s8091, anT125s8092, anT125s8093, anT125s8094,
    anT125s8095, anT125s8096, anT125s8101, anT125s8103, anT125s8120, anT125s8141, anT125s8160,
    anT125s8211, anT125s8230, anT125s8235, anT125s8237, anT125s8238, anT125s8239, anT125s8299,
    anT125s8300, anT125s8518, anT125s8519, anT125s8520, anT125s8521, anT125s8522, anT125s8523,
    anT125s8570, anT125s8590, anT125s8620, anT125s8621, anT125s8622, anT125s8623, anT125s8650,
    anT125s8670, anT125s8690, anT125s8691, anT125s8710, anT125s8711, anT125s8713, anT125s8714,
    anT125s8715, anT125s8716, anT125s8761, anT125s8762, anT125s8810, anT125s8860, anT125s8861,
    anT125s8862, anT125s8864, anT125s8871, anT125s8911, anT125s8913, anT125s8914, anT125s8960,
    anT125s8961, anT125s8962, anT125s9060, anT125s9063, anT125s9064, anT125s9065, anT125s9066,
    anT125s9130, anT125s9180, anT125s9200, anT125s9220, anT125s9225, anT125s9270, anT125s9281,
    anT125s9282, anT125s9284, anT125s9367, anT125s9368, anT125s9369, anT125s9370, anT125s9543,
    anT125s9600, anT125s9601, anT125s9613, anT125s9615, anT125s9659, anT125s9660, anT125s9898,
    anT125s9899, anT125s9970, anT125s9975, anT125s9976, anT125s9980, anT125s9985, anT125s9990,
    anT125s9995, anT1s104, anT1s106, anT1s107, anT1s108, anT1s109, anT1s111, anT1s112, anT1s113,
    anT1s114, anT1s118, anT1s120, anT1s121, anT1s222, anT1s123, anT1s124, anT1s129, anT1s227,
    anT1s230, anT1s231, anT1s233, anT1s248, anT1s249, anT1s500, anT1s401, anT1s402, anT1s405,
    anT1s406, anT1s411, anT1s417, anT1s305, anT1s340, anT1s341, anT1s342, anT1s344, anT1s345,
    anT1s348, anT1s349, anT1s510, anT300, anT3s430, anT3s440, anT3s450, anT3s455, anT3s460,
    anT3s465, anT3s3A, anT3s3B, anT7s745, anT784CC, anT784FF
};

namespace {

// One bit per line of CarriedLines, built with the check.
std::bitset<kAcNumCount> CorpCarriedSet;
std::once_flag CorpListsChecked;
bool CorpListsSound = false;

template <std::size_t N>
bool DistinctCorpLines(const std::array<TAcNum, N>& Lines, std::bitset<kAcNumCount>& Set) {
  Set.reset();
  for (TAcNum l : Lines) {
    if (int(l) >= kAcNumCount || Set.test(l)) return false;  // a line number is unsigned: no lower bound
    Set.set(l);
  }
  return Set.count() == N;
}

void CheckCorpListsOnce() {
  std::bitset<kAcNumCount> written;
  std::bitset<kAcNumCount> carried;
  // The && skips the carried list when the written one fails, which leaves carried empty; no
  // lookup uses that set, because CheckCorpLineLists throws first.
  bool ok = DistinctCorpLines(CorpWrittenLines, written) && DistinctCorpLines(CarriedLines, carried);
  for (TAcNum l : CarryForwardLines) ok = ok && written.test(l);
  CorpCarriedSet = carried;
  CorpListsSound = ok;
}

}  // namespace

void CheckCorpLineLists() {
  // The check stores its outcome instead of throwing inside call_once, so a failed check is not
  // run again but later calls still throw.
  std::call_once(CorpListsChecked, CheckCorpListsOnce);
  if (!CorpListsSound) throw Exception("Corporate line lists do not match the line table");
}

bool IsCarriedLine(TAcNum Line) {
  CheckCorpLineLists();
  // The range test has to come first, because bitset::test throws on a position outside the set.
  return int(Line) < kAcNumCount && CorpCarriedSet.test(Line);  // a line number is unsigned
}

double CorpPartyValueIn(const TAccountDate* Entry, std::int32_t PersonID) {
  if (!Entry) return 0;
  const TAccountVal* v = Entry->Find(PersonID);
  return v ? v->Val() : 0;
}

void TLineTables::MapAccounts(const TBalance& Balance) {
  // Without this, a line with no account in this balance would keep the pointer of an earlier
  // mapping. LineDates is not touched here and keeps its old entries until SetYear or ClearDates.
  LineAccounts.fill(nullptr);
  for (int i = 0; i < Balance.Count(); ++i) {
    TAcNum line;
    if (FindAcNum(Balance.Strings(i), line)) LineAccounts[line] = Balance.GetAccount(i);
  }
}

void TLineTables::SetYear(std::int32_t Year) {
  // The pointers are taken once: an entry added to an account afterwards is not seen through
  // LineDates until SetYear runs again.
  for (int n = 0; n < kAcNumCount; ++n) LineDates[n] = LineAccounts[n] ? LineAccounts[n]->Find(Year) : nullptr;
}

double TLineTables::Value(TAcNum Line, std::int32_t PersonID, double Default) const {
  const TAccountDate* d = LineDates[Line];
  if (!d) return Default;
  const TAccountVal* v = d->Find(PersonID);
  return v ? v->Val() : Default;
}

double TLineTables::ValueForYear(TAcNum Line, std::int32_t Year, std::int32_t PersonID) const {
  const TAccount* a = LineAccounts[Line];
  return a ? CorpPartyValueIn(a->Find(Year), PersonID) : 0;
}

void TLineTables::SetVal(TAcNum Line, std::int32_t PersonID, double Val) const {
  if (TAccountDate* d = LineDates[Line]) d->SetVal(PersonID, Val);
}

void TLineTables::SumVal(TAcNum Line, std::int32_t PersonID, double Val) const {
  if (TAccountDate* d = LineDates[Line]) d->SumVal(PersonID, Val);
}

// ---------------------------------------------------------------------------------------------
// Shared by the corporate and the trust projection

void TakeYearAccounts(TBalance& Balance, std::int32_t Year, TYearSnapshot& Snapshot) {
  Snapshot.clear();
  for (int i = 0; i < Balance.Count(); ++i) {
    const TAccountDate* d = Balance.GetAccount(i)->Find(Year);
    if (!d) continue;
    auto copy = std::make_unique<TAccountDate>(d->dtPay);
    copy->Assign(d, true);
    Snapshot[Balance.Strings(i)] = std::move(copy);
  }
}

void RestoreYearAccounts(TBalance& Balance, std::int32_t Year, const TYearSnapshot& Snapshot,
                         const std::function<bool(const std::string& Name)>& Skip) {
  // Walks the balance, not the snapshot: an account added since the copy was taken has its entry
  // emptied, while a copy whose account has left the balance is ignored.
  for (int i = 0; i < Balance.Count(); ++i) {
    const std::string& name = Balance.Strings(i);
    // An empty Skip leaves no account out; calling it untested would throw std::bad_function_call.
    if (Skip && Skip(name)) continue;
    TAccount* a = Balance.GetAccount(i);
    auto it = Snapshot.find(name);
    if (it == Snapshot.end()) {
      if (TAccountDate* d = a->Find(Year)) {
        // Emptied in place rather than removed, so a LineDates slot pointing at this entry stays
        // usable.
        d->Clear();
        d->ClearFinItemVals();
        d->ClearFinItemSums();
      }
    } else {
      a->FindOrAdd(Year)->Assign(it->second.get(), true);
    }
  }
}

void LoadKeptDonatedShares(TModelData* md, TPersonItems& Kept) {
  TPersonItems all(md);
  all.Load(TDonShares::ClassInfo());
  std::vector<int> kept;
  for (int i = all.Count() - 1; i >= 0; --i) {
    auto* d = ItemAs<TDonShares>(all.Objects(i));
    if (!d || !d->FromDefPort()) continue;
    if (d->Expense) d->Expense->ClearPays();
    if (d->CG) d->CG->ClearPays();
    kept.push_back(i);
  }
  Kept.Clear();
  // The indices were collected from last to first, so reading them backwards restores the loaded
  // order: with items 0 and 2 kept, the vector holds 2, 0 and the loop adds 0, then 2.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Kept.AddObject(all.Strings(*it), all.Objects(*it));
}

}  // namespace zq
