/*
 * Answers questions about an allocation from the short reference text an item stores for it.
 * ParseRef cuts the text into fields, AllocStrOf settles which allocation text applies, and
 * NewAllocFromRef builds a temporary TPortAllocation from both; most routines make one, ask it a
 * single question and drop it. Fees and returns go through gRefMemo first, which keeps answers
 * only while a TAllocRefMemoScope is open and the run is not stochastic. InitReturnKindNames has
 * to run before AddReturnsComparisonLines, which takes its labels from ReturnKindNames.
 */
#include "portfolio/ZQPTTools_Refs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQClock.h"
#include "portfolio/ZQPTTools_RefMemo.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

using ptt::Num;

std::array<std::string, 10> ReturnKindNames;

void InitReturnKindNames() {
  ReturnKindNames = {"Interest Return",        "Dividend Return",   "Foreign Dividend Return",
                     "Capital Gains Return",   "Net Asset Value Growth", "Return of Capital",
                     "Total Return",           "MER / Fees",        "Net Return",
                     "Standard Deviation"};
}

// With "3:20~5:10=2:15", key 5 gives 10 when second is false and key 2 gives 15 when it is true;
// key 5 with second true gives 0.
double GetAllocClassShare(int Ind, const std::string& text, bool second) {
  auto [bySubClass, byHeader] = ptt::SplitFirst(text, "=");
  for (const auto& e : ptt::LibEntries(second ? byHeader : bySubClass))
    if (e.Ind() == Ind) return e.Share();
  return 0;
}

namespace {

// The UID is kept both as written and as a number: GetAllocRefUIDStr hands back the text, while
// lookups and the "no allocation" test use the number.
struct TRef {
  TPortAllocType kind = PAT_Basic;
  std::string uidText;
  std::uint32_t uid = 0;
  std::string turnover;
  std::string own;  // everything after the third "|"
};

// Each ExtractToken call takes the next field off the front of rest, so these calls must stay in
// field order. What remains is not split further, so an own text "a|b" survives whole.
TRef ParseRef(const std::string& ref) {
  std::string rest = ref;
  TRef r;
  r.kind = TPortAllocType(ptt::Ordinal(ExtractToken(rest, "|"), 256, PAT_Basic));
  r.uidText = ExtractToken(rest, "|");
  r.uid = ptt::Uid62(r.uidText);
  r.turnover = ExtractToken(rest, "|");
  r.own = rest;
  return r;
}

std::string AllocStrOf(const TRef& r) {
  if (r.uid == 0) return r.own;
  const TPortAllocation* A = FindPortAllocation(r.kind, r.uid, true);
  // A UID that is not found gives an empty text, even when the reference carries an own text.
  if (!A) return std::string();
  if (r.kind == PAT_Dtl) {
    auto [uid, holdings] = ptt::SplitFirst(r.own, ":");
    // Own holdings count only when their UID prefix equals the found allocation's UID as
    // IntToStr62 writes it and some text follows the ":". Otherwise the allocation's stored text
    // is used.
    if (uid == IntToStr62(A->UID) && !holdings.empty()) return holdings;
  }
  return A->Alloc;
}

bool IsBasicOrSMA(TPortAllocType kind) { return kind == PAT_Basic || kind == PAT_SMA; }

}  // namespace

TPortAllocType GetAllocRefType(const std::string& ref) { return ParseRef(ref).kind; }
std::string GetAllocRefUIDStr(const std::string& ref) { return ParseRef(ref).uidText; }
double GetAllocRefStoredTurnover(const std::string& ref) { return Num(ParseRef(ref).turnover); }
std::string GetAllocRefAllocStr(const std::string& ref) { return AllocStrOf(ParseRef(ref)); }

std::string GetLibAllocRefStr(const std::string& ref) {
  const TRef r = ParseRef(ref);
  return r.kind == PAT_AA ? AllocStrOf(r) : std::string();
}

std::unique_ptr<TPortAllocation> NewAllocFromRef(const std::string& ref) {
  const TRef r = ParseRef(ref);
  auto a = std::make_unique<TPortAllocation>();
  // Replaces the UID drawn while the object was made. That draw has already moved the random
  // sequence on by one, which is what DrawAsMade imitates.
  a->UID = r.uid;
  a->AllocType = r.kind;
  a->Alloc = AllocStrOf(r);
  if (r.uid != 0) {
    if (const TPortAllocation* L = FindPortAllocation(r.kind, r.uid, true)) {
      a->Name = L->Name;
      a->SetRunStD(L->RunStD());
      a->JustMF = L->JustMF;
      a->Custom = L->Custom;
    }
  }
  // Must come after the text, kind and Custom are set, because both the test and GetTotalStDev
  // read them. For library and detailed kinds GetTotalStDev runs the return calculation, which
  // draws random numbers itself in stochastic mode 1.
  if (StochasticRun && (a->Custom || a->UID == 0))
    a->SetRunStD(StochasticStD != -1 ? StochasticStD : a->GetTotalStDev());
  return a;
}

TAllocOfRef GetAllocOfRef(const std::string& ref) {
  const TRef r = ParseRef(ref);
  TAllocOfRef result;
  if (r.uid != 0) {
    // This is the shared object and not a copy, so a change made through the result reaches every
    // other user of that allocation.
    result.Alloc = FindPortAllocation(r.kind, r.uid, true);
    return result;
  }
  result.Owned = std::make_unique<TPortAllocation>();
  result.Owned->UID = 0;
  result.Owned->Name = "Current Holdings";
  result.Owned->Alloc = r.own;
  result.Owned->AllocType = r.kind;
  // Moving the result moves only the unique_ptr; the object stays where it is, so Alloc remains
  // valid as long as Owned lives.
  result.Alloc = result.Owned.get();
  return result;
}

namespace {

// What the open memo scopes keep (see ZQPTTools_RefMemo.h).
struct TRefMemo {
  // Number of scopes open now; a count and not a flag, so that nested scopes work.
  int Scopes = 0;
  std::unordered_map<std::string, double> Fees;
  struct TReturns {
    // Marks a banking answer, for which the caller's Fees must stay untouched on a replay.
    bool Bank = false;
    double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, NAVR = 0, ROC = 0, Fees = 0;
  };
  // By reference, year and the bits of the fees handed in.
  std::map<std::tuple<std::string, int, std::uint64_t>, TReturns> Returns;
  bool On() const { return Scopes > 0 && !StochasticRun; }
};
TRefMemo gRefMemo;

// Makes the fees usable as an exact map key: integers order strictly even where the double is a
// NaN, which would break the ordering of a std::map. 0.0 and -0.0 become different keys, which
// costs at most one extra calculation.
std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The random number a made allocation draws for its UID.
void DrawAsMade() { static_cast<void>(RandomFloat()); }

}  // namespace

TAllocRefMemoScope::TAllocRefMemoScope() { ++gRefMemo.Scopes; }

// With two scopes open, closing the inner one takes the count from 2 to 1 and keeps everything;
// closing the outer one reaches 0 and clears both maps.
TAllocRefMemoScope::~TAllocRefMemoScope() {
  if (--gRefMemo.Scopes > 0) return;
  gRefMemo.Fees.clear();
  gRefMemo.Returns.clear();
}

double GetAllocRefFees(TPortAllocation* Alloc, const std::string& ref) {
  std::unique_ptr<TPortAllocation> temp;
  // Only answers worked out from the reference are kept; a caller's own Alloc is asked directly,
  // since the reference text says nothing about its state.
  if (!Alloc && gRefMemo.On()) {
    auto it = gRefMemo.Fees.find(ref);
    if (it != gRefMemo.Fees.end()) {
      DrawAsMade();
      return it->second;
    }
    temp = NewAllocFromRef(ref);
    const double fees = temp->AllocType == PAT_Bnk ? 0 : temp->GetFees();
    gRefMemo.Fees.emplace(ref, fees);
    return fees;
  }
  if (!Alloc) {
    temp = NewAllocFromRef(ref);
    Alloc = temp.get();
  }
  return Alloc->AllocType == PAT_Bnk ? 0 : Alloc->GetFees();
}

void GetAllocRefReturns(const std::string& ref, double& IntR, double& DivR, double& FDivR, double& CGR,
                        double& NAVR, double& ROC, double& Fees, int Year) {
  IntR = DivR = FDivR = CGR = NAVR = ROC = 0;
  const bool memo = gRefMemo.On();
  std::tuple<std::string, int, std::uint64_t> key;
  if (memo) {
    // The key is taken before GetReturns can overwrite Fees. The incoming fees belong in it
    // because a kind that GetReturns does not handle passes them through unchanged.
    key = {ref, Year, Bits(Fees)};
    auto it = gRefMemo.Returns.find(key);
    if (it != gRefMemo.Returns.end()) {
      DrawAsMade();
      const TRefMemo::TReturns& r = it->second;
      IntR = r.IntR;
      if (r.Bank) return;
      DivR = r.DivR;
      FDivR = r.FDivR;
      CGR = r.CGR;
      NAVR = r.NAVR;
      ROC = r.ROC;
      Fees = r.Fees;
      return;
    }
  }
  auto a = NewAllocFromRef(ref);
  if (a->AllocType == PAT_Bnk) {
    IntR = Num(a->Alloc);
    if (memo) gRefMemo.Returns.emplace(std::move(key), TRefMemo::TReturns{true, IntR});
    return;
  }
  // GetReturns needs somewhere to put the deviation; it is not passed on.
  double StD = 0;
  a->GetReturns(IntR, DivR, FDivR, CGR, NAVR, Fees, StD, ROC, Year);
  if (memo) gRefMemo.Returns.emplace(std::move(key), TRefMemo::TReturns{false, IntR, DivR, FDivR, CGR, NAVR, ROC, Fees});
}

// The total is before fees and includes return of capital; Fees is there only to satisfy the call.
double GetAllocRefTotalReturn(const std::string& ref, int Year) {
  double IntR, DivR, FDivR, CGR, NAVR, ROC, Fees = 0;
  GetAllocRefReturns(ref, IntR, DivR, FDivR, CGR, NAVR, ROC, Fees, Year);
  return IntR + DivR + FDivR + CGR + NAVR + ROC;
}

void GetAllocRefReturnsAndTurnover(const std::string& ref, double& IntR, double& DivR, double& Growth,
                                   double& TurnOver, double& Fees, int Year) {
  // For basic and SMA references this makes an allocation of its own, ahead of the one for the
  // returns, so such a call uses two UID draws. Swapping the steps would change which draw serves
  // which in a stochastic run.
  TurnOver = IsBasicOrSMA(GetAllocRefType(ref)) ? GetAllocRefAllocTurnover(ref) : GetAllocRefStoredTurnover(ref);
  double FDivR, CGR, NAVR, ROC;
  GetAllocRefReturns(ref, IntR, DivR, FDivR, CGR, NAVR, ROC, Fees, Year);
  DivR += FDivR;
  Growth = CGR + NAVR;
}

// Library and detailed references differ here from GetAllocRefReturnsAndTurnover, which reports
// their stored rate.
double GetAllocRefTurnoverRate(const std::string& ref) {
  switch (GetAllocRefType(ref)) {
    case PAT_Basic:
    case PAT_SMA: return GetAllocRefAllocTurnover(ref);
    case PAT_AA: return GetAllocRefLibAverageTurnover(ref);
    case PAT_Dtl: return 0;
    default: return GetAllocRefStoredTurnover(ref);
  }
}

double GetAllocRefAllocTurnover(const std::string& ref) {
  auto a = NewAllocFromRef(ref);
  switch (a->AllocType) {
    case PAT_Basic: return a->GetBasicTurnOverRate();
    case PAT_SMA: return a->GetSMATurnOverRate();
    default: return 0;
  }
}

double GetAllocRefLibAverageTurnover(const std::string& ref) { return NewAllocFromRef(ref)->GetLibAverageTurnoverRate(); }

std::string GetAllocRefLibTurnOverRate(const std::string& ref) { return NewAllocFromRef(ref)->GetLibTurnOverRate(); }

void GetAllocGeoReturns(TPortAllocation* Alloc, const std::string& ref, std::span<double> GeoIntR,
                        std::span<double> GeoDivR, std::span<double> GeoFDivR, std::span<double> GeoCGR,
                        std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year) {
  // Arrays are checked and cleared one at a time, so when a later one is too short the earlier
  // ones are already zero. The clearing is needed because GetGeoReturns adds to the arrays for
  // library and detailed kinds.
  for (auto a : {GeoIntR, GeoDivR, GeoFDivR, GeoCGR, GeoNAVR, GeoROCR}) {
    if (a.size() < std::size_t(kGeoCount))
      throw ERangeError("A regional array needs " + std::to_string(kGeoCount) + " elements, not " +
                        std::to_string(a.size()));
    std::fill(a.begin(), a.end(), 0.0);
  }
  std::unique_ptr<TPortAllocation> temp;
  if (!Alloc) {
    temp = NewAllocFromRef(ref);
    Alloc = temp.get();
  }
  if (Alloc->AllocType == PAT_Bnk)
    GeoIntR[0] = Num(Alloc->Alloc);
  else
    Alloc->GetGeoReturns(GeoIntR, GeoDivR, GeoFDivR, GeoCGR, GeoNAVR, GeoROCR, Year);
}

void GetAllocRefGeoReturns(const std::string& ref, std::span<double> GeoIntR, std::span<double> GeoDivR,
                           std::span<double> GeoCGR, std::span<double> GeoNAVR, int Year) {
  // Receive the two results this caller does not want. No dividends are lost, since GeoDivR
  // already includes the foreign ones.
  TGeoVals fdiv{}, roc{};
  GetAllocGeoReturns(nullptr, ref, GeoIntR, GeoDivR, fdiv, GeoCGR, GeoNAVR, roc, Year);
}

double GetAllocRefUSCurrencyPercent(const std::string& ref) { return NewAllocFromRef(ref)->GetUSCurrencyPercent(); }
double GetAllocRefUSGeoEstatePercent(const std::string& ref) { return NewAllocFromRef(ref)->GetUSGeoEstatePercent(); }
double GetAllocRefUSForEstatePercent(const std::string& ref) { return NewAllocFromRef(ref)->GetUSForEstatePercent(); }

void GetAllocRefTClassGeoCGRate(const std::string& ref, std::span<double> GeoAlloc) {
  NewAllocFromRef(ref)->GetTClassGeoCGRate(GeoAlloc);
}

double GetAllocRefGeoCGRate(const std::string& ref) {
  TGeoVals g{};
  GetAllocRefTClassGeoCGRate(ref, g);
  // Each element is that region's contribution to the rate and not a rate of its own, so the plain
  // sum is the allocation's figure.
  return g[0] + g[1] + g[2] + g[3];
}

void AddReturnsComparisonLines(int Key, TStringList& list, TPortAllocation* Alloc1, TPortAllocation* Alloc2, int N,
                               double X) {
  // The zero defaults are what a null allocation shows, and also one of a kind that GetReturns
  // leaves untouched.
  struct Figures {
    double IntR = 0, DivR = 0, FDivR = 0, CGR = 0, NAVR = 0, Fees = 0, StD = 0, ROC = 0;
  } f[2];
  TPortAllocation* allocs[2] = {Alloc1, Alloc2};
  for (int k = 0; k < 2; ++k)
    if (allocs[k]) allocs[k]->GetReturns(f[k].IntR, f[k].DivR, f[k].FDivR, f[k].CGR, f[k].NAVR, f[k].Fees, f[k].StD,
                                         f[k].ROC, CurYear);
  auto total = [](const Figures& v) { return v.CGR + v.IntR + v.DivR + v.FDivR + v.NAVR; };
  auto line = [&](int label, double v1, double v2, const char* marker) {
    list.Add(IntToStr(Key) + "|" + ReturnKindNames[std::size_t(label)] + "|" + FloatToStrDot(v1) + "|" +
             FloatToStrDot(v2) + "|" + marker + "|" + IntToStr(N) + "|" + FloatToStrDot(X));
  };
  line(0, f[0].IntR, f[1].IntR, "");
  line(1, f[0].DivR, f[1].DivR, "");
  line(2, f[0].FDivR, f[1].FDivR, "");
  line(3, f[0].CGR, f[1].CGR, "");
  line(4, f[0].NAVR, f[1].NAVR, "");
  line(5, f[0].ROC, f[1].ROC, "");
  line(6, total(f[0]), total(f[1]), "ttl");
  line(7, f[0].Fees, f[1].Fees, "");
  line(8, total(f[0]) - f[0].Fees, total(f[1]) - f[1].Fees, "ntl");
  line(9, f[0].StD, f[1].StD, "std");
}

}  // namespace zq
