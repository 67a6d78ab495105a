/*
 * Holds one year's allocation over the active asset-class tree, reads and writes it as text, edits
 * it by share or by money, and sums returns over it. aCls holds fractions of the whole and aSubCls
 * fractions of the class; the second-level categories sit in flat lists, also as fractions of
 * their class, and add up to their sub-class share. The category counts are taken from the tree
 * active at construction, while the loops ask the tree active at the call, so both must have the
 * same shape except where older texts are mapped. Edits can leave sums other than 1 until
 * FixShares normalises them. The return methods walk the same places and weight the figures found
 * at matching positions of the rate texts.
 */
#include "portfolio/ZQPTTools_AllocYear.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "platform/ZQClock.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

using ptt::Field;
using ptt::Fmt;
using ptt::Num;
using ptt::Split;

namespace {

// The built-in allocation of an override: all in class 0, sub-class 0.
constexpr std::string_view kOverrideCSV =
    "100,100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// The largest number that three base-224 digits hold, 11239423, which as a share is about 11.24.
constexpr std::int64_t kMaxShareCode = 224LL * 224 * 224 - 1;

// Tests the bounds of the fixed arrays, not the tree; IsPlace tests for a place that the tree has.
bool ValidPlace(int c, int s) { return c >= 0 && c < kAllocClsMax && s >= 0 && s < kAllocSubClsMax; }

// The first-level rate text split into classes and sub-classes.
class TRates1 {
public:
  // Classes are split by ";", sub-classes by "," and the fields of one token by "|".
  explicit TRates1(const std::string& text) {
    for (const std::string& cls : Split(text, ";")) fTok.push_back(Split(cls, ","));
  }
  // The "|"-fields of the token of (c, s).
  std::vector<std::string> Fields(int c, int s) const {
    // A text with fewer classes than the tree yields no fields instead of an index error.
    if (c < 0 || c >= int(fTok.size())) return {};
    return Split(Field(fTok[std::size_t(c)], s + 1), "|");
  }

private:
  std::vector<std::vector<std::string>> fTok;
};

// The second-level rate text split into classes, sub-classes and categories.
class TRates2 {
public:
  // Classes are split by "#", sub-classes by "|", categories by "~" and fields by ",". This
  // differs from the first-level text, so the two parsers cannot be exchanged.
  explicit TRates2(const std::string& text) {
    for (const std::string& cls : Split(text, "#")) {
      std::vector<std::vector<std::string>> subs;
      for (const std::string& sub : Split(cls, "|")) subs.push_back(Split(sub, "~"));
      fTok.push_back(std::move(subs));
    }
  }
  // The ","-fields of the token of (c, s, k).
  std::vector<std::string> Fields(int c, int s, int k) const {
    if (c < 0 || c >= int(fTok.size())) return {};
    const auto& subs = fTok[std::size_t(c)];
    if (s < 0 || s >= int(subs.size())) return {};
    return Split(Field(subs[std::size_t(s)], k + 1), ",");
  }

private:
  std::vector<std::vector<std::vector<std::string>>> fTok;
};

// Borrowed from the active tree, so the pointer must not be kept across a change of tree. Null
// when the tree has no such node.
const TAlcSubCls* TreeSub(int c, int s) {
  const TAlcClsAr& tree = CurAlcClsAr();
  if (c < 0 || c >= int(tree.size())) return nullptr;
  const auto& subs = tree[std::size_t(c)]->Children;
  return (s >= 0 && s < int(subs.size())) ? subs[std::size_t(s)].get() : nullptr;
}

const TAlcSubCls2* TreeSub2(int c, int s, int k) {
  const TAlcSubCls* sub = TreeSub(c, s);
  if (!sub || k < 0 || k >= int(sub->Children.size())) return nullptr;
  return sub->Children[std::size_t(k)].get();
}

// Run before an output array is touched, so a short array raises an error instead of being
// overrun.
void CheckSpan(std::span<const double> a, std::size_t n) {
  if (a.size() < n) throw ERangeError("The array holds " + std::to_string(a.size()) + " elements; " +
                                      std::to_string(n) + " are needed");
}

void Zero(std::span<double> a) { std::fill(a.begin(), a.end(), 0.0); }

// Checks of the rate-text operations against the active tree.
bool ValidRatePlace(int Cls, int SubCls, int SubCls2) {
  // The place is checked against the tree and not the text, so a setter can fill a place that a
  // short text does not have yet.
  const TAlcClsAr& tree = CurAlcClsAr();
  if (Cls < 0 || Cls >= int(tree.size())) return false;
  const auto& subs = tree[std::size_t(Cls)]->Children;
  if (SubCls < 0 || SubCls >= int(subs.size())) return false;
  return SubCls2 >= 0 && SubCls2 < int(subs[std::size_t(SubCls)]->Children.size());
}

}  // namespace

// The polar method: draws a point in the square from -1 to 1 and repeats until it lies inside the
// unit circle. The point 0, 0 is rejected as well, since s = 0 would break both the logarithm and
// the division. The second normal value that the method could give is not used.
double RandomNormal(double Mean, double StdDev) {
  double u, v, s;
  do {
    u = 2 * RandomFloat() - 1;
    v = 2 * RandomFloat() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  return Mean + StdDev * u * std::sqrt(-2 * std::log(s) / s);
}

// ---------------------------------------------------------------------------------------------
// Structure helpers

TLibAllocYear::TLibAllocYear(bool UseOldVals) : fUseOldVals(UseOldVals) {
  // The category counts are fixed here from the tree active now. An object that is to read an
  // older text must therefore be built while that older tree is active.
  const TAlcClsAr& tree = CurAlcClsAr();
  for (int c = 0; c < ClsCount(); ++c) {
    const auto& subs = tree[std::size_t(c)]->Children;
    for (int s = 0; s < SubCount(c); ++s) {
      aSubClsN2[c][s] = std::int32_t(subs[std::size_t(s)]->Children.size());
      aClsN2[c] += aSubClsN2[c][s];
    }
  }
}

// Capped at the array size, so a larger tree cannot lead the loops outside aCls. The active tree
// is asked at each call.
int TLibAllocYear::ClsCount() const { return std::min<int>(int(CurAlcClsAr().size()), kAllocClsMax); }

int TLibAllocYear::SubCount(int c) const {
  const TAlcClsAr& tree = CurAlcClsAr();
  if (c < 0 || c >= int(tree.size())) return 0;
  return std::min<int>(int(tree[std::size_t(c)]->Children.size()), kAllocSubClsMax);
}

// Every class other than 3 and 4 answers the ETF list, even one without categories. Callers must
// go by aSubClsN2 and not by the list to learn whether a sub-class has categories.
TDoubleList& TLibAllocYear::List(int c) { return c == 3 ? dlSubClsMF : c == 4 ? dlSubClsCCS : dlSubClsETF; }
const TDoubleList& TLibAllocYear::List(int c) const {
  return c == 3 ? dlSubClsMF : c == 4 ? dlSubClsCCS : dlSubClsETF;
}
TDoubleList& TLibAllocYear::OldList(int c) {
  return c == 3 ? dlSubClsMFOld : c == 4 ? dlSubClsCCSOld : dlSubClsETFOld;
}

// The list position of the sub-class's first category. With category counts 2, 0 and 3, sub-class
// 2 starts at position 2 and its last category is at 4.
int TLibAllocYear::Offset(int c, int s) const {
  int off = 0;
  if (c < 0 || c >= kAllocClsMax) return 0;
  for (int j = 0; j < s && j < kAllocSubClsMax; ++j) off += aSubClsN2[c][j];
  return off;
}

// Tolerates a list shorter than the counts, as one mapped under another tree can be.
double TLibAllocYear::EntryOr0(int c, int pos) const {
  const TDoubleList& l = List(c);
  return (pos >= 0 && pos < l.Count()) ? l.Get(pos) : 0;
}

// The remembered lists go too, because FillShares refills both kinds in step.
void TLibAllocYear::ClearLists() {
  dlSubClsMF.Clear();
  dlSubClsCCS.Clear();
  dlSubClsETF.Clear();
  dlSubClsMFOld.Clear();
  dlSubClsCCSOld.Clear();
  dlSubClsETFOld.Clear();
}

// Keeps the list lengths and the remembered shares; only the current shares become 0.
void TLibAllocYear::ZeroShares() {
  aCls.fill(0);
  for (auto& row : aSubCls) row.fill(0);
  for (TDoubleList* l : {&dlSubClsMF, &dlSubClsCCS, &dlSubClsETF})
    for (int i = 0; i < l->Count(); ++i) l->Put(i, 0);
}

// Puts everything in the first sub-class of the first class. Value is left as it is.
void TLibAllocYear::Clear() {
  ZeroShares();
  aCls[0] = 1;
  aSubCls[0][0] = 1;
  aOverrideVals.fill(0);
  bOverride = false;
}

// ---------------------------------------------------------------------------------------------
// Share codes and allocation texts

double TLibAllocYear::DecodeShare(std::string_view sShare) { return StrToInt224(sShare) / 1000000.0; }

// A share is stored in millionths: 0.25 becomes 250000 = 4 * 50176 + 220 * 224 + 16, the digits 4,
// 220 and 16. Anything finer than a millionth is rounded away.
std::string TLibAllocYear::EncodeShare(double Share) {
  double v = std::nearbyint(Share * 1000000.0);
  // Written as a negated comparison so that NaN, for which every comparison is false, becomes 0
  // too.
  if (!(v >= 0)) v = 0;  // negative shares and NaN
  if (v > double(kMaxShareCode)) v = double(kMaxShareCode);
  return IntToStr224(std::uint32_t(v), 3);
}

// A text that starts with a line feed is an override: five figures that stand in for the rates.
// Any other text is a run of three-character share codes in the order of FillShares.
void TLibAllocYear::Decode(const std::string& sProps) {
  ClearLists();
  bOverride = false;
  if (!sProps.empty() && sProps[0] == '\n') {
    // An override still needs shares to weight its figures, so the built-in list puts all weight
    // on the first place.
    DecodeCSV(std::string(kOverrideCSV));
    bOverride = true;
    const std::string figures = sProps.substr(1, 999);
    for (int i = 0; i < 5; ++i) aOverrideVals[std::size_t(i)] = Num(GetNthToken(figures, ",", i + 1));
    return;
  }
  std::size_t p = 0;
  auto code = [&]() {
    // Past the end an empty view is decoded; a substr starting beyond the size would throw. The
    // position moves on either way.
    const std::string_view c = p < sProps.size() ? std::string_view(sProps).substr(p, 3) : std::string_view();
    p += 3;
    return DecodeShare(c);
  };
  FillShares([&](bool isClass) {
    // A class share past the end of a short text reads as 0.
    if (isClass && p + 1 >= sProps.size()) {
      // A single left-over character also counts as the end, and the skipped code keeps the
      // position in step.
      p += 3;
      return 0.0;
    }
    return code();
  });
}

// Fixes the order of all share texts: a class share, then for each of its sub-classes either its
// own share or the shares of its categories. Encode must write the same order. Entries are
// appended to the lists, so the callers empty them first.
template <class Next>
void TLibAllocYear::FillShares(Next&& next) {
  for (int c = 0; c < ClsCount(); ++c) {
    aCls[c] = next(true);
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        aSubCls[c][s] = next(false);
        continue;
      }
      double sum = 0;
      for (int k = 0; k < aSubClsN2[c][s]; ++k) {
        const double v = next(false);
        List(c).Add(v);
        // Gives the remembered list the same length, so one position serves both.
        OldList(c).Add(0);
        sum += v;
      }
      // The text holds no share of its own for a sub-class with categories; it is their sum.
      aSubCls[c][s] = sum;
    }
  }
}

// The reverse of Decode. For an override only the line feed and the figures are written, not the
// shares.
std::string TLibAllocYear::Encode() const {
  if (bOverride) {
    std::string s = "\n";
    for (std::size_t i = 0; i < aOverrideVals.size(); ++i) s += (i ? "," : "") + Fmt(aOverrideVals[i]);
    return s;
  }
  std::string s;
  for (int c = 0; c < ClsCount(); ++c) {
    s += EncodeShare(aCls[c]);
    for (int sc = 0; sc < SubCount(c); ++sc) {
      if (aSubClsN2[c][sc] == 0) {
        s += EncodeShare(aSubCls[c][sc]);
        continue;
      }
      const int off = Offset(c, sc);
      // An entry missing from the list is written as 0, which keeps all later codes at their
      // positions.
      for (int k = 0; k < aSubClsN2[c][sc]; ++k) s += EncodeShare(EntryOr0(c, off + k));
    }
  }
  return s;
}

// Reads percentages, where Decode reads millionths: "100,100,0" gives the first class 1, its first
// place 1 and the next place 0.
void TLibAllocYear::DecodeCSV(const std::string& sProps) {
  ClearLists();
  std::string rest = sProps;
  FillShares([&](bool) { return Num(ExtractToken(rest, ",")) / 100; });
}

// ---------------------------------------------------------------------------------------------
// Older trees

// The mapping step: S's places are added, as values, to the places of D that the links of T name;
// D's values then become shares and are repaired.
void TLibAllocYear::MapFrom(TLibAllocYear& S, TLibAllocYear& D, const TAlcClsAr& T) {
  // Both values are lent a nominal amount below and put back before the repair.
  const double sValue = S.Value, dValue = D.Value;
  D.ZeroShares();
  // Refills D's lists with one entry for each of its categories and ends an override; ZeroShares
  // alone would keep the old lengths.
  D.Decode(std::string());
  // A common amount lets places of different classes be added: class share 0.6 with sub-class
  // share 0.5 weighs 30000000 of the 100000000.
  S.Value = 100000000.0;
  D.Value = 100000000.0;
  for (int i = 0; i < int(T.size()) && i < kAllocClsMax; ++i) {
    const auto& subs = T[std::size_t(i)]->Children;
    for (int j = 0; j < int(subs.size()) && j < kAllocSubClsMax; ++j) {
      const TAlcSubCls& sub = *subs[std::size_t(j)];
      if (!sub.Children.empty()) {
        for (int k = 0; k < int(sub.Children.size()); ++k) {
          const TAlcSubCls2& sub2 = *sub.Children[std::size_t(k)];
          // A link of -1 leaves the category out of the mapping. Other negative links are used by
          // size, so -2 names category 2.
          if (sub2.UpgSubCls2 == -1 || !ValidPlace(sub2.UpgCls, sub2.UpgSubCls)) continue;
          TDoubleList& list = D.List(sub2.UpgCls);
          const int pos = D.Offset(sub2.UpgCls, sub2.UpgSubCls) + std::abs(sub2.UpgSubCls2);
          // Added and not assigned, because several old places may link to the same new one.
          if (pos < list.Count()) list.Put(pos, list.Get(pos) + S.GetSubCls2Val(i, j, k));
        }
      } else if (ValidPlace(sub.UpgCls, sub.UpgSubCls)) {
        D.aSubCls[sub.UpgCls][sub.UpgSubCls] += S.GetSubClsVal(i, j);
      }
    }
  }
  D.SharesFromValues();
  S.Value = sValue;
  D.Value = dValue;
  // Runs after the restore, since the repair works with D's own Value.
  D.FixShares(-1, -1, -1);
}

// Only lengthens the lists, to the counts fixed when this object was built, so that Offset plus a
// category index stays inside them.
void TLibAllocYear::EnsureListLengths() {
  for (int c = 0; c < kAllocClsMax; ++c) {
    TDoubleList& list = List(c);
    TDoubleList& old = OldList(c);
    while (list.Count() < aClsN2[c]) list.Add(0);
    while (old.Count() < list.Count()) old.Add(0);
  }
}

void TLibAllocYear::DecodeOld(const std::string& sProps, const TAlcClsAr& readTree, const TAlcClsAr& mapActive) {
  std::unique_ptr<TLibAllocYear> A;
  {
    // The helper object must be built as well as decoded in this block: its category counts and
    // the walk over the codes both come from the active tree.
    TAlcClsArSwap active(readTree);
    A = std::make_unique<TLibAllocYear>(false);
    A->Decode(sProps);
  }
  {
    // The links come from readTree; the tree active here sets how many classes and sub-classes the
    // refill and the repair in MapFrom cover.
    TAlcClsArSwap active(mapActive);
    MapFrom(*A, *this, readTree);
  }
  // Mapped under another tree, the lists may be shorter than this allocation's categories.
  EnsureListLengths();
}

// Needs two steps, because the links of the oldest tree lead to the places of the 200803 tree and
// only the links of that one lead on.
void TLibAllocYear::Decode_200507(const std::string& sProps) {
  std::unique_ptr<TLibAllocYear> A, B;
  {
    TAlcClsArSwap active(AlcClsAr200507);
    A = std::make_unique<TLibAllocYear>(false);
    A->Decode(sProps);
  }
  {
    TAlcClsArSwap active(AlcClsAr200803);
    // Built under the middle tree to get its category counts; it receives its shares from the
    // first mapping.
    B = std::make_unique<TLibAllocYear>(false);
  }
  {
    TAlcClsArSwap active(AlcClsArCur);
    MapFrom(*A, *B, AlcClsAr200507);
    MapFrom(*B, *this, AlcClsAr200803);
  }
  EnsureListLengths();
}

// The first tree gives both the layout of the text and the links; the second is the one active
// during the mapping.
void TLibAllocYear::Decode_200803(const std::string& sProps) { DecodeOld(sProps, AlcClsAr200803, AlcClsAr201202); }
void TLibAllocYear::Decode_201202(const std::string& sProps) { DecodeOld(sProps, AlcClsAr201202, AlcClsAr201304); }
void TLibAllocYear::Decode_201304(const std::string& sProps) { DecodeOld(sProps, AlcClsAr201304, AlcClsAr201304); }
void TLibAllocYear::Decode_201404(const std::string& sProps) { DecodeOld(sProps, AlcClsAr201404, AlcClsArCur); }

// Expects amounts in the share fields. Amounts 30 and 10 in one class and 60 in another become
// sub-class shares 0.75, 0.25 and 1, and class shares 0.4 and 0.6.
void TLibAllocYear::SharesFromValues() {
  double total = 0;
  for (int c = 0; c < kAllocClsMax; ++c) {
    double cv = 0;
    for (int s = 0; s < kAllocSubClsMax; ++s) {
      if (aSubClsN2[c][s] > 0) {
        const int off = Offset(c, s);
        double sum = 0;
        for (int k = 0; k < aSubClsN2[c][s]; ++k) sum += EntryOr0(c, off + k);
        aSubCls[c][s] = sum;
      }
      cv += aSubCls[c][s];
    }
    aCls[c] = cv;
    total += cv;
  }
  // A second pass is needed because the grand total is known only after all classes are summed.
  // Until its share is written, aCls holds the class's amount.
  for (int c = 0; c < kAllocClsMax; ++c) {
    const double cv = aCls[c];
    TDoubleList& list = List(c);
    for (int s = 0; s < kAllocSubClsMax; ++s) {
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k)
        if (off + k < list.Count()) list.Put(off + k, cv == 0 ? 0 : list.Get(off + k) / cv);
      aSubCls[c][s] = cv == 0 ? 0 : aSubCls[c][s] / cv;
    }
    aCls[c] = total == 0 ? 0 : cv / total;
  }
}

// ---------------------------------------------------------------------------------------------
// Shares

double TLibAllocYear::GetClsShare(int cls) const {
  return (cls >= 0 && cls < kAllocClsMax) ? aCls[std::size_t(cls)] : 0;
}

// With fUseOldVals, setting a class to 0 stores its sub-class shares, and giving it a share again
// brings them back. The other classes are not rescaled.
void TLibAllocYear::SetClsShare(int cls, double Val) {
  if (cls < 0 || cls >= kAllocClsMax) return;
  if (fUseOldVals) {
    if (aCls[cls] != 0 && Val == 0)
      SaveSubClsShares(cls);
    else if (aCls[cls] == 0 && Val != 0)
      RestoreSubClsShares(cls);
  }
  aCls[cls] = Val;
}

double TLibAllocYear::GetSubClsShare(int cls, int subcls) const {
  return ValidPlace(cls, subcls) ? aSubCls[cls][subcls] : 0;
}

void TLibAllocYear::SetSubClsShare(int cls, int subcls, double Val) {
  if (!ValidPlace(cls, subcls)) return;
  // The former share decides between storing and restoring; a change from one non-zero share to
  // another leaves the categories alone.
  const double old = aSubCls[cls][subcls];
  if (fUseOldVals && old != 0 && Val == 0) {
    SaveSubCls2Shares(cls, subcls);
    aSubCls[cls][subcls] = Val;
  } else if (fUseOldVals && old == 0 && Val != 0) {
    // Written before the restore, which falls back on this share when nothing is remembered.
    aSubCls[cls][subcls] = Val;
    RestoreSubCls2Shares(cls, subcls);
  } else {
    aSubCls[cls][subcls] = Val;
  }
}

double TLibAllocYear::GetSubCls2Share(int cls, int subcls, int subcls2) const {
  if (!ValidPlace(cls, subcls)) return 0;
  // The category index is not checked against the sub-class's count, so the caller must pass one
  // that exists.
  return List(cls).Get(Offset(cls, subcls) + subcls2);
}

void TLibAllocYear::SetSubCls2Share(int cls, int subcls, int subcls2, double Val) {
  if (!ValidPlace(cls, subcls)) return;
  TDoubleList& list = List(cls);
  const int pos = Offset(cls, subcls) + subcls2;
  const double former = list.Get(pos);
  list.Put(pos, Val);
  // Moves the sub-class share by the same difference: with categories 0.2 and 0.3, setting the
  // first to 0.4 raises the sub-class from 0.5 to 0.7.
  aSubCls[cls][subcls] += Val - former;
}

void TLibAllocYear::SaveSubClsShares(int cls) {
  for (int s = 0; s < SubCount(cls); ++s) {
    // Must come before the next call, which zeroes the share and in turn stores the categories
    // below it.
    aSubClsOld[cls][s] = aSubCls[cls][s];
    SetSubClsShare(cls, s, 0);
  }
}

void TLibAllocYear::RestoreSubClsShares(int cls) {
  bool allZero = true;
  for (int s = 0; s < SubCount(cls); ++s) {
    SetSubClsShare(cls, s, aSubClsOld[cls][s]);
    if (aSubCls[cls][s] != 0) allZero = false;
  }
  // Nothing was remembered, so the first sub-class takes the whole class; otherwise the class
  // would have a share with no places under it.
  if (allZero) SetSubClsShare(cls, 0, 1);
}

// Stores by list position, so the stored values fit only as long as the category counts stay the
// same.
void TLibAllocYear::SaveSubCls2Shares(int cls, int subcls) {
  TDoubleList& list = List(cls);
  TDoubleList& old = OldList(cls);
  const int off = Offset(cls, subcls);
  for (int k = 0; k < aSubClsN2[cls][subcls]; ++k) {
    const int pos = off + k;
    const double v = list.Get(pos);
    while (old.Count() <= pos) old.Add(0);  // the remembered list follows the list's length
    old.Put(pos, v);
    list.Put(pos, 0);
  }
}

// The remembered categories come back unscaled. They match the sub-class share when that was
// restored as well; for another new share FixShares has to settle the difference.
void TLibAllocYear::RestoreSubCls2Shares(int cls, int subcls) {
  TDoubleList& list = List(cls);
  const TDoubleList& old = OldList(cls);
  const int off = Offset(cls, subcls);
  const int n = aSubClsN2[cls][subcls];
  bool allZero = true;
  for (int k = 0; k < n; ++k) {
    const int pos = off + k;
    const double v = pos < old.Count() ? old.Get(pos) : 0;
    list.Put(pos, v);
    if (v != 0) allZero = false;
  }
  // Without remembered categories the first one takes the whole sub-class share, which keeps the
  // sum right.
  if (n > 0 && allZero) list.Put(off, aSubCls[cls][subcls]);
}

// Changes nothing. Sums are compared after rounding to 4 decimals, so three shares of 0.33333 pass
// as 1.
bool TLibAllocYear::SharesOK() const {
  auto rounded = [](double sum) { return RoundToDecimals(sum, 4); };
  double sum = 0;
  for (double v : aCls) sum += MaxZero(v);
  sum = rounded(sum);
  // A sum of 0 passes here, while FixShares replaces it with a default.
  if (sum > 0 && sum != 1) return false;
  for (int c = 0; c < kAllocClsMax; ++c) {
    double s = 0;
    for (double v : aSubCls[c]) s += MaxZero(v);
    s = rounded(s);
    if (s > 0 && s != 1) return false;
  }
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) continue;
      const TDoubleList& list = List(c);
      const int off = Offset(c, s);
      double g = 0;
      for (int k = 0; k < aSubClsN2[c][s]; ++k) g += MaxZero(list.Get(off + k));
      g = rounded(g);
      // The categories are compared with the sub-class share and not with 1, because they are
      // fractions of the class.
      if (g > 0 && g != rounded(aSubCls[c][s])) return false;
    }
  return true;
}

// Returns true when the shares were already consistent and false when something had to be
// repaired. The three arguments are not used. Steps 2 to 4 remove negative values and fill empty
// levels; sums that are merely off are only flagged, and step 6 normalises them.
bool TLibAllocYear::FixShares(int, int, int) {
  bool result = true;
  auto rounded = [](double v) { return RoundToDecimals(v, 4); };

  // 1. Each list holds as many entries as the allocation has second-level sub-classes.
  int total = 0;
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) total += aSubClsN2[c][s];
  // All three lists get the count of the whole tree, more than one class may need; the extra
  // entries are 0. This can happen even when the result is true.
  for (TDoubleList* l : {&dlSubClsMF, &dlSubClsCCS, &dlSubClsETF}) {
    while (l->Count() < total) l->Add(0);
    while (l->Count() > total) l->Delete(l->Count() - 1);
  }

  // 2. Classes.
  double sum = 0;
  for (double& v : aCls) {
    if (v < 0) {
      v = 0;
      result = false;
    }
    sum += v;
  }
  sum = rounded(sum);
  // Something must hold the money, so an empty allocation falls to the first class.
  if (sum == 0) {
    aCls[0] = 1;
    result = false;
  } else if (sum != 1) {
    result = false;
  }

  // 3. Sub-classes.
  for (int c = 0; c < ClsCount(); ++c) {
    double s = 0;
    for (double& v : aSubCls[c]) {
      if (v < 0) {
        v = 0;
        result = false;
      }
      s += v;
    }
    s = rounded(s);
    // Shares under a class without a share have no weight and are cleared; a class with a share
    // but no places gives everything to its first sub-class.
    if (aCls[c] == 0 && s != 0) {
      aSubCls[c].fill(0);
      result = false;
    } else if (aCls[c] > 0 && s == 0) {
      aSubCls[c][0] = 1;
      result = false;
    } else if (s > 0 && s != 1) {
      result = false;
    }
  }

  // 4. Second level.
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      const int n = aSubClsN2[c][s];
      if (n == 0) continue;
      TDoubleList& list = List(c);
      const int off = Offset(c, s);
      const double E = rounded(aSubCls[c][s]);
      if (E != 0) {
        double g = 0;
        for (int k = 0; k < n; ++k) {
          if (list.Get(off + k) < 0) {
            list.Put(off + k, 0);
            result = false;
          }
          g += list.Get(off + k);
        }
        g = rounded(g);
        // The sub-class has a share but no category carries it, so the first category takes it.
        if (E > 0 && g == 0) {
          list.Put(off, E);
          result = false;
        } else if (g > 0 && g != E) {
          result = false;
        }
      } else {
        // Under a sub-class that rounds to 0, leftover category shares are cleared, or they would
        // still count as money through the class share.
        for (int k = 0; k < n; ++k) {
          if (list.Get(off + k) != 0) result = false;
          list.Put(off + k, 0);
        }
      }
    }

  // 5.
  if (result) return true;

  // 6. Rebuild by values: every share proportional to the value it gives. An allocation without a
  // value is rebuilt on a nominal value, so that its shares are normalised rather than lost to
  // the default; its Value stays 0.
  const bool nominal = Value == 0;
  // Without this each amount below would be 0 and the rebuild would end in the default allocation.
  if (nominal) Value = 100000000.0;
  TLibAllocYear N(false);
  // Only the lengths matter: AddVal passes over positions that the lists do not have.
  auto fill = [](TDoubleList& dst, const TDoubleList& src) {
    for (int i = 0; i < src.Count(); ++i) dst.Add(0);
  };
  fill(N.dlSubClsMF, dlSubClsMF);
  fill(N.dlSubClsCCS, dlSubClsCCS);
  fill(N.dlSubClsETF, dlSubClsETF);
  for (int c = 0; c < kAllocClsMax; ++c)
    for (int s = 0; s < kAllocSubClsMax; ++s) {
      if (aSubClsN2[c][s] == 0) {
        // Entering the amounts one by one lets the new total grow with them. Class shares 0.5 and
        // 0.7 on 1000 enter 500 and 700 and come out as 0.4167 and 0.5833.
        N.SetSubClsVal(c, s, GetSubClsVal(c, s));
      } else {
        for (int k = 0; k < aSubClsN2[c][s]; ++k) N.SetSubCls2Val(c, s, k, GetSubCls2Val(c, s, k));
      }
    }
  aCls = N.aCls;
  aSubCls = N.aSubCls;
  dlSubClsMF.Assign(&N.dlSubClsMF);
  dlSubClsCCS.Assign(&N.dlSubClsCCS);
  dlSubClsETF.Assign(&N.dlSubClsETF);
  // The total can change in the rebuild; in the example above it goes from 1000 to 1200.
  Value = nominal ? 0 : N.Value;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Portfolio-tool formats and old coefficients

std::string TLibAllocYear::GetTQFormatStr() const {
  // Writes the "Ind:share" entries of a library allocation, using the IDs of the tree nodes. A
  // class share of 0.4 with a sub-class share of 0.25 becomes 0.4 * 0.25 * 100 = 10 percent.
  std::string s;
  auto add = [&](std::int32_t id, double share) {
    if (share > 0) s += IntToStr(id) + ":" + Fmt(share * 100) + "~";
  };
  for (int c = 0; c < ClsCount(); ++c)
    for (int sc = 0; sc < SubCount(c); ++sc) {
      // Not null here, because c and sc stay within the counts of the active tree.
      const TAlcSubCls* sub = TreeSub(c, sc);
      if (aSubClsN2[c][sc] == 0) {
        add(sub->ID, aCls[c] * aSubCls[c][sc]);
        continue;
      }
      const int off = Offset(c, sc);
      // The entry is already a fraction of the class, so the sub-class share must not be
      // multiplied in again.
      for (int k = 0; k < aSubClsN2[c][sc]; ++k)
        if (const TAlcSubCls2* sub2 = TreeSub2(c, sc, k)) add(sub2->ID, aCls[c] * EntryOr0(c, off + k));
    }
  return s;
}

// Takes one figure for each sub-class in tree order and splits the positive ones into two
// "|"-fields, with classes 3 to 5 in the second.
std::string TLibAllocYear::GetTQFormatUGTR(const std::string& OldStr) {
  std::string rest = OldStr, direct, funds;
  const TAlcClsAr& tree = CurAlcClsAr();
  for (std::size_t c = 0; c < tree.size(); ++c)
    for (const auto& sub : tree[c]->Children) {
      // The figure is consumed before the test, so a skipped one does not shift those after it.
      const double v = Num(ExtractToken(rest, ","));
      if (v <= 0) continue;
      (c >= 3 && c <= 5 ? funds : direct) += IntToStr(sub->ID) + ":" + Fmt(v) + "~";
    }
  return direct + "|" + funds;
}

// Although const, this writes to the shared library sub-classes, which it finds by the IDs of the
// tree nodes. Only the first four classes are covered.
void TLibAllocYear::LoadLibReturns(const std::string& OldCOEFS, const std::string& OldSUBCOEFS,
                                   const std::string& OldGROWCOEFS) const {
  const TRates1 coefs(OldCOEFS), grow(OldGROWCOEFS);
  const auto subCoefs = Split(OldSUBCOEFS, "#");
  const TAlcClsAr& tree = CurAlcClsAr();
  for (int c = 0; c < 4 && c < int(tree.size()); ++c) {
    const auto& subs = tree[std::size_t(c)]->Children;
    for (int s = 0; s < int(subs.size()); ++s) {
      const TAlcSubCls& sub = *subs[std::size_t(s)];
      if (sub.Children.empty()) {
        TLibAssetSubClass* lib = FindLibSubClassByInd(sub.ID);
        if (!lib) continue;
        const auto f = coefs.Fields(c, s);
        // An empty field leaves the library's present figure alone. For categories, below, a
        // missing figure is stored as 0.
        if (!Field(f, 1).empty()) {
          // The old text has one income figure, which serves as both interest and dividend.
          lib->Int = lib->Dvd = Num(Field(f, 1));
          lib->DvdGR = Num(Field(grow.Fields(c, s), 1));
        }
        if (!Field(f, 2).empty()) lib->CG = Num(Field(f, 2));
        continue;
      }
      const auto entries = Split(Field(Split(Field(subCoefs, c + 1), "|"), s + 1), "~");
      for (int k = 0; k < int(sub.Children.size()); ++k) {
        TLibAssetSubClass* lib = FindLibSubClassByInd(sub.Children[std::size_t(k)]->ID);
        if (!lib) continue;
        const auto f = Split(Field(entries, k + 1), ",");
        lib->Int = Num(Field(f, 1));
        lib->Dvd = Num(Field(f, 2));
        lib->CG = Num(Field(f, 3));
        const double nav = Num(Field(f, 4));
        // Chooses which of the three NAV figures the class's number is stored in; the other two
        // stay as they were.
        const int period = LibNAVPeriod[std::size_t(c)];
        (period == 0 ? lib->NAV3 : period == 1 ? lib->NAV5 : lib->NAv10) = nav;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Values

double TLibAllocYear::GetClsVal(int cls) const { return GetClsShare(cls) * Value; }

double TLibAllocYear::GetSubClsVal(int cls, int subcls) const {
  return ValidPlace(cls, subcls) ? aCls[cls] * aSubCls[cls][subcls] * Value : 0;
}

double TLibAllocYear::GetSubCls2Val(int cls, int subcls, int subcls2) const {
  if (!ValidPlace(cls, subcls)) return 0;
  // Class share times entry, without the sub-class share, because the entry is a fraction of the
  // class. An entry of 0.2 in a class of 0.5 on 1000 is worth 100.
  return EntryOr0(cls, Offset(cls, subcls) + subcls2) * aCls[cls] * Value;
}

// Passes on the difference to the present amount, so the other places keep their money and the
// total moves by that difference.
void TLibAllocYear::SetSubClsVal(int cls, int subcls, double Val) {
  AddVal(cls, subcls, -1, Val - GetSubClsVal(cls, subcls));
}

void TLibAllocYear::SetSubCls2Val(int cls, int subcls, int subcls2, double Val) {
  AddVal(cls, subcls, subcls2, Val - GetSubCls2Val(cls, subcls, subcls2));
}

// For a sub-class without categories any subcls2 is accepted; otherwise the category must exist
// both in the counts and in the list.
bool TLibAllocYear::IsPlace(int cls, int subcls, int subcls2) const {
  if (cls < 0 || cls >= ClsCount() || subcls < 0 || subcls >= SubCount(cls)) return false;
  const int n = aSubClsN2[cls][subcls];
  return n == 0 || (subcls2 >= 0 && subcls2 < n && Offset(cls, subcls) + subcls2 < List(cls).Count());
}

// Adds money to one place and recomputes the shares so that the others keep theirs. On 1000 with
// classes 0.6 and 0.4, adding 200 to a sub-class with half of the first class gives a total of
// 1200 and classes 0.6667 and 0.3333. That sub-class goes from 300 to 500 of 800, which is 0.625,
// and its neighbour to 0.375.
void TLibAllocYear::AddVal(int cls, int subcls, int subcls2, double Val) {
  // A value for a place outside the tree reaches no share (a group without a category, subcls2
  // -1, is a place of its own here).
  const bool inTree = cls >= 0 && cls < ClsCount() && subcls >= 0 && subcls < SubCount(cls);
  if (Val != 0 && !(inTree && (subcls2 == -1 || IsPlace(cls, subcls, subcls2)))) return;
  const double V = Value;
  const double B = V + Val;
  for (int i = 0; i < ClsCount(); ++i) {
    // The old class share is kept, since the amounts below are worked out from it; aCls is
    // overwritten last.
    const double share = aCls[i];
    double n = 0;
    if (B != 0) n = i == cls ? (V * share + Val) / B : V * share / B;
    if (i == cls) {
      const double H = B * n;
      TDoubleList& list = List(i);
      for (int j = 0; j < SubCount(i); ++j) {
        const double D = V * share * aSubCls[i][j];
        aSubCls[i][j] = H == 0 ? 0 : (j == subcls ? (D + Val) / H : D / H);
        const int off = Offset(i, j);
        for (int k = 0; k < aSubClsN2[i][j]; ++k) {
          const int pos = off + k;
          if (pos >= list.Count()) continue;
          const double U = V * share * list.Get(pos);
          // The category and its sub-class grow by the same amount, so their sums stay in step.
          list.Put(pos, H == 0 ? 0 : ((j == subcls && k == subcls2) ? (U + Val) / H : U / H));
        }
      }
    }
    aCls[i] = n;
  }
  Value = B;
  // A total that has shrunk to rounding noise counts as 0, and the shares return to the default
  // instead of being ratios of tiny numbers.
  if (RoundToDecimals(Value, 8) == 0) Empty();
}

// Even with no money the shares must add up to 1, so the default place gets them: class 3 when
// DefShare is adsSeg, otherwise class 0. With Value at 0 these shares carry no weight when AddVal
// brings in the first amount.
void TLibAllocYear::Empty() {
  Value = 0;
  for (int c = 0; c < ClsCount(); ++c) {
    aCls[c] = 0;
    for (int s = 0; s < SubCount(c); ++s) aSubCls[c][s] = 0;
  }
  for (TDoubleList* l : {&dlSubClsMF, &dlSubClsCCS, &dlSubClsETF})
    for (int i = 0; i < l->Count(); ++i) l->Put(i, 0);
  if (DefShare == adsSeg) {
    aCls[3] = 1;
    aSubCls[3][0] = 1;
    if (dlSubClsMF.Count() > 0) dlSubClsMF.Put(0, 1);
  } else {
    aCls[0] = 1;
    aSubCls[0][0] = 1;
  }
}

// Turns the shares into fractions of the whole, in place: class 0.4 and sub-class 0.25 become 0.1.
// For a sub-class with categories only the entries are converted; its own share is out of date
// until AbsoluteToShares sums it again.
void TLibAllocYear::SharesToAbsolute() {
  for (int c = 0; c < ClsCount(); ++c) {
    TDoubleList& list = List(c);
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        aSubCls[c][s] *= aCls[c];
        continue;
      }
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k)
        if (off + k < list.Count()) list.Put(off + k, list.Get(off + k) * aCls[c]);
    }
  }
}

// The reverse step, working upwards from the lowest places: fractions 0.1 and 0.3 give a class
// share of 0.4 and sub-class shares of 0.25 and 0.75.
void TLibAllocYear::AbsoluteToShares() {
  for (int c = 0; c < ClsCount(); ++c) {
    TDoubleList& list = List(c);
    double cs = 0;
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        cs += aSubCls[c][s];
        continue;
      }
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k) cs += EntryOr0(c, off + k);
    }
    aCls[c] = cs;
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        aSubCls[c][s] = cs == 0 ? 0 : aSubCls[c][s] / cs;
        continue;
      }
      const int off = Offset(c, s);
      double sum = 0;
      for (int k = 0; k < aSubClsN2[c][s]; ++k) {
        if (off + k >= list.Count()) continue;
        const double v = cs == 0 ? 0 : list.Get(off + k) / cs;
        list.Put(off + k, v);
        sum += v;
      }
      aSubCls[c][s] = sum;
    }
  }
}

// Moves money between places while the total stays the same. On 1000, adding 300 to a place with
// 200 makes T = 500; the others hold O = 800 and must shrink to R = 500, so they are scaled by
// 0.625.
void TLibAllocYear::ReallocByVal(int cls, int subcls, int subcls2, double Val) {
  if (Value == 0 || !IsPlace(cls, subcls, subcls2)) return;
  const bool second = aSubClsN2[cls][subcls] > 0;
  const double Q = second ? Value * aCls[cls] * EntryOr0(cls, Offset(cls, subcls) + subcls2)
                          : Value * aCls[cls] * aSubCls[cls][subcls];
  // No more can be taken out than the place holds: removing 500 from a place with 200 removes 200.
  if (Val < 0 && Q < -Val) Val = -Q;
  const double T = std::min(Value, Q + Val);
  const double O = Value - Q;
  const double R = Value - T;
  bool firstOther = false;
  if (Val > 0 && O > 0) {
    // the others are scaled by R / O
  } else if (Val >= 0) {
    // Reached when there is nothing to move, or when the place already holds everything and cannot
    // grow.
    return;
  } else if (O == 0) {
    // The place holds all the money, so there are no other amounts to scale; the first other place
    // in tree order receives what is taken out.
    firstOther = true;
  }
  // Scaling across classes needs a common base, so the shares are fractions of the whole until
  // AbsoluteToShares runs at the end.
  SharesToAbsolute();
  bool firstDone = false;
  auto place = [&](bool isTarget, double& fraction) {
    if (isTarget) {
      fraction = T / Value;
    } else if (!firstOther) {
      fraction *= R / O;
    } else if (!firstDone) {
      fraction = R / Value;
      firstDone = true;
    }
  };
  for (int c = 0; c < ClsCount(); ++c) {
    TDoubleList& list = List(c);
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        place(c == cls && s == subcls && !second, aSubCls[c][s]);
        continue;
      }
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k) {
        if (off + k >= list.Count()) continue;
        double f = list.Get(off + k);
        place(c == cls && s == subcls && second && k == subcls2, f);
        list.Put(off + k, f);
      }
    }
  }
  AbsoluteToShares();
}

// Gives the same amount to each lowest place, not to each class: a class with three places gets
// three times the share of a class with one. The 1000 is only a common weight, as the text holds
// shares and no amounts. The object itself is changed.
std::string TLibAllocYear::GetEvenlyAllocation() {
  for (TDoubleList* l : {&dlSubClsMF, &dlSubClsCCS, &dlSubClsETF}) {
    l->Clear();
    for (int i = 0; i < aClsN2[3]; ++i) l->Add(0);
  }
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        SetSubClsVal(c, s, 1000);
      } else {
        for (int k = 0; k < aSubClsN2[c][s]; ++k) SetSubCls2Val(c, s, k, 1000);
      }
    }
  return Encode();
}

// ---------------------------------------------------------------------------------------------
// Mixes

void TLibAllocYear::CalcAlloc(std::span<double> ClsAlloc, std::span<double> GeoAlloc) const {
  // Sums the asset-kind and regional mixes of the places, weighted by their fraction of the whole.
  // The tree gives them in percent and the outputs are fractions: weight 0.1 with 60 percent in a
  // region adds 0.06.
  CheckSpan(ClsAlloc, kAlClsCount);
  CheckSpan(GeoAlloc, kGeoCount);
  Zero(ClsAlloc);
  Zero(GeoAlloc);
  auto add = [&](double w, const TAlClsVals& cls, const TGeoVals& geo) {
    for (int p = 0; p < kAlClsCount; ++p) ClsAlloc[std::size_t(p)] += w * cls[std::size_t(p)] / 100;
    for (int g = 0; g < kGeoCount; ++g) GeoAlloc[std::size_t(g)] += w * geo[std::size_t(g)] / 100;
  };
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        const TAlcSubCls* sub = TreeSub(c, s);
        add(aCls[c] * aSubCls[c][s], sub->Cls, sub->Geo);
        continue;
      }
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k)
        if (const TAlcSubCls2* sub2 = TreeSub2(c, s, k)) add(aCls[c] * EntryOr0(c, off + k), sub2->Cls, sub2->Geo);
    }
  auto allZero = [](std::span<double> a) { return std::all_of(a.begin(), a.end(), [](double v) { return v == 0; }); };
  // A mix without any weight is put on the first element, so callers do not receive an empty one.
  if (allZero(ClsAlloc)) ClsAlloc[0] = 1;
  if (allZero(GeoAlloc)) GeoAlloc[0] = 1;
}

double TLibAllocYear::GetStDev() const {
  // The fifth override figure is used as it stands, without computing a mix.
  if (bOverride) return aOverrideVals[4];
  TAlClsVals cls{};
  TGeoVals geo{};
  CalcAlloc(cls, geo);
  return TAlcSubCls::GetStDev(cls, geo) * 10000;
}

void TLibAllocYear::CalcStDAlloc(const std::string& sRates, const std::string& sRates2,
                                 std::span<double> ClsAlloc) const {
  CheckSpan(ClsAlloc, kAlClsCount);
  Zero(ClsAlloc);
  // The deviation is field 3 of a first-level token but field 5 of a second-level one. Weight 0.5,
  // deviation 12 and 50 percent in an asset kind add 0.5 * 0.12 * 0.5 = 0.03 to that kind.
  const TRates1 r1(sRates);
  const TRates2 r2(sRates2);
  auto add = [&](double w, double d, const TAlClsVals& cls) {
    for (int p = 0; p < kAlClsCount; ++p) ClsAlloc[std::size_t(p)] += w * d / 100 * cls[std::size_t(p)] / 100;
  };
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) {
        add(aCls[c] * aSubCls[c][s], Num(Field(r1.Fields(c, s), 3)), TreeSub(c, s)->Cls);
        continue;
      }
      const int off = Offset(c, s);
      for (int k = 0; k < aSubClsN2[c][s]; ++k)
        if (const TAlcSubCls2* sub2 = TreeSub2(c, s, k))
          add(aCls[c] * EntryOr0(c, off + k), Num(Field(r2.Fields(c, s, k), 5)), sub2->Cls);
    }
}

// ---------------------------------------------------------------------------------------------
// Returns

template <class Fund, class Direct>
void TLibAllocYear::WalkRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                              Fund&& fund, Direct&& direct) const {
  // The rate texts are this method's own copies, so the scenario's rates can replace them without
  // changing the caller's. The growth text is not replaced.
  if (StochasticRun) GetRandRatesForYear(Year, sRates, sRates2);
  const TRates1 r1(sRates), grow(sGrowRates);
  const TRates2 r2(sRates2);
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] > 0) {
        const int off = Offset(c, s);
        for (int k = 0; k < aSubClsN2[c][s]; ++k) {
          const TAlcSubCls2* sub2 = TreeSub2(c, s, k);
          // A category that the active tree does not have is skipped, as the callback needs its
          // node.
          if (!sub2) continue;
          fund(*sub2, aCls[c] * EntryOr0(c, off + k), r2.Fields(c, s, k));
        }
        continue;
      }
      const auto f = r1.Fields(c, s);
      // Income is grown to the requested year with the rate from the growth text; category figures
      // are passed on as they stand.
      double income = 0;
      const bool hasIncome = !Field(f, 1).empty();
      if (hasIncome)
        income = GrowByRate(CurYear + 1, Year, Num(Field(f, 1)), Num(Field(grow.Fields(c, s), 1)) / 100);
      // A null income tells the callback that the text has no income figure, which differs from a
      // figure of 0.
      direct(TreeSub(c, s), aCls[c] * aSubCls[c][s], f, hasIncome ? &income : nullptr);
    }
}

// Sums weighted percent figures over all places. Category tokens hold interest, dividend, gains
// and NAV growth; first-level tokens hold income and growth.
void TLibAllocYear::SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                             double& CRate, double& IRate, double& DRate, double& NRate) const {
  CRate = IRate = DRate = NRate = 0;
  const double ovInt = aOverrideVals[0], ovDiv = aOverrideVals[1], ovCG = aOverrideVals[2];
  WalkRates(
      std::move(sRates), std::move(sRates2), sGrowRates, Year,
      [&](const TAlcSubCls2& sub2, double w, const std::vector<std::string>& t) {
        const double e = sub2.Geo[GEO_CA];
        IRate += w * Num(Field(t, 1));
        if (bOverride) {
          DRate += w * ovDiv;
          IRate += w * ovInt;
          NRate += w * ovCG;
        } else {
          // The Canadian part of a dividend stays a dividend and the rest counts as interest:
          // weight 0.1, dividend 4 and 75 percent Canadian add 0.3 and 0.1.
          DRate += w * Num(Field(t, 2)) * e / 100;
          IRate += w * Num(Field(t, 2)) * (100 - e) / 100;
          CRate += w * Num(Field(t, 3));
          NRate += w * Num(Field(t, 4));
        }
      },
      [&](const TAlcSubCls* sub, double w, const std::vector<std::string>& f, const double* income) {
        if (income) {
          const double r = *income;
          // With 0 the whole income becomes interest, which is how a sub-class that pays no
          // dividends is handled.
          const double d = sub->IncType == ALCINC_DIV ? sub->Geo[GEO_CA] : 0;
          if (bOverride) {
            DRate += w * ovDiv;
            IRate += w * ovInt;
          } else {
            DRate += w * r * d / 100;
            IRate += w * r * (100 - d) / 100;
          }
        }
        if (!Field(f, 2).empty()) NRate += w * (bOverride ? ovCG : Num(Field(f, 2)));
      });
}

// Works like the four-figure form but separates foreign dividends and adds the weighted deviation.
void TLibAllocYear::SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                             double& CRate, double& IRate, double& DRate, double& FDRate, double& NRate,
                             double& NStD) const {
  CRate = IRate = DRate = FDRate = NRate = NStD = 0;
  const double ovInt = aOverrideVals[0], ovDiv = aOverrideVals[1], ovCG = aOverrideVals[2];
  WalkRates(
      std::move(sRates), std::move(sRates2), sGrowRates, Year,
      [&](const TAlcSubCls2& sub2, double w, const std::vector<std::string>& t) {
        const double e = sub2.Geo[GEO_CA];
        // Matched by the node's exact name, so renaming it in the tree changes the
        // foreign-dividend figure.
        const double kf = sub2.Name == "North American Equity" ? 0.5 : 1;
        const double t2 = Num(Field(t, 2));
        IRate += w * Num(Field(t, 1));
        if (bOverride) {
          (sub2.ForeignDividend ? FDRate : DRate) += w * ovDiv;
          IRate += w * ovInt;
          NRate += w * ovCG;
        } else {
          // A foreign dividend is counted once, as a foreign dividend; otherwise the Canadian
          // part is a dividend and the rest is taken as interest.
          if (sub2.ForeignDividend) {
            FDRate += w * t2 * kf;
          } else {
            DRate += w * t2 * e / 100;
            IRate += w * t2 * (100 - e) / 100;
          }
          CRate += w * Num(Field(t, 3));
          NRate += w * Num(Field(t, 4));
          NStD += w * Num(Field(t, 5));
        }
      },
      [&](const TAlcSubCls* sub, double w, const std::vector<std::string>& f, const double* income) {
        if (income) {
          const double r = *income;
          const double d = sub->IncType == ALCINC_DIV ? sub->Geo[GEO_CA] : 0;
          if (bOverride) {
            (sub->ForeignDividend ? FDRate : DRate) += w * ovDiv;
            IRate += w * ovInt;
          } else if (sub->ForeignDividend) {
            FDRate += w * r;
          } else {
            DRate += w * r * d / 100;
            IRate += w * r * (100 - d) / 100;
          }
        }
        // First-level growth is added to CRate here, while the four-figure form adds it to NRate;
        // callers cannot exchange the two.
        if (!Field(f, 2).empty()) CRate += w * (bOverride ? ovCG : Num(Field(f, 2)));
        if (!Field(f, 3).empty()) NStD += w * Num(Field(f, 3));
      });
}

// Spreads each figure over the regions by the node's geographic percentages: weight 0.2, interest
// 5 and 50 percent in a region add 0.5 to that region.
void TLibAllocYear::SumRates(std::string sRates, std::string sRates2, const std::string& sGrowRates, int Year,
                             std::span<double> GeoCRates, std::span<double> GeoIRates, std::span<double> GeoDRates,
                             std::span<double> GeoFDRates, std::span<double> GeoNRates) const {
  for (auto a : {GeoCRates, GeoIRates, GeoDRates, GeoFDRates, GeoNRates}) {
    CheckSpan(a, kGeoCount);
    Zero(a);
  }
  WalkRates(
      std::move(sRates), std::move(sRates2), sGrowRates, Year,
      [&](const TAlcSubCls2& sub2, double w, const std::vector<std::string>& t) {
        const double kf = sub2.Name == "North American Equity" ? 0.5 : 1;
        for (int g = 0; g < kGeoCount; ++g) {
          const double geo = sub2.Geo[std::size_t(g)] / 100;
          GeoIRates[std::size_t(g)] += w * Num(Field(t, 1)) * geo;
          // Holds the whole dividend; the foreign part is added again to GeoFDRates, so the two
          // arrays must not be summed.
          GeoDRates[std::size_t(g)] += w * Num(Field(t, 2)) * geo;
          if (sub2.ForeignDividend) GeoFDRates[std::size_t(g)] += w * Num(Field(t, 2)) * kf * geo;
          if (!bOverride) GeoCRates[std::size_t(g)] += w * Num(Field(t, 3)) * geo;
          GeoNRates[std::size_t(g)] += w * Num(Field(t, 4)) * geo;
        }
      },
      [&](const TAlcSubCls* sub, double w, const std::vector<std::string>& f, const double* income) {
        if (income) {
          const double o = w * *income;
          for (int g = 0; g < kGeoCount; ++g) {
            const double geo = sub->Geo[std::size_t(g)] / 100;
            (sub->IncType == ALCINC_DIV ? GeoDRates : GeoIRates)[std::size_t(g)] += o * geo;
            if (sub->ForeignDividend) GeoFDRates[std::size_t(g)] += o * geo;
          }
        }
        if (!Field(f, 2).empty())
          for (int g = 0; g < kGeoCount; ++g)
            GeoNRates[std::size_t(g)] += w * Num(Field(f, 2)) * sub->Geo[std::size_t(g)] / 100;
      });
}

// Builds one scenario's rate texts, with the growth figures replaced by random draws and the
// income figures copied. GetRandRatesForYear takes the result apart again.
std::string TLibAllocYear::GetRandRates(const std::string& sRates, const std::string& sRates2) const {
  const TRates1 r1(sRates);
  const TRates2 r2(sRates2);
  const double ovCG = aOverrideVals[2], ovSD = aOverrideVals[4];
  std::string first;
  for (int c = 0; c < ClsCount(); ++c) {
    const int n = SubCount(c);
    for (int s = 0; s < n; ++s) {
      if (aSubClsN2[c][s] != 0) continue;
      const auto f = r1.Fields(c, s);
      first += Field(f, 1) + "|";
      if (!Field(f, 2).empty()) {
        // For an override, mean and deviation come from its figures; otherwise the mean is the
        // text's growth figure and -1 is passed as the deviation.
        const double cg = bOverride ? ovCG : Num(Field(f, 2));
        first += Fmt(TreeSub(c, s)->GetCGRand(cg, bOverride ? ovSD : -1));
      }
      if (s != n - 1) first += ",";
    }
    first += ";";
  }
  // The three "#" stand for classes 0 to 2, so what follows is read back as class 3.
  std::string second = "###";
  for (int c = 0; c < ClsCount(); ++c)
    for (int s = 0; s < SubCount(c); ++s) {
      if (aSubClsN2[c][s] == 0) continue;
      for (int k = 0; k < aSubClsN2[c][s]; ++k) {
        const TAlcSubCls2* sub2 = TreeSub2(c, s, k);
        const auto t = r2.Fields(c, s, k);
        if (k > 0) second += "~";
        second += Field(t, 1) + "," + Field(t, 2) + "," + Field(t, 3) + ",";
        if (sub2) {
          const double cg = bOverride ? ovCG : Num(Field(t, 4));
          second += Fmt(sub2->GetCGRand(cg, bOverride ? ovSD : -1));
        }
      }
      second += "|";
    }
  // Cuts separators left at the end by the loops; a text no longer than the cut becomes empty.
  auto dropLast = [](const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, s.size() - n) : ""; };
  return dropLast(first, 2) + "=" + dropLast(second, 1);
}

// Replaces the rates with the current scenario's texts for the year. Without scenarios, with an
// index out of range or with no text for the year, the caller's rates remain.
void TLibAllocYear::GetRandRatesForYear(int Year, std::string& sRates, std::string& sRates2) const {
  if (!StochasticRates || StochasticRates->empty()) return;
  if (StochasticRunIndex < 0 || StochasticRunIndex >= int(StochasticRates->size())) return;
  const TIndStrList* scenario = (*StochasticRates)[std::size_t(StochasticRunIndex)].get();
  if (!scenario) return;
  const std::string text = scenario->GetVal(Year);
  if (text.empty()) return;
  auto [a, b] = ptt::SplitFirst(text, "=");
  sRates = a;
  sRates2 = b;
}

bool TLibAllocYear::GetSubCl2Rates(const std::string& sRates, int Cls, int SubCls, int SubCls2, double& vint,
                                   double& vdiv, double& vcg, double& vnav) {
  // Deviation and type are read and dropped, so both readers share one parser.
  double vsd = 0;
  int vt = 0;
  return GetSubCl2RatesStD(sRates, Cls, SubCls, SubCls2, vint, vdiv, vcg, vnav, vsd, vt);
}

bool TLibAllocYear::GetSubCl2RatesStD(const std::string& sRates, int Cls, int SubCls, int SubCls2, double& vint,
                                      double& vdiv, double& vcg, double& vnav, double& vsd, int& vt) {
  // For a place outside the tree the outputs are left untouched.
  if (!ValidRatePlace(Cls, SubCls, SubCls2)) return false;
  const std::string clsTok = GetNthToken(sRates, "#", Cls + 1);
  const auto f = Split(GetNthToken(GetNthToken(clsTok, "|", SubCls + 1), "~", SubCls2 + 1), ",");
  vint = Num(Field(f, 1));
  vdiv = Num(Field(f, 2));
  vcg = Num(Field(f, 3));
  vnav = Num(Field(f, 4));
  vsd = Num(Field(f, 5));
  vt = StrToIntDef(Field(f, 6), 0);
  // False when the class has no text at all; the outputs have been overwritten by then, so callers
  // must check the result before using them.
  return !clsTok.empty();
}

namespace {

// Takes out the class, sub-class and category tokens from the outside in, then writes them back
// from the inside out. The places count from 0 and the tokens from 1. For a place outside the tree
// the text is not changed.
bool PutSubCl2Rates(std::string& sRates, int Cls, int SubCls, int SubCls2, const std::string& figures) {
  if (!ValidRatePlace(Cls, SubCls, SubCls2)) return false;
  std::string clsTok = GetNthToken(sRates, "#", Cls + 1);
  std::string subTok = GetNthToken(clsTok, "|", SubCls + 1);
  SetNthToken(subTok, "~", figures, SubCls2 + 1);
  SetNthToken(clsTok, "|", subTok, SubCls + 1);
  SetNthToken(sRates, "#", clsTok, Cls + 1);
  return true;
}

}  // namespace

// The whole token is replaced, so a deviation and type stored there before are dropped;
// SetSubCl2RatesStD keeps all six fields.
bool TLibAllocYear::SetSubCl2Rates(std::string& sRates, int Cls, int SubCls, int SubCls2, double vint, double vdiv,
                                   double vcg, double vnav) {
  return PutSubCl2Rates(sRates, Cls, SubCls, SubCls2,
                        Fmt(vint) + "," + Fmt(vdiv) + "," + Fmt(vcg) + "," + Fmt(vnav));
}

bool TLibAllocYear::SetSubCl2RatesStD(std::string& sRates, int Cls, int SubCls, int SubCls2, double vint,
                                      double vdiv, double vcg, double vnav, double vsd, int vt) {
  return PutSubCl2Rates(sRates, Cls, SubCls, SubCls2,
                        Fmt(vint) + "," + Fmt(vdiv) + "," + Fmt(vcg) + "," + Fmt(vnav) + "," + Fmt(vsd) + "," +
                            IntToStr(vt));
}

bool TLibAllocYear::GetRatesEx(const std::string& sRates, const std::string& sRates2, int Cls, int SubCls,
                               int SubCls2, double& IRate, double& DRate, double& CRate, double& NRate) {
  // Second-level rates take precedence; the first-level text is read only when they give nothing.
  if (GetSubCl2Rates(sRates2, Cls, SubCls, SubCls2, IRate, DRate, CRate, NRate)) return true;
  const std::string clsTok = GetNthToken(sRates, ";", Cls + 1);
  const std::string subTok = GetNthToken(clsTok, ",", SubCls + 1);
  if (clsTok.empty() || subTok.empty()) return false;
  const auto f = Split(subTok, "|");
  // Both income and growth are required, so a half-filled token counts as no rates.
  if (Field(f, 1).empty() || Field(f, 2).empty()) return false;
  // The first-level text has one income figure, reported as both interest and dividend. NRate is
  // not set on this path.
  IRate = DRate = Num(Field(f, 1));
  CRate = Num(Field(f, 2));
  return true;
}

// Turns percent rates into amounts: 5 percent on 2000 gives 100. Growth may be longer than Rates;
// the elements beyond are not touched.
void TLibAllocYear::CalcGrowth(std::span<const double> Rates, std::span<double> Growth, double Value) {
  CheckSpan(Growth, Rates.size());
  for (std::size_t i = 0; i < Rates.size(); ++i) Growth[i] = Value * Rates[i] / 100;
}

}  // namespace zq
