// Upgrades of data that older releases saved in layouts later replaced: the insurance needs kept
// in the primary account's "Needs" text and in the plan-database header, and the allocation and
// sub-class coefficient texts of the class trees of 2012, 2013 and 2014.
#include "model/services/ZQFnUpgrades.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_AllocYear.h"

namespace zq {

// ---- the old layouts ----

TOldNeedsAges TOldNeedsAges::Read(std::span<const std::uint8_t> Data) {
  // The offsets are positions in a packed record: each pair takes eight bytes, so the first starts
  // at 8 and the next at 16.
  auto f = TBufReadFile::FromBytes(std::string(Data.begin(), Data.end()), "Models.dat");
  TOldNeedsAges a;
  auto pair = [&](std::int64_t at, std::array<std::int32_t, 2>& v) {
    f->SetPosition(at);
    v[0] = f->ReadInt();
    v[1] = f->ReadInt();
  };
  pair(8, a.DisAge);
  pair(16, a.DisMedExp);
  pair(24, a.CIAge);
  pair(32, a.CIMedExp);
  pair(40, a.LTCAge);
  pair(48, a.LTCMedExp);
  f->SetPosition(56);
  // Two single bytes at 56 and 57 hold these flags. The pair after them starts at 60, so the two
  // bytes between are skipped by position and not read in sequence.
  a.LTCFac[0] = f->ReadByte() != 0;
  a.LTCFac[1] = f->ReadByte() != 0;
  pair(60, a.LTCFacMedExp);
  // The rest of the block is not read, but a block that stops short of it is not a needs-age block.
  if (Data.size() < std::size_t(kSize)) {
    // A block of 70 bytes would satisfy every read above, the last of which ends at byte 68.
    // Reading one byte at its very end brings up the reader's own error instead of returning ages
    // from a cut-off block.
    f->SetPosition(std::int64_t(Data.size()));
    f->ReadByte();
  }
  return a;
}

// Fields are numbered from 1 and follow the saved order. The life group puts three current values
// before its two needs, while fields 7 to 12 alternate value and need, so a field can't be moved
// without changing its number.
TOldNeedsText TOldNeedsText::Decode(const std::string& Text) {
  TOldNeedsText t;
  auto num = [&](int n) { return StrToFloatDefDot(GetNthToken(Text, ",", n), 0); };
  auto flag = [&](int n) -> std::uint8_t { return std::uint8_t(StrToIntDef(GetNthToken(Text, ",", n), 0)); };
  t.LifeValid = flag(1);
  t.LifeCurVal = num(2);
  t.LSCurVal = num(3);
  t.EstCurVal = num(4);
  t.LSNeed = num(5);
  t.EstNeed = num(6);
  t.DisCurVal = num(7);
  t.DisNeed = num(8);
  t.CICurVal = num(9);
  t.CINeed = num(10);
  t.LTCCurVal = num(11);
  t.LTCNeed = num(12);
  t.LifeCalculated = flag(13);
  t.EstCalculated = flag(14);
  t.DisCalculated = flag(15);
  t.CICalculated = flag(16);
  t.LTCCalculated = flag(17);
  return t;
}

// ---- the needs upgrade ----

void TModelData::KXUpdate_2008_03_20_S1() {
  // Without the main list or the model record there is no way to tell which saved block belongs to
  // this plan, so nothing is upgraded.
  if (!FMainModels || !FPModelInfo) return;
  // The source record of the plan-database header: in a main plan the main list's current
  // model, in a solution the model it was copied from.
  std::array<std::uint8_t, MODEL_DATA_SIZE> data{};
  {
    TProjHdr hdr(FProduct, FMainModels->RootDir(), FMainModels->DbDir(), "Models.dat");
    std::unique_ptr<TModels> mainList, needsList;
    TEnValAr enVal;
    TStringList rptTxt;
    TRptSettingsRec rpt;
    hdr.Load(true, mainList, needsList, enVal, rptTxt, rpt);
    if (!mainList) return;
    const int at = FModels == FMainModels ? FMainModels->Index : FPModelInfo->CopiedFrom;
    if (at < 0 || at >= mainList->Count()) return;
    // The bytes are copied out because the loaded list is released at the end of this block, while
    // the ages are decoded after it.
    data = mainList->Get(at)->Data;
  }
  const TOldNeedsAges ages = TOldNeedsAges::Read(data);

  int principal = 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* P = Participants.Get(i);
    if (P->Status() != 1) continue;
    // The first participant with status 1 uses slot 0 and any later one slot 1. The count goes up
    // before the account is looked for, so a first principal without an account still takes slot 0
    // and the second doesn't inherit those ages.
    const int k = principal == 0 ? 0 : 1;
    ++principal;
    TFinItem* account = FindByEntryIDOwned(std::vector<std::int32_t>{948}, P->ID);
    if (!account) continue;
    const TOldNeedsText t = TOldNeedsText::Decode(account->SpecProps().Values("Needs"));
    // This is the plain difference of years: born in 1960 with CurYear 2008 gives 48, whether or
    // not the birthday has passed.
    const int ageNow = int(CurYear) - YearOf(P->Birthday());

    auto header = [&](TNeeds type, int age) -> TInsNeedHdr* {
      // A header the person already has is reused and its values overwritten below; one is added
      // only when none is found. A birthday date of 0 yields no header, and the dynamic_cast of
      // that null skips the block for this need.
      if (TInsNeedHdr* h = FindInsNeedHdr(type, P->UID)) return h;
      const TDateTime date = P->BirthdayDate(age);
      return date != 0 ? AddInsNeedHdr(type, P, date) : nullptr;
    };
    if (auto* h = dynamic_cast<TInsNeedHdrKXL*>(header(NEEDS_KX_L, ageNow))) {
      h->FCurVal = t.LifeCurVal;
      // The life header takes LSNeed twice, as its general need and as NeedLS. The estate need
      // goes only to NeedEst.
      h->FNeed = t.LSNeed;
      h->Calculated = t.LifeCalculated != 0;
      h->NeedLSValid = t.LifeValid != 0;
      h->CurValLS = t.LSCurVal;
      h->CurValEst = t.EstCurVal;
      h->NeedLS = t.LSNeed;
      h->NeedEst = t.EstNeed;
      h->EstCalculated = t.EstCalculated != 0;
    }
    if (auto* h = dynamic_cast<TInsNeedHdrKXD*>(header(NEEDS_KX_D, ages.DisAge[k]))) {
      h->FCurVal = t.DisCurVal;
      h->FNeed = t.DisNeed;
      h->Calculated = t.DisCalculated != 0;
      h->MedExp = ages.DisMedExp[k];
    }
    if (auto* h = dynamic_cast<TInsNeedHdrKXCI*>(header(NEEDS_KX_CI, ages.CIAge[k]))) {
      h->FCurVal = t.CICurVal;
      h->FNeed = t.CINeed;
      h->Calculated = t.CICalculated != 0;
      h->MedExp = ages.CIMedExp[k];
    }
    if (auto* h = dynamic_cast<TInsNeedHdrKXLTC*>(header(NEEDS_KX_LTC, ages.LTCAge[k]))) {
      h->FCurVal = t.LTCCurVal;
      h->FNeed = t.LTCNeed;
      h->Calculated = t.LTCCalculated != 0;
      h->Fac = ages.LTCFac[k];
      // The block holds two expense pairs for this need, and the flag just stored decides which
      // one applies.
      h->MedExp = h->Fac ? ages.LTCFacMedExp[k] : ages.LTCMedExp[k];
    }
  }
}

// ---- sub-class coefficients ----

namespace {

// Empty pieces are kept because callers find values by position: "a~~b" gives "a", "" and "b". An
// empty text gives one empty piece, not an empty list.
std::vector<std::string> UpgSplit(const std::string& Text, char Dlm) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = Text.find(Dlm, at);
    out.push_back(Text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// A saved text may have fewer groups or tokens than the tree it is matched with; a place beyond
// its end reads as an empty string.
std::string UpgToken(const std::vector<std::vector<std::string>>& Groups, std::size_t i, std::size_t j) {
  return i < Groups.size() && j < Groups[i].size() ? Groups[i][j] : std::string();
}

// "a~b|c" becomes two groups, the first with "a" and "b", the second with "c".
std::vector<std::vector<std::string>> UpgGroups(const std::string& Text) {
  std::vector<std::vector<std::string>> groups;
  for (const std::string& g : UpgSplit(Text, '|')) groups.push_back(UpgSplit(g, '~'));
  return groups;
}

// The fourth class (the mutual funds) of a tree; nil when the tree has none.
const TAlcCls* UpgFunds(const TAlcClsAr& Tree) { return Tree.size() > 3 ? Tree[3].get() : nullptr; }

// Works in two passes: first it keeps the old tokens whose entry has an UpgSubCls2 other than -1,
// then it deals them out in order to the current entries that aren't new. With old tokens "5~7~9"
// and the middle entry dropped, a current group whose first of three entries is new becomes its
// default, then 5, then 9. The order of surviving entries must therefore agree in both trees.
std::string UpgConvertSubCoefs(const std::string& Coefs, const TAlcClsAr& Old) {
  const auto groups = UpgGroups(Coefs);
  std::vector<std::vector<std::string>> surviving;
  if (const TAlcCls* funds = UpgFunds(Old))
    for (std::size_t i = 0; i < funds->Children.size(); ++i) {
      // The group is added even if none of its entries survive, so index i still means the same
      // sub-class in the second pass.
      surviving.emplace_back();
      const auto& subs2 = funds->Children[i]->Children;
      for (std::size_t j = 0; j < subs2.size(); ++j)
        if (subs2[j]->UpgSubCls2 != -1) surviving.back().push_back(UpgToken(groups, i, j));
    }
  const auto defaults = UpgGroups(AlcDefaultSubCoefs);
  std::string out;
  const TAlcCls* cur = UpgFunds(AlcClsArCur);
  if (!cur) return out;
  for (std::size_t i = 0; i < cur->Children.size(); ++i) {
    if (i > 0) out += "|";
    std::size_t next = 0;
    const auto& subs2 = cur->Children[i]->Children;
    for (std::size_t j = 0; j < subs2.size(); ++j) {
      if (j > 0) out += "~";
      // The counter advances only for entries that aren't new, so a default doesn't use up a saved
      // token. When the saved ones run out, the place is left empty.
      out += subs2[j]->IsNew ? UpgToken(defaults, i, j) : UpgToken(surviving, i, next++);
    }
  }
  return out;
}

}  // namespace

std::string TModelData::UpgradeSubCoefs(const std::string& NewSubCoefs, const std::string& Version) {
  // The version is read as a date number. One that can't be read counts as the present moment,
  // later than the layout dates, and the text is returned as it came.
  const double version = StrToFloatDefDot(Version, Now());
  const std::pair<TDateTime, const TAlcClsAr*> layouts[] = {
      {EncodeDate(2012, 2, 17), &AlcClsAr201202},
      {EncodeDate(2013, 4, 2), &AlcClsAr201304},
      {EncodeDate(2014, 4, 15), &AlcClsAr201404},
  };
  std::string result = NewSubCoefs;
  for (const auto& [date, tree] : layouts)
    if (version < date) result = UpgConvertSubCoefs(NewSubCoefs, *tree);
  return result;
}

// ---- allocation texts ----

namespace {

std::string UpgRealloc(const std::string& Text, bool Of2013) {
  // The old layout's decoder fills a year object and Encode writes it out again, so the conversion
  // needs no mapping of its own here.
  TLibAllocYear y(false);
  y.Value = 1000000;
  if (Of2013)
    y.Decode_201304(Text);
  else
    y.Decode_201404(Text);
  return y.Encode();
}

}  // namespace

// Only a text that starts with "0" is converted. That character is taken off before decoding and
// put back afterwards; any other text gives an empty result.
std::string TModelData::Realloc_201304(const std::string& OldAllocation) {
  if (OldAllocation.empty() || OldAllocation[0] != '0') return {};
  return "0" + UpgRealloc(OldAllocation.substr(1), true);
}

std::string TModelData::Realloc_201404(const std::string& OldAllocation) {
  if (OldAllocation.empty() || OldAllocation[0] != '0') return {};
  return "0" + UpgRealloc(OldAllocation.substr(1), false);
}

// This form carries no leading marker, so the whole text is decoded, and an empty one stays empty.
std::string TModelData::Realloc_201304_AllocBin(const std::string& OldAllocation) {
  return OldAllocation.empty() ? std::string() : UpgRealloc(OldAllocation, true);
}

std::string TModelData::Realloc_201404_AllocBin(const std::string& OldAllocation) {
  return OldAllocation.empty() ? std::string() : UpgRealloc(OldAllocation, false);
}

// The first three characters are dropped and "###" is written in their place. Tokens are then
// placed by the old entries' upgrade indices, not by order as the coefficients are.
std::string TModelData::Realloc_201404_AllocMFStr(const std::string& OldAllocation) {
  const auto groups = UpgGroups(OldAllocation.size() > 3 ? OldAllocation.substr(3) : std::string());
  const TAlcCls* old = UpgFunds(AlcClsAr201404);
  const TAlcCls* cur = UpgFunds(AlcClsArCur);
  std::string out = "###";
  if (!cur) return out;
  for (std::size_t i = 0; i < cur->Children.size(); ++i) {
    if (i > 0) out += "|";
    const auto& subs2 = cur->Children[i]->Children;
    for (std::size_t j = 0; j < subs2.size(); ++j) {
      if (j > 0) out += "~";
      std::string token = "0,0,0,0";
      if (old)
        for (std::size_t oi = 0; oi < old->Children.size(); ++oi)
          for (std::size_t oj = 0; oj < old->Children[oi]->Children.size(); ++oj) {
            const TAlcSubCls2* o = old->Children[oi]->Children[oj].get();
            // An old entry at group 0, place 2 with UpgSubCls 1 and UpgSubCls2 0 hands its token
            // to the first place of the second group. A current place that no old entry points to
            // keeps "0,0,0,0".
            if (o->UpgSubCls == std::int32_t(i) && o->UpgSubCls2 == std::int32_t(j))
              token = oi < groups.size() && oj < groups[oi].size() ? groups[oi][oj] : "0,0,0,0";
          }
      out += token;
    }
  }
  return out;
}

}  // namespace zq
