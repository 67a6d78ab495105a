// Breakdowns of an allocation by asset class, region and sector, and the class fractions that
// asset-class fees are charged by.
#include "portfolio/ZQPTTools_Breakdown.h"

#include <algorithm>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// TFeesAssetClassesPr

void TFeesAssetClassesPr::Add(std::uint32_t Key, double Value) {
  // emplace leaves a stored value untouched when the key is already there, so the exception is
  // raised with the map unchanged. Callers that must sum several parts under one key use
  // AddOrSetValue instead.
  if (!fItems.emplace(Key, Value).second) throw EListError("Duplicates not allowed");
}

bool TFeesAssetClassesPr::TryGetValue(std::uint32_t Key, double& Value) const {
  const auto it = fItems.find(Key);
  // Value keeps what the caller put in it when the key is absent; GetProcValue relies on this only
  // through the returned flag.
  if (it == fItems.end()) return false;
  Value = it->second;
  return true;
}

double TFeesAssetClassesPr::GetProcValue(std::uint32_t Key) const {
  double v = 0;
  return TryGetValue(Key, v) ? v : 0;
}

// ---------------------------------------------------------------------------------------------
// Rows

namespace {

// Longer arrays are accepted. Callers check before their first write, so a short array is left as
// it was.
void CheckSize(std::span<double> a, std::size_t n) {
  if (a.size() < n)
    throw ERangeError("The array needs " + std::to_string(n) + " elements, not " + std::to_string(a.size()));
}

std::string RegionName(int r) {
  // Without a French name list the region name is empty; otherwise it is looked up by its 0-based
  // number, "Geo0" for the first region.
  if (IsFrenchLanguage) return FrenchAllocNames ? FrenchAllocNames->Values("Geo" + IntToStr(r)) : std::string();
  return std::string(GeoNames[std::size_t(r)]);
}

std::unique_ptr<TAllocBy> Row(std::string name, TColor color, double proc, double us) {
  auto row = std::make_unique<TAllocBy>();
  row->Name = std::move(name);
  row->Color = color;
  row->Proc = proc;
  row->US = us;
  return row;
}

// Four region rows of the percentages (US 100 on the U.S. row, or 0 everywhere).
void RegionRows(std::vector<std::unique_ptr<TAllocBy>>& lst, const TGeoVals& proc, bool usRow) {
  for (int r = 0; r < kGeoCount; ++r)
    lst.push_back(Row(RegionName(r), GeoColors[std::size_t(r)], proc[std::size_t(r)], usRow && r == GEO_US ? 100 : 0));
}

// Calls fn for the library sub-classes in list order. A missing list gives no calls, and entries
// of another type are passed over.
template <typename Fn>
void ForEachLibSubClass(Fn&& fn) {
  if (!LibSubClassList) return;
  for (int i = 0; i < LibSubClassList->Count(); ++i)
    if (const auto* s = dynamic_cast<const TLibAssetSubClass*>(LibSubClassList->Objects(i))) fn(*s);
}

}  // namespace

// The old rows are dropped first, so a type or view without rows returns an empty list, as the
// basic and banking types do by class.
void TPortAllocation::GetAllocBy(std::vector<std::unique_ptr<TAllocBy>>& lst, bool isByClass) const {
  lst.clear();
  switch (AllocType) {
    case PAT_Basic:
    case PAT_Bnk:
      if (!isByClass) RegionRows(lst, TGeoVals{100, 0, 0, 0}, false);
      break;
    case PAT_AA:
      if (isByClass) {
        // Every asset kind gets a row here, even at 0 percent; the SMA and detailed views below
        // leave out their empty classes.
        for (int c : AlClsShowOrder) {
          auto row = Row(std::string(AlClsNames[std::size_t(c)]), AlClsColors[std::size_t(c)], 0, 0);
          ForEachLibSubClass([&](const TLibAssetSubClass& s) {
            const double p = GetLibSubClsShare(s.Ind);
            if (p <= 0) return;
            // Both factors are percentages, hence the division by 100: a sub-class holding 40 % of
            // the allocation with 25 % in this kind adds 10 to the row.
            row->Proc += p * s.Cls[std::size_t(c)] / 100;
            // The main region decides for the whole contribution: those 10 points count fully as
            // U.S. or not at all. The region view below splits them by GeoAr instead.
            if (MainRegionIsUS(s.GeoAr)) row->US += s.Cls[std::size_t(c)] * p / 100;
          });
          lst.push_back(std::move(row));
        }
      } else {
        TGeoVals proc{};
        ForEachLibSubClass([&](const TLibAssetSubClass& s) {
          const double p = GetLibSubClsShare(s.Ind);
          if (p <= 0) return;
          for (std::size_t r = 0; r < proc.size(); ++r) proc[r] += s.GeoAr[r] * p / 100;
        });
        RegionRows(lst, proc, true);
      }
      break;
    case PAT_SMA:
      if (isByClass) {
        if (!SMAClassList) break;
        for (int i = 0; i < SMAClassList->Count(); ++i) {
          const auto* c = dynamic_cast<const TPASMAClass*>(SMAClassList->Objects(i));
          if (!c) continue;
          const double share = c->GetShare(Alloc);
          if (share != 0) lst.push_back(Row(c->Name, c->Color, share, c->Geo == GEO_US ? 100 : 0));
        }
      } else {
        TGeoVals g{};
        CalcSMAGeoAlloc(Alloc, g);
        // The rows hold percentages, so the calculated fractions are scaled: 0.35 becomes 35.
        for (double& v : g) v *= 100;
        RegionRows(lst, g, true);
      }
      break;
    case PAT_Dtl:
      if (isByClass) {
        if (!SubClassHdrList) break;
        for (int i = 0; i < SubClassHdrList->Count(); ++i) {
          const TAssetSubClassHdr* h = SubClassHdrList->Get(i);
          const double s = h->GetShare(Alloc);
          // Skipping these headers also keeps the division by s below away from zero.
          if (s <= 0) continue;
          const std::string cls = h->ClassInd >= 0 && h->ClassInd < int(DtlClassNames.size())
                                      ? std::string(DtlClassNames[std::size_t(h->ClassInd)])
                                      : std::string();
          // The U.S. part is restated as a percent of the row: 6 points out of a share of 24 give
          // 25.
          lst.push_back(Row(cls + ": " + h->Name, h->Color, s, 100 * h->GetUS(Alloc) / s));
        }
      } else {
        TGeoVals g{};
        CalcDtlGeoAlloc(g);
        for (double& v : g) v *= 100;
        RegionRows(lst, g, true);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Class fractions

void TPortAllocation::CalcByClassAlloc(const std::string& sAlloc, TFeesAssetClassesPr& dcClassesAlloc) {
  // The meaning of the keys follows the allocation type: the number made from the class uid for
  // SMA, the asset kind's index for library allocations, SubClassInd for detailed ones. Other
  // types leave the dictionary empty.
  dcClassesAlloc.Clear();
  const auto a = NewAllocFromRef(sAlloc);
  switch (a->AllocType) {
    case PAT_SMA: CalcSMAByClassAlloc(a->Alloc, dcClassesAlloc); break;
    case PAT_AA: {
      TAlClsVals cls{};
      a->CalcLibClsAlloc(cls);
      for (std::size_t k = 0; k < cls.size(); ++k)
        if (cls[k] > 0) dcClassesAlloc.Add(std::uint32_t(k), cls[k] / 100);
      break;
    }
    case PAT_Dtl: a->CalcDtlByClassAlloc(dcClassesAlloc); break;
    default: break;
  }
}

void TPortAllocation::CalcSMAByClassAlloc(const std::string& sAlloc, TFeesAssetClassesPr& dcSMAClassesAlloc) {
  dcSMAClassesAlloc.Clear();
  // Add is used, so two positive entries with the same key raise EListError rather than being
  // summed.
  for (const auto& [uid, share] : ptt::SMAEntries(sAlloc))
    if (share > 0) dcSMAClassesAlloc.Add(ptt::Uid62(uid), share / 100);
}

void TPortAllocation::CalcDtlByClassAlloc(TFeesAssetClassesPr& dcClassesAlloc) const {
  dcClassesAlloc.Clear();
  for (const auto& r : ptt::DtlRecs(Alloc)) {
    const double share = r.Share();
    if (share <= 0) continue;
    const TAssetSubClass* s = FindDtlSubClass(r.Uid());
    if (!s) continue;
    const auto key = std::uint32_t(s->SubClassInd);
    // Several sub-classes can share one SubClassInd, so their shares are summed; an absent key
    // reads as 0 and starts the sum. Shares of 10 and 15 give 0.25.
    dcClassesAlloc.AddOrSetValue(key, dcClassesAlloc.GetProcValue(key) + share / 100);
  }
}

void TPortAllocation::CalcLibClsAlloc(std::span<double> ClsAlloc) const {
  CheckSize(ClsAlloc, kAlClsCount);
  std::fill(ClsAlloc.begin(), ClsAlloc.end(), 0.0);
  for (const auto& e : ptt::LibEntries(ptt::LibField(Alloc, 1))) {
    // An entry whose sub-class is not found adds nothing, so the kinds can then total less than
    // the entries' shares. Results are percentages, which CalcByClassAlloc turns into fractions.
    const TLibAssetSubClass* s = FindLibSubClassByInd(e.Ind());
    if (!s) continue;
    for (std::size_t k = 0; k < std::size_t(kAlClsCount); ++k) ClsAlloc[k] += s->Cls[k] * e.Share() / 100;
  }
}

void TPortAllocation::AllocStDByAssetClass(std::span<double> ClsAlloc) const {
  CheckSize(ClsAlloc, 7);
  std::fill(ClsAlloc.begin(), ClsAlloc.end(), 0.0);
  if (AllocType != PAT_AA) return;
  for (const auto& e : ptt::LibEntries(ptt::LibField(Alloc, 1))) {
    const TLibAssetSubClass* s = FindLibSubClassByInd(e.Ind());
    // Adds share-weighted deviations linearly: a deviation of 12 at a 50 % share adds 6 to its
    // class. A class index beyond the array is ignored.
    if (s && s->ClassInd < ClsAlloc.size()) ClsAlloc[s->ClassInd] += s->StD() * e.Share() / 100;
  }
}

// ---------------------------------------------------------------------------------------------
// Sectors

void TPortAllocation::PopulateSectorsList(TIndDblList& SectorsList) const {
  SectorsList.Clear();
  if (AllocType != PAT_Dtl) return;
  // Several records can feed one sector, so each amount is added to what the sector already has.
  auto add = [&](int sector, double v) { SectorsList.PutVal(sector, SectorsList.GetVal(sector) + v); };
  static constexpr TByteSet kMoneyMarketHeaders{10, 17, 24};
  static constexpr TByteSet kFixedIncomeHeaders{11, 18, 25};
  constexpr int kNoSector = 0, kGICs = 1, kSTFixed = 2, kMLTFixed = 3, kMiscellaneous = 22;
  for (const auto& r : ptt::DtlRecs(Alloc)) {
    const TAssetSubClass* s = FindDtlSubClass(r.Uid());
    if (!s) continue;
    const double a = r.Share();
    // The order of the tests matters: the class is decided first, then the header sets, and a
    // sub-class's own sector weights count only when none of those match.
    if (s->ClassInd == 0 || s->ClassInd == 1) {
      // Class 0 lands in sector 2 and class 1 in sector 3, so this relies on kSTFixed and
      // kMLTFixed being consecutive.
      add(s->ClassInd + kSTFixed, a);
    } else if (s->ClassInd == 7) {
      add(kGICs, a);
    } else if (kMoneyMarketHeaders.Contains(s->SubClassInd)) {
      add(kSTFixed, a);
    } else if (kFixedIncomeHeaders.Contains(s->SubClassInd)) {
      add(kMLTFixed, a);
    } else if (s->SectorsLst.Count() > 0) {
      for (int k = 0; k < s->SectorsLst.Count(); ++k) {
        const TIndDblObjRec* w = s->SectorsLst.Items(k);
        // Sector weights are percentages of the sub-class: a weight of 30 in a share of 20 adds 6.
        add(w->Ind, a * w->Val / 100);
      }
      // What the weights leave uncovered goes to one sector: weights totalling 90 in a share of 20
      // leave 2. The lower bound of 0 stops totals above 100 from subtracting.
      add(kMiscellaneous, std::max(0.0, a * (100 - s->SectorsLst.Total()) / 100));
    } else {
      // Without sector weights the whole share is kept under sector 0, so it still counts in the
      // list.
      add(kNoSector, a);
    }
  }
}

}  // namespace zq
