// What a corporation still owes on its declared dividends and redemptions: the dividends declared
// for cash on a share class by year, the dividends declared but not yet paid in a year, a held
// class's part of another corporation's declared dividends, and the promissory-note pools of the
// dividend and the redemption side, year by year from the corporation's current year. The pools
// never go below 0; a party without a dividend record counts it as 0.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

constexpr std::int32_t kPoolDeclCDA = -1044, kPoolDeclGRIP = -1046, kPoolDeclLRIP = -1047;
constexpr std::int32_t kPoolYears = 100;  // the pools run at most this many years past the current one

double PoolPos(double v) { return v > 0 ? v : 0; }

TCDiv* PoolDeclItem(TModelData* md, std::int32_t PartyID, std::int32_t EntryID) {
  return dynamic_cast<TCDiv*>(md->FindByEntryIDOwned({EntryID}, PartyID));
}

// The party's dividend record of a kind in the balance (null without one).
TCDiv* PoolRecord(TModelData* md, TDivType Kind, std::int32_t PartyID) {
  return md->Balance ? ItemAs<TCDiv>(md->Balance->CDivs[Kind].Find(PartyID)) : nullptr;
}

double PoolDeclaredForCash(TModelData* md, std::int32_t PartyID, std::int32_t Y) {
  double s = 0;
  for (TDivType k : {DIV_CDA, DIV_GRIP, DIV_LRIP})
    if (TCDiv* d = PoolRecord(md, k, PartyID)) s += d->DeclaredForCashPaySumByYear(Y);
  return s;
}

double PoolPaid(TModelData* md, std::int32_t PartyID, std::int32_t Y, std::initializer_list<TDivType> Kinds) {
  double s = 0;
  for (TDivType k : Kinds)
    if (TCDiv* d = PoolRecord(md, k, PartyID)) s += d->PaySumByYear(Y);
  return s;
}

// The years of the pools: the party's current year to the smaller of its last year and the
// current year + 100 (an empty range without the party).
std::pair<std::int32_t, std::int32_t> PoolYears(TModelData* md, std::int32_t PartyID) {
  const TParticipant* p = md->GetParticipantByID(PartyID);
  if (!p) return {1, 0};
  const std::int32_t cur = p->GetCurrentYear();
  return {cur, std::min<std::int32_t>(p->LifeExpYear(), cur + kPoolYears)};
}

const TCorporation* PoolCorp(TModelData* md, std::int32_t PartyID) {
  return dynamic_cast<const TCorporation*>(md->GetParticipantByID(PartyID));
}

}  // namespace

void TModelData::GetDeclaredForCashDividends(std::int32_t PartyID, TCorpShare* CorpShare, TYearsArray& Result) {
  TCDiv* cda = PoolDeclItem(this, PartyID, kPoolDeclCDA);
  if (cda)
    for (std::int32_t y = YearOf(cda->dtStart()); y <= YearOf(cda->dtEnd()); ++y) Result.SetItem(y, 0);
  if (!CorpShare || !CorpShare->CrpShr) return;
  const TCrpShrType t = CorpShare->CrpShr->ShareType();
  const TCrpShrCls k = CorpShare->CrpShr->ShareClass();
  auto matches = [&](const TCDivPay& p) { return p.ShareType() == t && p.ShareClass() == k; };
  // The capital dividend of a year is set; the eligible and other dividends add to it.
  if (cda)
    for (const auto& p : cda->CDivPays)
      if (matches(*p)) Result.SetItem(p->Year(), p->DeclaredForCashValue());
  for (std::int32_t e : {kPoolDeclGRIP, kPoolDeclLRIP})
    if (TCDiv* d = PoolDeclItem(this, PartyID, e))
      for (const auto& p : d->CDivPays)
        if (matches(*p)) Result.SetItem(p->Year(), Result.GetItem(p->Year()) + p->DeclaredForCashValue());
}

double TModelData::GetTotalDividendsYetToBePayed(std::int32_t PartyID, std::int32_t aYear) {
  if (!Balance) return 0;
  const TParticipant* p = GetParticipantByID(PartyID);
  struct TPart {
    const char* Account;
    std::int32_t EntryID;
    bool ClipAtZero;
  };
  double s = 0;
  for (const TPart& part : {TPart{"CDA_D", kPoolDeclCDA, true}, TPart{"GRIP_D", kPoolDeclGRIP, false},
                            TPart{"LRIP_D", kPoolDeclLRIP, false}}) {
    double v = Balance->FindVal(part.Account, aYear, PartyID, 0);
    if (part.ClipAtZero) v = PoolPos(v);
    // In the current year only the part from the plan date to the fiscal year end is yet to pay.
    if (p && aYear == p->GetCurrentYear()) {
      const TCDiv* item = PoolDeclItem(this, PartyID, part.EntryID);
      const TDateTime yearEnd = EncodeDateSafe(aYear, p->FinYearEndMonth(aYear), p->FinYearEndDay(aYear));
      v = ProrateByFrequency(item ? item->Frequency : FREG_ANN, true, CurDate, yearEnd, v);
    }
    s += v;
  }
  return s;
}

void TModelData::PopulateDeclaredDividendsForCCShare(std::int32_t YearFrom, std::int32_t YearTo, TCorporation* Corp,
                                                     TCCShares* CCShare, TDivType DivType, TIndDblList& dblDeclDiv) {
  if (!Corp || !CCShare) return;
  TCorpShare* share = CCShare->FindCorpShare();
  TCDiv* rec = PoolRecord(this, DivType, Corp->ID);
  if (!share || !share->CrpShr || !rec) return;
  const TCrpShrType t = share->CrpShr->ShareType();
  const TCrpShrCls k = share->CrpShr->ShareClass();
  for (const auto& p : rec->CDivPays) {
    const std::int32_t y = p->Year();
    if (y < YearFrom || y > YearTo || p->ShareType() != t || p->ShareClass() != k) continue;
    const double outstanding = share->NumInYear(y);
    if (outstanding == 0) continue;
    const double held = CCShare->NumInDateX(EncodeDateSafe(y, 12, 31));
    dblDeclDiv.PutVal(y, dblDeclDiv.GetVal(y) + p->Value() * held / outstanding);
  }
}

void TModelData::GetPromNodeDividendsPool(TIndDblList& lst, std::int32_t PartyID) {
  const TCorporation* corp = PoolCorp(this, PartyID);
  double prev = corp ? corp->PromNoteOutst : 0;
  const auto [cur, last] = PoolYears(this, PartyID);
  for (std::int32_t Y = cur; Y <= last; ++Y) {
    const double v =
        PoolPos(prev + PoolDeclaredForCash(this, PartyID, Y) - PoolPaid(this, PartyID, Y, {DIV_CASH, DIV_CASH_PN}));
    lst.PutVal(Y, v);
    prev = v;
  }
}

namespace {

// The redemption side of the notes, into lst from the current year, with the redemptions payable
// by year already gathered.
void PoolRedemptions(TModelData* md, std::int32_t PartyID, const TYearsArray& Redem, const TYearsArray& IRedem,
                     double Opening, const std::function<void(std::int32_t, double)>& Put) {
  double prev = Opening;
  const auto [cur, last] = PoolYears(md, PartyID);
  for (std::int32_t Y = cur; Y <= last; ++Y) {
    const double v = PoolPos(Redem.GetItem(Y) + prev + IRedem.GetItem(Y) -
                             PoolPaid(md, PartyID, Y, {REDEM_CASH, IREDEM_CASH, REDEM_CASH_PN}));
    Put(Y, v);
    prev = v;
  }
}

}  // namespace

void TModelData::GetPromNodeRedemptionsPool(TIndDblList& lst, std::int32_t PartyID) {
  TYearsArray redem, iredem;
  GetRedemShares(redem, PartyID, false);
  GetInsuranceRedemShares(iredem, PartyID);
  const TCorporation* corp = PoolCorp(this, PartyID);
  PoolRedemptions(this, PartyID, redem, iredem, corp ? corp->RdmPromNoteOutst : 0,
                  [&](std::int32_t y, double v) { lst.PutVal(y, v); });
}

double TModelData::GetPromNodePoolByYear(std::int32_t PartyID, std::int32_t aYear) {
  const TCorporation* corp = PoolCorp(this, PartyID);
  double total = corp ? corp->PromNoteOutst + corp->RdmPromNoteOutst : 0;
  TYearsArray redem, iredem;
  GetRedemShares(redem, PartyID, false);
  GetInsuranceRedemShares(iredem, PartyID);
  const TParticipant* p = GetParticipantByID(PartyID);
  const std::int32_t cur = p ? p->GetCurrentYear() : aYear + 1;
  for (std::int32_t Y = cur; Y <= aYear; ++Y)
    total = PoolPos(redem.GetItem(Y) + total + PoolDeclaredForCash(this, PartyID, Y) + iredem.GetItem(Y) -
                    PoolPaid(this, PartyID, Y, {REDEM_CASH, DIV_CASH, IREDEM_CASH, DIV_CASH_PN, REDEM_CASH_PN}));
  return PoolPos(total);
}

void TModelData::GetPools(TYearsArray& RedemList, TYearsArray& IRedemList, TYearsArray& PNPoolDiv,
                          TYearsArray& PNPoolRdm, TParticipant* Corp) {
  if (!Corp) return;
  const std::int32_t id = Corp->ID;
  GetRedemShares(RedemList, id, false);
  GetInsuranceRedemShares(IRedemList, id);
  const auto* corp = dynamic_cast<const TCorporation*>(Corp);
  const double divOpening = corp ? corp->PromNoteOutst : 0, rdmOpening = corp ? corp->RdmPromNoteOutst : 0;
  const std::int32_t cur = Corp->GetCurrentYear();
  PNPoolDiv.SetItem(cur - 1, divOpening);
  PNPoolRdm.SetItem(cur - 1, rdmOpening);
  TIndDblList div;
  GetPromNodeDividendsPool(div, id);
  for (int i = 0; i < div.Count(); ++i) PNPoolDiv.SetItem(div.Items(i)->Ind, div.Items(i)->Val);
  PoolRedemptions(this, id, RedemList, IRedemList, rdmOpening, [&](std::int32_t y, double v) { PNPoolRdm.SetItem(y, v); });
}

}  // namespace zq
