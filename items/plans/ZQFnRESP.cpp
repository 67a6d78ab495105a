// The education savings plan item: beneficiary records, settings, role children, creation,
// editing reactions and the plan's small queries.
#include "items/plans/ZQFnRESP.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Keeps an education savings plan: its beneficiaries, the people who paid in, past grants and the
// withdrawals. Most rules here lean on the beneficiary list, which is stored as one text per
// person in the item's settings. EncodeSpecProps writes these texts, and RebuildBeneficiaries
// reads them back after loading, as DecodeSpecProps leaves the list alone. Contributions by person
// exist twice, as entered (ContrPplCurVal_V) and as accepted (ContrPplCurVal), and AfterChildEdit
// brings the two together. That method also passes edits of child items on to new dates or a new
// calculation.
constexpr const char* kRsBenefKey = "RESPBeneficiaries";

// A missing or unreadable setting gives Def, and so does one that reads as infinite or NaN.
double RsNum(const TStringList& s, const std::string& Key, double Def) {
  const double v = StrToFloatDefDot(s.Values(Key), Def);
  return std::isfinite(v) ? v : Def;
}

std::int32_t RsInt(const TStringList& s, const std::string& Key, std::int32_t Def) {
  return StrToIntDef(s.Values(Key), Def);
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// The item

TRESP::TRESP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolio(Key, Entry, ItemID, md),
      RESPBeneficiaries(std::make_unique<TRRSPBeneficiaryList>()),
      ContrPplCurVal(std::make_unique<TSharesList>()),
      ContrPplCurVal_V(std::make_unique<TSharesList>()) {}

TRESP::~TRESP() = default;

TItemClass TRESP::ClassInfo() { return ItemClassOf(icl::TRESP); }

// Starts from the year before CurYear, so a plan without beneficiaries counts as past its
// education years.
std::int32_t TRESP::LastEducYear() const {
  std::int32_t y = CurYear - 1;
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) y = std::max(y, RESPBeneficiaries->Get(i)->EducRealEndYear);
  return y;
}

bool TRESP::ResidueLeftToNewBeneficiary() const { return !FamilyRESP && RESPBeneficiaries->Count() > 1; }

// The amount is stored whatever the residence is, but it counts for just one, so a later move can
// bring it back.
double TRESP::PastQESI() const { return RESPResidence() == 894 ? fPastQESI : 0; }

// The first beneficiary's province decides; Province counts from 1, so 1 is row 0 of the table,
// and a number outside it gives 0. A plan with no beneficiaries falls back on where the first
// principal party lives in CurYear.
std::int32_t TRESP::RESPResidence() const {
  if (RESPBeneficiaries->Count() > 0) {
    const TParticipant* p = RESPBeneficiaries->Get(0)->Party;
    const auto rows = ProvinceTable();
    if (p && p->Province >= 1 && p->Province <= rows.size()) return rows[p->Province - 1].EntryID;
    return 0;
  }
  if (!md || !md->Residences) return 0;
  TParticipant* p1 = nullptr;
  TParticipant* p2 = nullptr;
  md->GetPrincParties(p1, p2);
  return p1 ? md->Residences->Find(p1->ID, CurYear, false) : 0;
}

// The limit grows with the number of beneficiaries and is 0 while there are none.
double TRESP::LifetimeGrantLimit() const {
  const double perChild = md ? md->InflateTaxValue(CESGLifetimeMax, 2024) : CESGLifetimeMax.fDefValue;
  return perChild * RESPBeneficiaries->Count();
}

void TRESP::DecodeSpecProps() {
  TPortfolio::DecodeSpecProps();
  // The base class has to decode first. The two contribution lists can be read only with a model,
  // which supplies the participants their texts refer to.
  const TStringList& s = *lSpecProps;
  if (md) {
    ContrPplCurVal->SetAsString(s.Values("CURCONTRPPL"), md->Participants);
    ContrPplCurVal_V->SetAsString(s.Values("CURCONTRPPL_V"), md->Participants);
  }
  isWDStartChanged = RsInt(s, "WDSTARTCHANGED", 0) != 0;
  for (int i = 0; i < 4; ++i) ScholCon[std::size_t(i)] = RsNum(s, "SCH" + std::to_string(i + 1), 0);
  isScholarship = RsInt(s, "SCHOLARSHIP", 0) != 0;
  // This flag belongs to the entry, not to the item's own settings, which is why EncodeSpecProps
  // does not write it.
  FamilyRESP = oEntry && RsInt(oEntry->SpecProps, "FamilyRESP", 0) != 0;
  CreatedTabPartyID = RsInt(s, "CreatedTabPartyID", -1);
  PastCESG = RsNum(s, "PastCESG", 0);
  PastWithdrawals = RsNum(s, "PastWithdrawals", 0);
  AutoWDLastYear = RsInt(s, "AutoWDLastYear", -1);
  fPastQESI = RsNum(s, "PastQESI", 0);
}

void TRESP::EncodeSpecProps() {
  TPortfolio::EncodeSpecProps();
  TStringList& s = *lSpecProps;
  s.SetValue("CURCONTRPPL", ContrPplCurVal->AsString());
  s.SetValue("CURCONTRPPL_V", ContrPplCurVal_V->AsString());
  s.SetValue("WDSTARTCHANGED", isWDStartChanged ? "1" : "0");
  for (int i = 0; i < 4; ++i) s.SetValue("SCH" + std::to_string(i + 1), FloatToStrDot(ScholCon[std::size_t(i)]));
  s.SetValue("SCHOLARSHIP", isScholarship ? "1" : "0");
  s.SetValue("CreatedTabPartyID", std::to_string(CreatedTabPartyID));
  s.SetValue("PastCESG", FloatToStrDot(PastCESG));
  s.SetValue("PastWithdrawals", FloatToStrDot(PastWithdrawals));
  s.SetValue("AutoWDLastYear", std::to_string(AutoWDLastYear));
  s.SetValue("PastQESI", FloatToStrDot(fPastQESI));
  // All old beneficiary texts go before the new ones are written, so a person taken off the list
  // does not return at the next load. Writing in list order matters too, because
  // RebuildBeneficiaries takes its order from these keys.
  for (int i = s.Count() - 1; i >= 0; --i)
    if (s.Names(i).rfind(kRsBenefKey, 0) == 0) s.Delete(i);
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    const TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    if (b->Party) s.SetValue(kRsBenefKey + std::to_string(b->Party->ID), b->AsString());
  }
}

// Recognises a child by its class number, or the transfer-out item by its hint. If two children
// fit the same role, the later one wins.
void TRESP::BindRESPRole(TFinItem* c) {
  const std::int32_t no = c->Entry() ? c->Entry()->ItemClassNo : 0;
  const std::string hint = c->Entry() ? c->Entry()->fHint : std::string();
  if (no == -14) TaxInc = c;
  else if (no == -16) TaxInc1 = c;
  else if (no == -17) ContribPnl = c;
  else if (no == -52) TaxTransfer = c;
  else if (no == -15) CurrHold = c;
  else if (hint == "Transfer out of" || hint == "Residue") TransOut = c;
}

void TRESP::AfterLoaded() {
  TPortfolio::AfterLoaded();
  // The pointers are cleared before binding, so a role without a child stays null. TransIn is
  // never bound again here, which makes GetTransferIntoEntryValue return 0 for this plan.
  CurrHold = ContribPnl = TaxInc = TaxInc1 = TaxTransfer = TransOut = nullptr;
  TransIn = nullptr;
  TransInContrib = nullptr;
  for (TFinItem* c : Children) BindRESPRole(c);
  RebuildBeneficiaries();
}

// Collects people from the first ownership pay, then from the owners if none were found or the
// plan is not a family one. Stored texts then decide the order, and last of all each person's own
// settings are filled in from them.
void TRESP::RebuildBeneficiaries() {
  // Keep the records' years while the list is rebuilt.
  RESPBeneficiaries->Clear();
  if (Ownership && Ownership->Pays() && !Ownership->Pays()->Empty()) {
    const TPay* first = Ownership->Pays()->Get(0);
    for (int i = 0; i < first->Count(); ++i)
      RESPBeneficiaries->Add(dynamic_cast<TParticipant*>(first->Get(i)->Party), FamilyRESP);
  }
  if (RESPBeneficiaries->Count() == 0 || !FamilyRESP)
    if (const TSharesList* owners = FindItemOwners(this))
      for (int i = 0; i < owners->Count(); ++i)
        RESPBeneficiaries->Add(dynamic_cast<TParticipant*>(owners->Get(i)->Party), FamilyRESP);
  // The records hold the list as the plan last wrote it, in its order. The projection writes the
  // ownership's pays from that list (the first pay names the beneficiary in education that year),
  // so the pays alone do not give it back: a plan read again keeps every beneficiary with a record,
  // in the records' order, and takes the ownership's new ones after them.
  if (md) {
    std::vector<TParticipant*> kept;
    for (int i = 0; i < lSpecProps->Count(); ++i) {
      const std::string name = lSpecProps->Names(i);
      if (name.rfind(kRsBenefKey, 0) != 0) continue;
      const std::int32_t id = StrToIntDef(name.substr(std::string(kRsBenefKey).size()), 0);
      if (TParticipant* p = id > 0 ? md->Participants.FindByID(id) : nullptr) kept.push_back(p);
    }
    if (!kept.empty()) {
      // Copied out before the list is cleared, so that people known from the ownership alone can
      // be added again behind those with a stored text.
      std::vector<TParticipant*> found;
      for (int i = 0; i < RESPBeneficiaries->Count(); ++i) found.push_back(RESPBeneficiaries->Get(i)->Party);
      RESPBeneficiaries->Clear();
      for (TParticipant* p : kept) RESPBeneficiaries->Add(p, FamilyRESP);
      for (TParticipant* p : found) RESPBeneficiaries->Add(p, FamilyRESP);
    }
  }
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    const std::string text = lSpecProps->Values(kRsBenefKey + std::to_string(b->Party->ID));
    if (!text.empty()) b->SetAsString(text);
  }
}

// Withdrawals start by default in the year a beneficiary turns 20. If that lies in the past or
// outside the plan, the plan's last four years are used, though never before CurYear or the plan's
// start. Born in 2010 with a plan ending in 2028, 2030 is too late and gives 2025; if CurYear is
// 2026, it becomes 2026.
void TRESP::SetDefWDSTART() {
  const std::int32_t startYear = YearOf(dtStart()), endYear = YearOf(dtEnd());
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    std::int32_t y = YearOf(b->Party->Birthday()) + 20;
    if (y < CurYear || y < startYear || y > endYear) y = endYear - 3;
    y = std::max({y, std::int32_t(CurYear), startYear});
    b->WDStartYear = y;
  }
}

// Estimates past grants from the accepted contributions: 20 percent up to the lifetime limit, and
// 10 percent up to 250. Contributions of 10000 give 2000, if the limit allows it, and 250.
void TRESP::SetDefPasCESG() {
  const double sum = ContrPplCurVal->Sum();
  PastCESG = std::min(0.2 * sum, LifetimeGrantLimit());
  fPastQESI = std::min(0.1 * sum, 250.0);
}

// Fills in a new plan in steps that build on each other: beneficiaries, default start years,
// contributors, withdrawal counts, then the education years. The settings are written last, when
// the values are final.
void TRESP::AfterNewCreated(TSharesList* slOwners) {
  // 1.
  CreatedTabPartyID = slOwners && slOwners->Count() == 1 && slOwners->Get(0)->Party ? slOwners->Get(0)->Party->ID : -1;
  FamilyRESP = oEntry && RsInt(oEntry->SpecProps, "FamilyRESP", 0) != 0;
  // 3. (The beneficiaries first: the default start needs them.)
  RESPBeneficiaries->Clear();
  if (slOwners)
    for (int i = 0; i < slOwners->Count(); ++i)
      RESPBeneficiaries->Add(dynamic_cast<TParticipant*>(slOwners->Get(i)->Party), FamilyRESP);
  if (FamilyRESP && md)
    for (int i = 0; i < md->Participants.Count(); ++i) {
      TParticipant* p = md->Participants.Get(i);
      if (p && p->RelStatus() == 4 && p->Status() == 2) RESPBeneficiaries->Add(p, true);
    }
  // 2.
  if (Withdraw) Withdraw->MarkChanged();
  SetDefWDSTART();
  // 4.
  ContrPplCurVal->Clear();
  const TParticipant* firstBenef = RESPBeneficiaries->Count() > 0 ? RESPBeneficiaries->Get(0)->Party : nullptr;
  // Contributors start at 0. In a family plan, or when the first beneficiary is a PEOPLE_PRT
  // party, they are the owners with that status; otherwise all such participants of the model are
  // listed.
  if (FamilyRESP || (firstBenef && firstBenef->Status() == PEOPLE_PRT)) {
    for (int i = 0; slOwners && i < slOwners->Count(); ++i)
      if (auto* p = dynamic_cast<TParticipant*>(slOwners->Get(i)->Party); p && p->Status() == PEOPLE_PRT)
        ContrPplCurVal->AddShare(p, 0);
  } else if (md) {
    for (int i = 0; i < md->Participants.Count(); ++i)
      if (TParticipant* p = md->Participants.Get(i); p && p->Status() == PEOPLE_PRT) ContrPplCurVal->AddShare(p, 0);
  }
  ContrPplCurVal_V->Assign(ContrPplCurVal.get());
  // 5.
  const std::int32_t endYear = YearOf(dtEnd());
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    if (!FamilyRESP) b->WdType = RESPWD_Equal;
    // One withdrawal for each year from the default start to the plan's end, at least 1 and at
    // most 4. A start three years before the end gives 4.
    b->WdNum = std::clamp(endYear - b->WDStartYear + 1, 1, 4);
  }
  // 6.
  if (md)
    for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
      TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
      bool exists = false;
      std::int32_t first = 0, last = 0;
      md->GetStartEducationYear(b->Party->ID, exists, first, last);
      b->WDStartYear = first;
      // No contributions remain from the first education year on. The loop runs backwards because
      // deleting a pay moves the later ones down.
      if (ContribPnl && ContribPnl->Pays())
        for (int k = ContribPnl->Pays()->Count() - 1; k >= 0; --k)
          if (ContribPnl->Pays()->Get(k)->Year() >= first) ContribPnl->DeletePay(k);
    }
  // 7.
  if (ContribPnl) {
    ContribPnl->SetdtStart(dtStart());
    ContribPnl->SetdtEnd(std::min<TDateTime>(IncMonth(dtStart(), 384), dtEnd()));
  }
  // 8.
  if (FamilyRESP) lSpecProps->SetValue("EDCAUTOPD", "");
  // The account's creation may rebuild the list; the records made here come back after it.
  std::vector<TRRSPBeneficiary> made;
  // These are copies by value, since pointers into the list would not outlive a rebuild in the
  // base class.
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) made.push_back(*RESPBeneficiaries->Get(i));
  TPortfolio::AfterNewCreated(slOwners);
  for (const TRRSPBeneficiary& b : made)
    if (TRRSPBeneficiary* now = RESPBeneficiaries->Add(b.Party, FamilyRESP)) *now = b;
  EncodeSpecProps();
}

// Fits the plan into new dates and passes them to its children. The end is limited to 31 December
// of the 34th year after the start, or of the first owner's life expectancy year if that is
// earlier: a start in 2020 allows 2054 at the latest. Without an owner in the first pay nothing
// happens.
void TRESP::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Empty() || Ownership->Pays()->Get(0)->Count() == 0)
    return;
  const auto* first = dynamic_cast<const TParticipant*>(Ownership->Pays()->Get(0)->Get(0)->Party);
  const std::int32_t leYear = first ? first->LifeExpYear() : 9999;
  const std::int32_t startYear = YearOf(AStart);
  AEnd = std::min<TDateTime>(AEnd, EncodeDate(std::min(startYear + 34, leYear), 12, 31));
  AStart = std::min(AStart, AEnd);
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  AdjustPays(Ownership->BenefsAct(), SoftMode, false);
  for (TFinItem* c : Children) {
    // The child that set off the change already has its dates; shifting it again could send the
    // call round in a circle.
    if (c == CausedBy) continue;
    if (c == ContribPnl) {
      c->SetdtStart(AStart);
      c->SetdtEnd(std::min<TDateTime>(IncMonth(AStart, 384), AEnd));
      continue;
    }
    TDateTime end = AEnd;
    // Contributions must stop sooner than the plan, by the end of the 31st year after the start.
    if (c == Contrib) {
      const TDateTime cEnd = EncodeDate(std::min(startYear + 31, leYear), 12, 31);
      if (cEnd < AEnd) end = cEnd;
    }
    c->ShiftDate(AStart, end, this, SoftMode);
  }
}

// Removes this plan from the others before it goes. Transfers are listed in "TransferItemID" as
// entries divided by "|", with the target's item ID in field 1 and its entry number in field 3.
// Other plans drop the entries that name this one, and amounts it wrote into retirement or
// disability plans are taken back.
void TRESP::BeforeDelete() {
  TPortfolio::BeforeDelete();
  if (!md) return;
  auto isRetTarget = [](std::int32_t e) { return e == 1239 || e == 6180; };
  auto clearFrom = [&](TFinItem* target) {
    auto* p = ItemAs<TPortfolio>(target);
    if (!p || !p->TransIn) return;
    ClearTransPayVal(p->TransIn);
    // A disability plan is projected for its balance year 0 and given back -1 on every path.
    struct Marker {
      TRDSP* r;
      ~Marker() {
        if (r) r->BalCalcYear = -1;
      }
    } marker{ItemAs<TRDSP>(target)};
    if (marker.r) marker.r->BalCalcYear = 0;
    // The target is recalculated after its lines are gone, and while the disability marker is
    // still set.
    p->ApplyRate();
  };
  // Other plans naming this one drop it.
  TFinItemList plans;
  md->FindByClass(&plans, {TRESP::ClassInfo()}, true);
  for (TFinItem* f : plans) {
    auto* other = ItemAs<TRESP>(f);
    if (!other || other == this) continue;
    const std::string text = other->SpecProps().Values("TransferItemID");
    if (text.empty()) continue;
    std::vector<std::string> kept;
    bool changed = false;
    for (int i = 1;; ++i) {
      const std::string e = GetNthToken(text, "|", i);
      // An empty entry can also lie between two others, so the added "x" tells a gap from the end.
      // In "a||b" entry 2 is empty, but entry 3 of "a||b|x" is not, so the loop goes on.
      if (e.empty() && GetNthToken(text + "|x", "|", i + 1).empty()) break;
      if (StrToIntDef(GetNthToken(e, ";", 1), -1) == ItemID()) {
        changed = true;
        continue;
      }
      if (e.empty()) continue;
      kept.push_back(e);
      // A retirement or disability plan that plan sends to keeps nothing of this one.
      if (isRetTarget(StrToIntDef(GetNthToken(e, ";", 3), 0)))
        if (auto* target = ItemAs<TPortfolio>(md->FindByID(StrToIntDef(GetNthToken(e, ";", 1), -1)));
            target && target->TransIn)
          ClearTransPayVal(target->TransIn);
    }
    if (!changed) continue;
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) joined += (i ? "|" : "") + kept[i];
    other->SpecProps().SetValue("TransferItemID", joined);
    other->ApplyRate();
  }
  // This plan's own retirement and disability targets lose its lines.
  const std::string own = lSpecProps->Values("TransferItemID");
  for (int i = 1; i < 1000; ++i) {
    const std::string e = GetNthToken(own, "|", i);
    if (e.empty()) break;
    if (!isRetTarget(StrToIntDef(GetNthToken(e, ";", 3), 0))) continue;
    clearFrom(md->FindByID(StrToIntDef(GetNthToken(e, ";", 1), -1)));
  }
}

// Checks entered past contributions, then lets the base class react before dates or rates change.
// An ownership edit shifts the whole plan, naming Ownership as the cause so that it is not shifted
// itself.
void TRESP::AfterChildEdit(TFinItem* FinItem) {
  if (!FinItem) return TPortfolio::AfterChildEdit(FinItem);
  if (FinItem->Entry() && FinItem->Entry()->Panel == 27) {
    const double entered = ContrPplCurVal_V->Sum();
    if (fValue >= entered + PastCESG) {
      ContrPplCurVal->Assign(ContrPplCurVal_V.get());
    } else if (entered > 0) {
      // Past contributions cannot exceed what the plan holds without its grants.
      const double k = fValue / 1.2 / entered;
      // Scales the amounts so that they and a grant of 20 percent make up the plan's value. With a
      // value of 12000 and 20000 entered, k is 0.5: 10000 is accepted, and 2000 is left for the
      // grant.
      for (int i = 0; i < ContrPplCurVal_V->Count(); ++i) ContrPplCurVal_V->Get(i)->Share *= k;
      ContrPplCurVal->Assign(ContrPplCurVal_V.get());
    }
    EncodeSpecProps();
  }
  TPortfolio::AfterChildEdit(FinItem);
  if (FinItem == Ownership) {
    ShiftDate(Ownership->dtStart(), Ownership->dtEnd(), Ownership, false);
    ApplyRate();
  } else if (FinItem == Contrib || FinItem == Withdraw || FinItem == FindPortMF()) {
    CalcRates(true);
  }
}

void TRESP::AfterIncludeExclude() {
  FinishEdit();
  ApplyRate();
}

// Starts at the second pay, because the first holds the original owners; a share in a later pay
// means that the party came in afterwards.
bool TRESP::OwnedByWillOrTransfer(std::int32_t PartyID) {
  if (!Ownership || !Ownership->Pays()) return false;
  for (int i = 1; i < Ownership->Pays()->Count(); ++i)
    if (Ownership->Pays()->Get(i)->ShareVal(PartyID) > 0) return true;
  return false;
}

TFinItem* TRESP::FindFinItemToShowPanel(TFinItem* FinItem, const std::string&, TFinItem*& FinItemToShow) {
  FinItemToShow = FinItem;
  if (FinItem == Contrib && ContribPnl) FinItemToShow = ContribPnl;
  else if (CurrHold && (FinItem == Ownership || FinItem == TotalValue || (FinItem && FinItem->Entry() && FinItem->Entry()->Panel == 0)))
    FinItemToShow = CurrHold;
  return this;
}

// Hands out the plan's own list, not a copy, so a change made by the caller changes the accepted
// contributions.
TSharesList* TRESP::FeePayers() { return ContrPplCurVal.get(); }

// Gives the fraction of the fee a party bears. The contribution of Year decides, or the last
// enabled positive one if that year has none, provided it is not before CurYear. Failing that,
// past contributions are used: 3000 out of 12000 gives 0.25.
double TRESP::PercentInValueInYearForAggrFee(std::int32_t Year, std::int32_t PartyID) {
  if (!ContribPnl) return 0;
  const TPay* p = ContribPnl->PayByYear(Year);
  if (!p || p->NomVal() == 0) {
    p = nullptr;
    if (ContribPnl->Pays())
      for (int i = ContribPnl->Pays()->Count() - 1; i >= 0 && !p; --i) {
        const TPay* q = ContribPnl->Pays()->Get(i);
        if (q->Enabled() && q->NomVal() > 0) p = q;
      }
  }
  if (p && p->Year() >= CurYear && p->NomVal() > 0) return p->ShareVal(PartyID) / 100;
  const double sum = ContrPplCurVal_V->Sum();
  const double share = ContrPplCurVal_V->ShareVal(PartyID);
  return sum > 0 && share > 0 ? share / sum : share;
}

double TRESP::GetPastContrib() { return ContrPplCurVal->Sum(); }
double TRESP::GetPastPrincAddByGov() { return PastQESI() + PastCESG; }
double TRESP::GetPastWithdrawals() { return PastWithdrawals; }
std::int32_t TRESP::LastPrincAddByGovYear() { return LastEducYear(); }

double TRESP::GetCurrentYearContributions() {
  return Contrib ? Contrib->PayNomValByYearParty(CurYear, CurPeopleID) : 0;
}

double TRESP::GetCurrentYearWithdrawals() {
  return Withdraw ? Withdraw->PayNomValByYearParty(CurYear, CurPeopleID) : 0;
}

// Cuts the amounts noted in the text to fit a changed withdrawal. From field 3 on, records are
// served in order until the value is used up: with 5000 to give, records of 3000 and 4000 become
// 3000 and 2000. Amounts are lowered but never raised.
void TRESP::OnAdjustWithdrawal(TPay* WDPay) {
  TPortfolio::OnAdjustWithdrawal(WDPay);
  if (!WDPay) return;
  const std::string props = WDPay->Props();
  std::string out = GetNthToken(props, ";", 1) + ";" + GetNthToken(props, ";", 2);
  double left = WDPay->NomVal();
  for (int f = 3;; ++f) {
    const std::string field = GetNthToken(props, ";", f);
    // An empty field does not end the loop while more follow, and it is written out again, so that
    // later fields keep their position.
    if (field.empty() && GetNthToken(props + ";x", ";", f + 1).empty()) break;
    std::string rebuilt;
    for (int r = 1; !field.empty(); ++r) {
      const std::string rec = GetNthToken(field, ",", r);
      if (rec.empty()) break;
      std::string amount = GetNthToken(rec, ":", 1);
      const double a = std::max(0.0, StrToFloatDefDot(amount, 0));
      const double take = std::min(a, std::max(0.0, left));
      left -= take;
      std::string copy = rec;
      SetNthToken(copy, ":", FloatToStrDot(take), 1);
      rebuilt += (r > 1 ? "," : "") + copy;
    }
    out += ";" + rebuilt;
  }
  WDPay->SetProps(out);
}

// Splits an automatic withdrawal over three pots: government money first, then growth, then
// principal. For 10000 with 3000, 5000 and 20000 available, they give 3000, 5000 and 2000. The
// text lists them the other way round, as "2000:5000:3000". What exceeds all the pots is not
// assigned.
void TRESP::DistributeAutoWithdrawals(TPay* WDPay, double& WDPrinc, double& WDGrow, double& WDPrincAddByGov,
                                      double PrincSum, double GrowSum, double PrincAddByGovSum) {
  if (!WDPay) return;
  double left = WDPay->NomVal();
  auto take = [&left](double Sum) {
    const double v = Sum > 0 ? std::min(left, Sum) : 0;
    left = std::max(0.0, left - v);
    return v;
  };
  WDPrincAddByGov = take(PrincAddByGovSum);
  WDGrow = take(GrowSum);
  WDPrinc = take(PrincSum);
  std::string props = WDPay->Props();
  SetNthToken(props, ";", FloatToStrDot(std::round(WDPrinc)) + ":" + FloatToStrDot(std::round(WDGrow)) + ":" +
                              FloatToStrDot(std::round(WDPrincAddByGov)), 3);
  WDPay->SetProps(props);
}

void TRESP::SaveManualValues() {
  if (!Withdraw || !Withdraw->Pays()) return;
  for (TPay* p : *Withdraw->Pays()) {
    p->ManualVal = p->NomVal();
    p->ManualProps = p->Props();
  }
}

// Overwrites value and text of each pay, so SaveManualValues must have run on the same pays
// before.
void TRESP::RestoreManualValues() {
  if (!Withdraw || !Withdraw->Pays()) return;
  for (TPay* p : *Withdraw->Pays()) {
    p->SetNomVal(p->ManualVal);
    p->SetProps(p->ManualProps.str());
  }
}

void TRESP::SetWDPayProps(TPay* Pay) {
  if (!Pay) return;
  std::string props = Pay->Props();
  std::string field = GetNthToken(props, ";", 3);
  SetNthToken(field, ":", FloatToStrDot(Pay->NomVal()), 1);
  SetNthToken(props, ";", field, 3);
  Pay->SetProps(props);
}

// The plan must have run for ten calendar years, and each beneficiary must be at least 21 with
// education ended before Year. One who does not qualify blocks the transfer.
bool TRESP::CanBeTransferedToRDSPRRSP(std::int32_t Year) const {
  if (Year < YearOf(fdtStart) + 10) return false;
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    const TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    if (b->Party->AgeInYear(Year) < 21 || b->EducRealEndYear >= Year) return false;
  }
  return true;
}

// Needs a beneficiary other than the giver who is under 21 and whose education does not end before
// Year.
bool TRESP::CanTransInCESG(std::int32_t Year, std::int32_t FromPartyID) const {
  for (int i = 0; i < RESPBeneficiaries->Count(); ++i) {
    const TRRSPBeneficiary* b = RESPBeneficiaries->Get(i);
    if (b->Party->ID != FromPartyID && b->Party->AgeInYear(Year) < 21 && b->EducEndYear >= Year) return true;
  }
  return false;
}

// Sums this person's part in other education plans, from past and planned contributions. Each plan
// is split evenly among its beneficiaries, so 12000 in a plan with three counts as 4000. The
// divisor is at least 1, in case a list is empty.
double TRESP::GetContributionsValueToOtherRESPForBeneficiary(const TRRSPBeneficiary* B) {
  if (!md || !B || !B->Party) return 0;
  double total = 0;
  TFinItemList plans;
  md->FindByClass(&plans, {TRESP::ClassInfo()}, false);
  for (TFinItem* f : plans) {
    auto* other = ItemAs<TRESP>(f);
    if (!other || other == this || !IsItemOwnedByParty(other, B->Party->ID)) continue;
    double sum = other->ContrPplCurVal->Sum();
    if (other->ContribPnl && other->ContribPnl->Pays())
      for (TPay* p : *other->ContribPnl->Pays()) sum += p->NomVal();
    total += sum / std::max(1, other->RESPBeneficiaries->Count());
  }
  return total;
}

// Splits the past grants in proportion to what each person paid in. Without contributions the list
// comes back empty, which also avoids a division by 0.
std::unique_ptr<TSharesList> TRESP::GetCurCESG() const {
  auto out = std::make_unique<TSharesList>();
  const double sum = ContrPplCurVal->Sum();
  if (sum == 0) return out;
  for (int i = 0; i < ContrPplCurVal->Count(); ++i)
    out->AddShare(ContrPplCurVal->Get(i)->Party, PastCESG * ContrPplCurVal->Get(i)->Share / sum);
  return out;
}

// Wipes automatic withdrawals so that the beneficiary can be planned by hand. Pays later than both
// AutoWDLastYear and the last education year are left alone; when AutoWDLastYear is -1, none are
// spared. The saved manual values go too, or RestoreManualValues would bring the old amounts back.
void TRESP::ClearEducationAutoWD(TParticipant* Beneficiary) {
  if (Withdraw && Withdraw->Pays()) {
    const std::int32_t lastEduc = LastEducYear();
    for (TPay* p : *Withdraw->Pays()) {
      if (AutoWDLastYear != -1 && p->Year() > AutoWDLastYear && p->Year() > lastEduc) continue;
      if (Beneficiary) p->AddOrSetPartyNomVal(Beneficiary, 0);
      p->SetProps("");
      p->ManualProps = TSparseStr();
      p->ManualVal = 0;
    }
  }
  if (TRRSPBeneficiary* b = RESPBeneficiaries->Find(Beneficiary)) b->WdType = RESPWD_Custom;
  AutoWDLastYear = 0;
  ApplyRate();
}

// Shows contributions under one party alone: the one the plan was created for, as long as it is an
// owner, and the first owner otherwise. A plan made for several owners has -1 stored and so takes
// the second way.
bool TRESP::IsContribVisible(std::int32_t PartyID) {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners || owners->Count() == 0) return false;
  if (owners->FindByPartyID(CreatedTabPartyID)) return PartyID == CreatedTabPartyID;
  return owners->Get(0)->Party && owners->Get(0)->Party->ID == PartyID;
}

bool TRESP::IsPartyRESPBeneficiary(const TParticipant* Party) const {
  return Party && RESPBeneficiaries->Find(Party) != nullptr;
}

}  // namespace zq
