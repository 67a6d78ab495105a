// The run context of the trust projection: the value records with their settlor records and
// their yearly preparation, the line-account mapping and accessors, and the year's snapshots.
#include "projection/trust/ZQFnGQRunContext.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/loans/ZQFnResidences.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/more/ZQFnCorpResidences.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "projection/trust/ZQFnGQSettlors.h"

namespace zq {

bool IsCarriedTrustLine(TAcNum Line) { return IsCarriedLine(Line); }

double ProvincialTrustAmount(const TModelData& md, const TResidence* Residence) {
  if (Residence) {
    const TItemClass cls = Residence->ItemClass();
    if (cls->InheritsFrom(TRJResNS::ClassInfo()) || cls->InheritsFrom(TRJResYT::ClassInfo())) return 400000;
    if (cls->InheritsFrom(TRJResMB::ClassInfo())) return 425000;
  }
  return md.SBDLIMIT;
}

TrustRunContext::TrustRunContext(TModelData* amd, std::int32_t aExitYear, std::int32_t aAutoWDCalcYear)
    : md(amd), ExitYear(aExitYear), AutoWDCalcYear(aAutoWDCalcYear), lDonShares(amd) {
  CheckCorpLineLists();
}

TrustRunContext::~TrustRunContext() = default;

// ---------------------------------------------------------------------------------------------
// Value records

TPValRec* TrustRunContext::FindTrustValRec(const TParticipant* aTrust) const {
  for (const auto& r : lValRecs)
    if (r->Party == aTrust) return r.get();
  return nullptr;
}

// The first call fixes the dates and settlors; a later call with another Year returns the record
// unchanged. Records sit behind unique_ptr, so pointers handed out stay valid while the list
// grows.
TPValRec* TrustRunContext::GetTrustValRec(TParticipant* aTrust, std::int32_t Year) {
  if (TPValRec* r = FindTrustValRec(aTrust)) return r;
  auto r = std::make_unique<TPValRec>();
  r->Party = aTrust;
  if (aTrust) {
    r->dtfYearEnd = TFinItem::EncodeFinYearEnd(aTrust->FinYearEndMonth(Year), aTrust->FinYearEndDay(Year));
    // A birth date later than the converted current date wins, which moves FYearNow, the year
    // PrepareTrustValRec treats as the first.
    r->dtfNow = std::max<TDateTime>(
        aTrust->fBirthday,
        TFinItem::ConvertToFinDate(CurDate, aTrust->FinYearEndMonth(CurYear), aTrust->FinYearEndDay(CurYear)));
    r->FYearNow = YearOf(r->dtfNow);
    if (auto* t = dynamic_cast<TTrust*>(aTrust); t && t->IncomeAllocatedToSettlor()) MakeSettlorRecords(*md, *t, *r);
  }
  lValRecs.push_back(std::move(r));
  return lValRecs.back().get();
}

// YearCalc has to be set before this call, as a new record takes its year end from it. A null
// party leaves PartyID 0 and no record.
void TrustRunContext::SetCurrentTrust(TParticipant* aTrust) {
  Party = aTrust;
  Trust = dynamic_cast<TTrust*>(aTrust);
  PartyID = aTrust ? aTrust->ID : 0;
  ValRec = aTrust ? GetTrustValRec(aTrust, YearCalc) : nullptr;
}

namespace {

// The account's value, converted when the account was imported in US dollars.
double GqOpeningValue(TPortfolio* pf, std::int32_t Year, std::int32_t FYearNow) {
  if (!pf) return 0;
  if (!pf->ConvertOnImport) return pf->Value();
  return pf->ConvertValueFromUS(pf->GetAllocationStr(Year, FYearNow), pf->Value());
}

// Adds one settlor's year to the trust's. POW is left out because the trust's own was already set
// from its portfolio or from S.POWNext.
void GqAddYear(TPValYRec& to, const TPValYRec& from) {
  to.GEO_CAFullYear += from.GEO_CAFullYear;
  to.PD_FullYear += from.PD_FullYear;
  to.PFD_FullYear += from.PFD_FullYear;
  to.PN_FullVal += from.PN_FullVal;
  to.PDF_FullYear += from.PDF_FullYear;
  to.PI_FullVal += from.PI_FullVal;
  to.CashCG += from.CashCG;
  to.PC += from.PC;
  to.PI += from.PI;
  to.PD += from.PD;
  to.ROC += from.ROC;
  to.PN += from.PN;
  to.PMF += from.PMF;
  to.PMFCAR += from.PMFCAR;
  for (int g = 0; g < kGeoCount; ++g) {
    to.GeoCVals[g] += from.GeoCVals[g];
    to.GeoIVals[g] += from.GeoIVals[g];
    to.GeoDVals[g] += from.GeoDVals[g];
    to.GeoFDVals[g] += from.GeoFDVals[g];
    to.GeoNVals[g] += from.GeoNVals[g];
    to.PCGVals[g] += from.PCGVals[g];
    to.GeoROCVals[g] += from.GeoROCVals[g];
  }
}

}  // namespace

// The steps feed each other: items are bound, settlors dropped, the opening value set, growth
// added, the donation taken and the gains completed. PartyID must already be the record's party,
// because the PMF line is read through it.
void TrustRunContext::PrepareTrustValRec(TPValRec& r) {
  TModelData& m = *md;
  TBalance& b = *m.Balance;
  TParticipant* p = r.Party;
  const bool full = AutoWDCalcYear == -1;
  // S is not reset, since S.POWNext carries last year's closing value into this one.
  r.Y = TPValYRec{};
  r.P = TPValPRec{};

  // A found item stays bound for the run, so its shares are reset once, at binding, and only in a
  // full run. A single-year run leaves them as they are. The two items below follow the same
  // pattern.
  if (!r.Portfolio) {
    r.Portfolio = ItemAs<TPortfolio>(b.Portfolios.Find(p->ID));
    if (r.Portfolio && full) r.Portfolio->InitShares();
  }
  if (!r.CorpValue) {
    r.CorpValue = ItemAs<TCorpValue>(b.CorpValues.Find(p->ID));
    if (r.CorpValue && full) r.CorpValue->ClearPays();
  }
  if (!r.JVOwnership) {
    r.JVOwnership = ItemAs<TJVOwnership>(b.JVOwnerships.Find(p->ID));
    if (r.JVOwnership && p->fRelStatus == 161 && full) {
      // The ownership item keeps its pays with the nominal value zeroed, while the four items
      // beside it have theirs cleared altogether.
      if (TFinItem* own = r.JVOwnership->Ownership; own && own->Pays())
        for (int i = 0; i < own->Pays()->Count(); ++i) own->Pays()->Get(i)->SetNomVal(0);
      for (TFinItem* ch : {r.JVOwnership->Liability, r.JVOwnership->Income, r.JVOwnership->Loss, r.JVOwnership->TaxInc})
        if (ch) ch->ClearPays();
    }
  }
  r.Residence = m.Residences ? ItemAs<TResidence>(m.Residences->FindItem(p->ID, YearCalc)) : nullptr;
  r.vSBDLimit = ProvincialTrustAmount(m, r.Residence);

  // Has to precede the settlor loops, so that a dropped settlor gets no opening value or growth.
  DropDeadSettlors(r, YearCalc);

  // Only the first year reads the portfolio's own value. Later years open with last year's
  // POWNext, so skipping a year would leave its growth out.
  const bool first = r.FYearNow == YearCalc;
  if (first) {
    r.Y.POW = GqOpeningValue(r.Portfolio, YearCalc, r.FYearNow);
    for (TPValSettlor& s : r.TrustSettlors)
      if (s.Portfolio) s.Y.POW = GqOpeningValue(s.Portfolio, YearCalc, r.FYearNow);
  } else {
    r.Y.POW = r.S.POWNext;
    for (TPValSettlor& s : r.TrustSettlors) s.Y.POW = s.POWNext;
  }

  const double vPMF = TrustLineValue(anPMF, 0);
  if (r.TrustSettlors.empty()) {
    // Without a portfolio there is no growth, and the opening value carries on to next year.
    const double growth = r.Portfolio ? m.GQPOWNextCalculation(r.Portfolio, YearCalc, r.FYearNow, p, vPMF, r.Y) : 0;
    r.S.POWNext = growth + r.Y.POW;
  } else {
    // The value now lies with the settlors: 60000 and 40000 growing by 3000 and 2000 give them
    // POWNext 63000 and 42000, and the trust 105000. The growth loop comes first because the
    // second loop copies the grown POW.
    r.S.POWNext = 0;
    for (TPValSettlor& s : r.TrustSettlors)
      if (s.Portfolio) s.Y.POW += m.GQPOWNextCalculation(s.Portfolio, YearCalc, r.FYearNow, p, vPMF, s.Y);
    for (TPValSettlor& s : r.TrustSettlors) {
      GqAddYear(r.Y, s.Y);
      s.POWNext = s.Y.POW;
      r.S.POWNext += s.POWNext;
    }
  }

  if (TFinItem* don = lDonShares.Find(p->ID); don && r.Portfolio)
    if (const TPay* pay = don->PayByYear(YearCalc)) {
      // The donation is limited to the opening value held in POW: a pay of 8000 against 5000
      // starts at 5000.
      double chValue = std::min(pay->Val(), r.Y.POW);
      double gain = 0;
      r.Portfolio->ChangeAllocation(TDonShares::GetDtlAlloc(pay), chValue, gain, r.Y.POW);
      if (chValue > 0) r.Y.PDon = chValue;
    }
  // Comes after GqAddYear, which brings the settlors' GeoCVals into r.Y; run earlier, this would
  // miss them.
  for (int g = 0; g < kGeoCount; ++g) r.Y.PCGVals[g] += r.Y.GeoCVals[g] + r.Y.PCDVals[g];
}

void TrustRunContext::PrepareTrustValRecs() {
  // The loop leaves PartyID at the last record while Party, Trust and ValRec keep their values, so
  // SetCurrentTrust has to be called before lines are read for a particular trust.
  for (auto& rec : lValRecs) {
    if (!rec->Party) continue;
    // The line readers read the record's trust.
    PartyID = rec->Party->ID;
    PrepareTrustValRec(*rec);
  }
}

// ---------------------------------------------------------------------------------------------
// Line accounts

namespace {

struct TGqCopy {
  TAcNum Target;
  const char* Source;
};
// Each pair names a projection line and the balance account it starts from. The count asserted
// below has to change with the list.
constexpr TGqCopy GqOpeningCopies[] = {
    {anA1, "A"}, {anA1_PC, "A_PC"}, {anL1, "L"}, {anI1, "I"}, {anI1_JP, "I_JP"}, {anI1_JP_X, "I_JP_X"},
    {anIXAv, "I1_XA"}, {anE1, "E"}, {anE1_D, "E_D"}, {anE1_E, "E_E"}, {anE1_E_CORP, "E_E_CORP"},
    {anE1_E_CORP_BPL, "E_E_CORP_BPL"}, {anE1_E_DN, "E_E_DN"}, {anE1_PC, "E_PC"}, {anE1_PC_P, "E_PC_P"},
    {anCALC_NCAPLOSS, "NCAPLOSS"}, {anI1_TR, "I_TR"}, {anCALC_FRMLOSS, "TFRMLOSS"},
    {anCALC_FSHLOSS, "TFSHLOSS"}, {anCALC_RFRMLOSS, "RFRMLOSS"}, {anCALC_PPROPLOSS, "PPROPLOSS"},
    {anCALC_LPLOSS, "TLPLOSS"}, {anT4s3, "B4s3"}, {anT24, "B24"}};
static_assert(std::size(GqOpeningCopies) == 24, "the trust projection makes 24 opening copies");

}  // namespace

void TrustRunContext::MapTrustLineAccounts(bool Reset) {
  TBalance& b = *md->Balance;
  // The later steps go through this table, so it is filled first. Clearing comes before the
  // copies, which it would otherwise wipe wherever a target is also an engine line.
  Lines.MapAccounts(b);
  if (Reset)
    for (TAcNum line : TrustEngineLines) b.ClearOrAdd(Lines.LineAccounts[line], AcNumNames[line]);
  for (const TGqCopy& c : GqOpeningCopies)
    if (TAccount* dst = Lines.LineAccounts[c.Target]) {
      // A missing source empties the target, so nothing from an earlier mapping remains in it.
      if (const TAccount* src = b.Find(c.Source))
        dst->Assign(src, true, -1);
      else
        dst->Clear();
    }
}

double TrustRunContext::TrustFullYearLineValue(TAcNum Line, double Default) const {
  if (!md->ThisFullYearBalance) return Default;
  return md->ThisFullYearBalance->FindVal(AcNumNames[Line], YearCalc, PartyID, Default);
}

double TrustRunContext::TrustTaxableYearsLineValue(TAcNum Line, std::int32_t Year, double Default) const {
  if (!md->TaxableYearsBalance) return Default;
  return md->TaxableYearsBalance->FindVal(AcNumNames[Line], Year, PartyID, Default);
}

// For YearCalc 2025 this covers 2020 to 2024. Without SetValues the call is not repeatable: a
// second one adds the same pays again.
void TrustRunContext::TrustFillPastYearsFromEntry(TAccount* Account, std::int32_t EntryID, bool SetValues) {
  if (!Account) return;
  TFinItem* item = md->FindByEntryIDOwned({EntryID}, PartyID);
  if (!item) return;
  for (int i = 1; i <= 5; ++i) {
    const double v = ItemPayNomValByYear(item, YearCalc - i);
    TAccountDate* d = Account->FindOrAdd(YearCalc - i);
    if (SetValues)
      d->SetVal(PartyID, v);
    else
      d->SumVal(PartyID, v);
  }
}

// ---------------------------------------------------------------------------------------------
// The year's snapshots

void TrustRunContext::TakeYearSnapshot() {
  slYearSnapshot.clear();
  LossPoolSnapshot.reset();
  TBalance& b = *md->Balance;
  TakeYearAccounts(b, YearCalc, slYearSnapshot);
  // Kept whole as well, because the copies of YearCalc alone could not undo changes to the
  // account's other years.
  if (const TAccount* loss = b.Find("CALC_NCAPLOSS")) {
    LossPoolSnapshot = std::make_unique<TAccount>();
    LossPoolSnapshot->Assign(loss, true, -1);
  }
}

// Remembers the answer for each name, so repeated restores skip the lookup. A name that is no line
// counts as not carried.
bool TrustRunContext::IsCarriedAccountName(const std::string& Name) {
  auto it = fCarriedNames.find(Name);
  if (it != fCarriedNames.end()) return it->second;
  TAcNum line;
  const bool carried = FindAcNum(Name, line) && IsCarriedTrustLine(line);
  fCarriedNames.emplace(Name, carried);
  return carried;
}

void TrustRunContext::RestoreYearSnapshot(bool SkipCarried, bool WithLossPool) {
  TBalance& b = *md->Balance;
  RestoreYearAccounts(b, YearCalc, slYearSnapshot, [&](const std::string& Name) {
    return SkipCarried && IsCarriedAccountName(Name);
  });
  // Follows the yearly restore so that the whole copy wins, even where SkipCarried left this
  // account's year alone.
  if (WithLossPool && LossPoolSnapshot)
    if (TAccount* loss = b.Find("CALC_NCAPLOSS")) {
      loss->Assign(LossPoolSnapshot.get(), true, -1);
      // The whole account was rebuilt: its slot of the year points at the new record.
      if (Lines.LineAccounts[anCALC_NCAPLOSS] == loss) Lines.LineDates[anCALC_NCAPLOSS] = loss->Find(YearCalc);
    }
}

}  // namespace zq
