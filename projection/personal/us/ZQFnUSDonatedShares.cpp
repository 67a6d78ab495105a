// Donated shares of a US-edition portfolio, taken out through the year's allocation over the
// asset-class tree and two reallocations of the share records: into the donated place, then out
// of it.
#include "projection/personal/us/ZQFnUSDonatedShares.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "platform/ZQFormat.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// Only the classes up to the mutual funds carry library indexes: the corporate-class and ETF
// classes of the tree repeat the fund categories (and their IDs) of the mutual funds.
constexpr int kLibTreeClasses = 4;

// A place of the tree: a sub-class without categories (K -1) or one category of a fund group.
struct TPlace {
  int C = -1, S = -1, K = -1;
};

int SubCountOf(const TAlcClsAr& tree, int c) {
  return std::min<int>(int(tree[std::size_t(c)]->Children.size()), kAllocSubClsMax);
}

// The place whose tree entry carries the library index Ind.
bool PlaceOfLibInd(int Ind, TPlace& P) {
  const TAlcClsAr& tree = CurAlcClsAr();
  for (int c = 0; c < kLibTreeClasses && c < int(tree.size()); ++c)
    for (int s = 0; s < SubCountOf(tree, c); ++s) {
      const TAlcSubCls& sub = *tree[std::size_t(c)]->Children[std::size_t(s)];
      if (sub.Children.empty()) {
        if (sub.ID == Ind) {
          P = {c, s, -1};
          return true;
        }
        continue;
      }
      for (int k = 0; k < int(sub.Children.size()); ++k)
        if (sub.Children[std::size_t(k)]->ID == Ind) {
          P = {c, s, k};
          return true;
        }
    }
  return false;
}

double PlaceVal(const TLibAllocYear& Y, const TPlace& P) {
  return P.K < 0 ? Y.GetSubClsVal(P.C, P.S) : Y.GetSubCls2Val(P.C, P.S, P.K);
}

struct TAside {
  int Ind = 0;
  double Val = 0;  // money
};

std::string PercentText(double v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 12);
  return std::string(buf, r.ptr);
}

// The reference text of the allocation's places (by their library indexes) and of the entries
// kept aside, as percentages of Total: the same total before and after a step, so that the
// records' value changes are the money moved.
std::string RefOf(const TLibAllocYear& Y, const std::vector<TAside>& Aside, double Total) {
  std::string s = "3|0|0|";
  auto add = [&](int ind, double v) {
    if (v > 0) s += IntToStr(ind) + ":" + PercentText(v / Total * 100) + "~";
  };
  const TAlcClsAr& tree = CurAlcClsAr();
  for (int c = 0; c < kLibTreeClasses && c < int(tree.size()); ++c)
    for (int s2 = 0; s2 < SubCountOf(tree, c); ++s2) {
      const TAlcSubCls& sub = *tree[std::size_t(c)]->Children[std::size_t(s2)];
      if (sub.Children.empty()) {
        add(sub.ID, Y.GetSubClsVal(c, s2));
        continue;
      }
      for (int k = 0; k < int(sub.Children.size()); ++k)
        add(sub.Children[std::size_t(k)]->ID, Y.GetSubCls2Val(c, s2, k));
    }
  for (const TAside& a : Aside) add(a.Ind, a.Val);
  return s;
}

}  // namespace

TUSDonationOut USTakeOutDonatedShares(TPortfolioBaseShares& Pf, const std::string& OwnershipRef, int Cls,
                                      int SubCls, double Value, double Donated) {
  TUSDonationOut out;
  if (!(Value > 0) || !(Donated > 0) || GetAllocRefType(OwnershipRef) != PAT_AA) return out;
  const TAlcClsAr& tree = CurAlcClsAr();
  if (Cls < 0 || Cls >= kLibTreeClasses || Cls >= int(tree.size()) || SubCls < 0 || SubCls >= SubCountOf(tree, Cls))
    return out;
  Donated = std::min(Donated, Value);
  // The entries of the library allocation, in money of the whole value.
  struct TEntryIn {
    int Ind;
    double P;
  };
  std::vector<TEntryIn> entries;
  double total = 0;
  std::string rest = GetNthToken(GetLibAllocRefStr(OwnershipRef), "|", 1);
  while (!rest.empty()) {
    const std::string item = ExtractToken(rest, "~");
    const int ind = StrToIntDef(GetNthToken(item, ":", 1), -1);
    const double p = StrToFloatDefDot(GetNthToken(item, ":", 2), 0);
    if (ind < 0 || !FindLibSubClassByInd(ind) || !(p > 0) || !std::isfinite(p)) continue;
    entries.push_back({ind, p});
    total += p;
  }
  if (!(total > 0)) return out;
  TLibAllocYear y(false);
  y.Decode("");
  std::vector<TAside> aside;
  for (const TEntryIn& e : entries) {
    const double money = Value * e.P / total;
    TPlace p;
    if (PlaceOfLibInd(e.Ind, p))
      y.AddVal(p.C, p.S, p.K, money);
    else
      aside.push_back({e.Ind, money});
  }
  if (!(y.Value > 0)) return out;
  // The donated place: the sub-class, or the category of a fund group holding the most.
  TPlace place{Cls, SubCls, -1};
  const TAlcSubCls& sub = *tree[std::size_t(Cls)]->Children[std::size_t(SubCls)];
  if (!sub.Children.empty()) {
    place.K = 0;
    for (int k = 1; k < int(sub.Children.size()); ++k)
      if (y.GetSubCls2Val(Cls, SubCls, k) > y.GetSubCls2Val(Cls, SubCls, place.K)) place.K = k;
  }
  out.Done = true;
  // 1. move the part not covered into the place, out of every other place alike
  const double need = Donated - PlaceVal(y, place);
  if (need > 0.005) {
    const std::string before = RefOf(y, aside, Value);
    y.ReallocByVal(place.C, place.S, place.K, need);
    out.ReallocGain = Pf.ReallocShares(before, RefOf(y, aside, Value), Value);
  }
  // 2. take the donation out of the place
  const double sold = std::min(Donated, PlaceVal(y, place));
  if (sold > 0) {
    const std::string before = RefOf(y, aside, Value);
    y.AddVal(place.C, place.S, place.K, -sold);
    Pf.ReallocShares(before, RefOf(y, aside, Value), Value);
  }
  if (Donated - sold > 0.005) out.Left = Donated - sold;
  return out;
}

}  // namespace zq
