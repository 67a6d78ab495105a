// The corpus plan of the corporate product: an operating corporation, its holding corporation and
// their shareholders.
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"

namespace zqtest::corpus {

using namespace zq;
using namespace kit;

namespace {

// The entries of the corporate chart the plan uses.
constexpr std::int32_t kCorporationsOfYears = 9970, kSales = 9971, kOntario = 892, kShareClass = 9600,
                       kHolding = 9610, kDeclaredDividends = -1047, kSheet = 9650, kRDTOH = 847, kLoan = 5000,
                       kValueHeader = 9995;
// Common shares of class A: 100 issued at 10 each, participating in dividends.
constexpr const char* kCommonShares = ";;1;1;100;1;10;10;0;0;0;0;1";

TCorporation* NewCorporation(PlanFixture& F, std::int32_t ID, const char* Name) {
  auto p = std::make_unique<TCorporation>();
  p->ID = ID;
  p->UID = std::uint32_t(5000 + ID);
  p->fStatus = 1;
  p->fRelStatus = 150;
  p->fFirstName = Name;
  p->fBirthday = EncodeDate(2000, 1, 1);
  p->LifeExp = EncodeDate(2100, 12, 31);
  TCorporation* r = p.get();
  F.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return r;
}

// The corporation's share class of the terms, issued in 2000.
TCorpShare* ShareClass(PlanFixture& F, TCorporation* Corp, const char* Terms) {
  TFinItem* fi = Loaded(F, kShareClass, Corp, 2000);
  fi->SpecProps().SetValue("Shr", Terms);
  fi->DecodeSpecProps();
  fi->AfterLoaded();
  return ItemAs<TCorpShare>(fi);
}

// Num shares of the class, bought on 1 January 2000 at 10, held by Holder.
void Holds(PlanFixture& F, TCorporation* Corp, TCorpShare* Class, TParticipant* Holder, double Num) {
  auto* h = ItemAs<TCCShares>(Loaded(F, kHolding, Holder, 2000));
  OwnedYears(F, h->Ownership, Holder, 2000);
  h->CorpUid = Corp->UID;
  h->CorpShareId = Class->ItemID();
  h->MaxNum = Num;
  TPCSharesOpRec buy;
  buy.OpType = PCSOP_BUY;
  buy.Date = EncodeDate(2000, 1, 1);
  buy.Num = Num;
  buy.Price = buy.MarketValue = buy.Cost = 10;
  buy.Total = Num * 10;
  h->aBuy.push_back(buy);
  h->EncodeOps();
  // A corporation holding shares of another of the plan is connected to it.
  h->isCorpConnected = dynamic_cast<TCorporation*>(Holder) != nullptr;
  h->EncodeSpecProps();
}

// Non-eligible dividends of Value a year declared on the corporation's common shares, typed.
void Dividends(PlanFixture& F, TCorporation* Corp, double Value) {
  TFinItem* fi = Loaded(F, kDeclaredDividends, Corp, kFirst);
  fi->SpecProps().SetValue("DivType", std::to_string(DIV_LRIP));
  fi->DecodeSpecProps();
  auto* d = ItemAs<TCDiv>(fi);
  d->InpType = CDivINP_MAN;
  for (std::int32_t y = kFirst; y <= kLast; ++y) d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(Value);
  d->FinishEdit();
}

// The corporation's valuation item (under its header, which holds the corporation), valuing the
// corporation at its equity: what its holders' shares are worth each year.
void Valued(PlanFixture& F, TCorporation* Corp) {
  TFinItem* header = F.NewItem(kValueHeader);
  header->ItemOwners = std::make_unique<TItemOwners>();
  header->ItemOwners->AddShare(Corp, kOwnerFlagOwner);
  header->SetdtStart(EncodeDate(kFirst, 1, 1));
  header->SetdtEnd(EncodeDate(kLast, 12, 31));
  TFinItem* value = F.NewItem(header->Entry()->Children.Get(0), header);
  value->SetdtStart(header->dtStart());
  value->SetdtEnd(header->dtEnd());
  for (const auto& c : value->Entry()->Children) {
    TFinItem* ch = F.NewItem(c.get(), value);
    ch->SetdtStart(value->dtStart());
    ch->SetdtEnd(value->dtEnd());
  }
  value->SpecProps().SetValue("ValueType", std::to_string(CVAL_EQL));
  value->DecodeSpecProps();
  value->AfterLoaded();
}

}  // namespace

void MakeCorporations(PlanFixture& F) {
  TModelData& md = *F.Model;
  NewPlanSettings(F);
  for (TParticipant* p : {static_cast<TParticipant*>(F.Trust), static_cast<TParticipant*>(F.JV),
                          static_cast<TParticipant*>(F.Kid)})
    md.Participants.Delete(md.Participants.IndexOf(p));
  F.Trust = nullptr;
  F.JV = nullptr;
  F.Kid = nullptr;
  TCorporation* opco = F.Corp;
  opco->fFirstName = "Opco";
  opco->LifeExp = EncodeDate(2100, 12, 31);
  opco->CorpFlags.Include(CORPF_CCPC);
  opco->CorpFlags.Include(CORPF_SBD);
  TCorporation* holdco = NewCorporation(F, kHoldcoID, "Holdco");
  holdco->CorpFlags.Include(CORPF_CCPC);
  for (TParticipant* p : {F.Paul, F.Mary}) {
    p->fLastName = "Gagnon";
    p->LifeExp = EncodeDate(kLast + 1, 6, 1);
  }

  // The corporations of each year (the holding corporation's pays first: it still runs after
  // Opco), where they live and their main bank accounts, the sources of their withdrawals.
  TFinItem* years = Yearly(F, kCorporationsOfYears, opco, kFirst, kFirst - 1, 0);
  for (std::int32_t y = kFirst; y <= kLast; ++y) F.AddPay(years, y, 1, {{holdco, 100}, {opco, 100}});
  for (TCorporation* c : {holdco, opco}) {
    Resident(F, c, kOntario, 2000);
    Bank(F, c, 948, 0, true);
  }

  // The shares: Holdco holds Opco's common shares, Paul and Mary Holdco's.
  TCorpShare* opCommon = ShareClass(F, opco, kCommonShares);
  Holds(F, opco, opCommon, holdco, 100);
  TCorpShare* holdCommon = ShareClass(F, holdco, kCommonShares);
  Holds(F, holdco, holdCommon, F.Paul, 60);
  Holds(F, holdco, holdCommon, F.Mary, 40);

  // Opco's business and the dividends of each.
  Yearly(F, kSales, opco, kFirst, kLast, kOpcoSales);
  Dividends(F, opco, kOpcoDividends);
  Dividends(F, holdco, kHoldcoDividends);

  // Opco is valued at its equity, which is what Holdco's shares of it are worth.
  Valued(F, opco);

  // Opco's opening balance sheet and its refundable dividend tax on hand.
  TFinItem* sheet = Loaded(F, kSheet, opco, kFirst);
  sheet->SpecProps().SetValue("RetEarn", std::to_string(kOpcoRetainedEarnings));
  sheet->DecodeSpecProps();
  auto* rdtoh = ItemAs<TRDTOH>(Loaded(F, kRDTOH, opco, kFirst));
  rdtoh->NECfwd->SetValue(kOpcoNonEligibleRDTOH);
  rdtoh->CalcAll();

  // Opco's loan: 150,000 from 1 January 2020, blended monthly payments over 10 years at 5 %.
  auto* loan = ItemAs<TMortgage>(Loaded(F, kLoan, opco, 2020));
  SetMortgageTerms(loan, 150000, 10, 5, RepayBLND);
  OwnedYears(F, loan->Ownership, opco, 2020);
  loan->CalcAll();
}

}  // namespace zqtest::corpus
