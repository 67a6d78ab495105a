// A corporate plan recalculated through the real pipeline (CalcBalance) with the corporate engine
// in the engine seam and the item families of the shared chart, checked against figures worked by
// hand from the tax rates of the year.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

constexpr int kFirst = 2024, kLast = 2027;

// Opco (300) is an operating CCPC resident in Ontario that claims the small-business deduction;
// Holdco (303), a CCPC too, holds all 100 of its common shares and is held 60/40 by Paul and Mary.
// Each year Opco sells for 100,000 with no expenses and declares non-eligible dividends of 50,000
// on its common shares. Its opening retained earnings in 2024 are 20,000.
struct CorpPlan {
  TModelInfoRec rec;
  CorporateFixture fx{PROD_RJ, &rec};
  TCorporation* Opco = nullptr;
  TCorporation* Holdco = nullptr;
  TFinItem* years = nullptr;
  TCDiv* Dividends = nullptr;

  CorpPlan() {
    rec.LastEdit = 45000.5;
    AddCorpPoolEntries(*fx.Chart);
    if (!fx.Chart->GetEntryByID(948)) AddAccountEntries(*fx.Chart);
    AddCorpPlanEntries(*fx.Chart);
    TModelData& md = *fx.Model;
    md.InflRate().Clear();
    md.GovInflRate().Clear();
    md.Participants.Delete(md.Participants.IndexOf(fx.Trust));
    fx.Trust = nullptr;
    Opco = fx.Corp;
    Opco->LifeExp = EncodeDate(2100, 12, 31);
    Opco->CorpFlags.Include(CORPF_CCPC);
    Opco->CorpFlags.Include(CORPF_SBD);
    Holdco = NewCorporation(303);
    Holdco->CorpFlags.Include(CORPF_CCPC);
    years = Item(corpplan::kCorporationsOfYears, Opco);
    // the holding corporation's pays come first in the years' item; it must still run after Opco
    for (TCorporation* c : {Holdco, Opco}) {
      for (int y = kFirst; y <= kLast; ++y) fx.AddPay(years, y, 1, {{c, 100}});
      Resident(c);
    }

    // the shares
    TCorpShare* opCommon = fx.NewClass(";;1;1;100;1;10;10;0;0;0;0;1", 2000, kLast);
    Holds(opCommon, Holdco, 100);
    fx.Corp = Holdco;
    TCorpShare* holdCommon = fx.NewClass(";;1;1;100;1;10;10;0;0;0;0;1", 2000, kLast);
    Holds(holdCommon, fx.Paul, 60);
    Holds(holdCommon, fx.Mary, 40);
    fx.Corp = Opco;

    // the business
    TFinItem* sales = Item(corpplan::kSales, Opco);
    for (int y = kFirst; y <= kLast; ++y) fx.AddPay(sales, y, 100000, {{Opco, 100}});
    Dividends = fx.NewDividends(DIV_LRIP);
    Dividends->InpType = CDivINP_MAN;
    for (int y = kFirst; y <= kLast; ++y) Dividends->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(50000);
    Sheet(Opco, 20000);
    for (TCorporation* c : {Opco, Holdco}) Account(c, 0);
  }

  // The corporation's main account, without growth, holding Opening at the start of the plan;
  // the corporation's cash, a source of its withdrawals.
  TPortfolio* Account(TCorporation* Owner, double Opening) {
    TFinItem* fi = fx.NewItem(fx.Entry(948));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), fi);
    auto* pf = ItemAs<TPortfolio>(fi);
    pf->SetValue(Opening);
    pf->CURHOLD = "1||0|0,0,0,0,0,0,0";
    pf->SetStatementDate(EncodeDate(kFirst, 1, 1));
    pf->AfterLoaded();
    pf->ItemASSETAUTOWD = true;
    Owner->SetTaxVal(TAX_ASSETWDAUTO, 1);
    for (int y = kFirst; y <= kLast; ++y) fx.AddPay(pf->Ownership, y, y == kFirst ? Opening : 0, {{Owner, 100}});
    return pf;
  }

  TCorporation* NewCorporation(std::int32_t ID) {
    auto p = std::make_unique<TCorporation>();
    p->ID = ID;
    p->UID = std::uint32_t(5000 + ID);
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fFirstName = "Holdco";
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 12, 31);
    TCorporation* r = p.get();
    fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    return r;
  }
  // A top-level item of the entry owned by Owner over the plan's years, with the entry's accounts.
  TFinItem* Item(std::int32_t EntryID, TParticipant* Owner) {
    TEntry* e = fx.Entry(EntryID);
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fi->SetdtStart(EncodeDate(kFirst, 1, 1));
    fi->SetdtEnd(EncodeDate(kLast, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
    return fi;
  }
  void Resident(TParticipant* Party) {
    TFinItem* fi = Item(corpplan::kResON, Party);
    fx.AddPay(fi, kFirst, 1, {{Party, 100}});
    fx.Model->LoadResidences();
  }
  // Num shares of the class, bought in 2000, held by Holder.
  void Holds(TCorpShare* Class, TParty* Holder, double Num) {
    TCCShares* h = fx.NewHolding(Class, 2000, kLast, {{Holder, 100}});
    h->MaxNum = Num;
    h->aBuy.push_back(CorporateFixture::Op(PCSOP_BUY, EncodeDate(2000, 1, 1), Num, 10));
    h->EncodeOps();
    // a corporation holding all the shares of another is connected to it
    h->isCorpConnected = dynamic_cast<TCorporation*>(Holder) != nullptr;
    h->EncodeSpecProps();
  }
  // The corporation's opening balance sheet with its retained earnings.
  void Sheet(TCorporation* Owner, double RetainedEarnings) {
    TFinItem* fi = Item(corppools::kSheet, Owner);
    fi->SpecProps().SetValue("RetEarn", std::to_string(RetainedEarnings));
    fi->DecodeSpecProps();
  }
  double Get(const std::string& Account, std::int32_t Year, const TParticipant* P, double Default = 0) {
    return fx.Model->Balance->FindVal(Account, Year, P->ID, Default);
  }
};

// Opco's year, worked by hand (federal rates 38 % and the 10 % abatement, the 19 % small-business
// deduction up to the business limit of 500,000; Ontario 11.5 % with its 8.3 % small-business
// deduction):
//   taxable income 100,000, all of it active business income below the business limit;
//   federal: T550 0.38 x 100,000 = 38,000; T608 0.1 x 100,000 = 10,000; T430 0.19 x 100,000 =
//     19,000; T638 0 (no income above the small-business amount); T700 38,000 - 29,000 = 9,000;
//   Ontario: T5s270 0.115 x 100,000 = 11,500; T5s402 0.083 x 100,000 = 8,300; T760 3,200;
//   the year's tax T770 and its expense E1_IT 9,000 + 3,200 = 12,200;
//   retained earnings: net income after tax 100,000 - 12,200 = 87,800, less the dividends of
//     50,000: 37,800 a year on the opening 20,000 (57,800 at the end of 2024);
//   NW: the cash of 87,800 a year less the dividends declared and not paid (a liability of
//     50,000 a year), 37,800 a year.
// Holdco receives the 50,000 as dividends from a connected corporation: revenue and net income
// 50,000, deducted in full (T320), no taxable income, and no refundable tax (Opco has no
// dividend refund).
TEST(CorpEndToEnd, OperatingCorporationInOntarioAndItsHoldingCorporation) {
  CorpPlan p;
  p.fx.Model->CalcBalance(-1, false, false, true, -1);
  const TParticipant* op = p.Opco;
  const TParticipant* hold = p.Holdco;
  for (int y = kFirst; y <= kLast; ++y) {
    SCOPED_TRACE(y);
    const int n = y - kFirst + 1;
    EXPECT_DOUBLE_EQ(p.Get("T300", y, op), 100000);
    EXPECT_DOUBLE_EQ(p.Get("T360", y, op), 100000);
    EXPECT_DOUBLE_EQ(p.Get("T400", y, op), 100000);
    EXPECT_DOUBLE_EQ(p.Get("T410", y, op), 500000);
    EXPECT_DOUBLE_EQ(p.Get("T550", y, op), 38000);
    EXPECT_DOUBLE_EQ(p.Get("T608", y, op), 10000);
    EXPECT_DOUBLE_EQ(p.Get("T430", y, op), 19000);
    EXPECT_DOUBLE_EQ(p.Get("T638", y, op), 0);
    EXPECT_DOUBLE_EQ(p.Get("T700", y, op), 9000);
    EXPECT_DOUBLE_EQ(p.Get("T5s270", y, op), 11500);
    EXPECT_DOUBLE_EQ(p.Get("T5s402", y, op), 8300);
    EXPECT_DOUBLE_EQ(p.Get("T760", y, op), 3200);
    EXPECT_DOUBLE_EQ(p.Get("T770", y, op), 12200);
    EXPECT_DOUBLE_EQ(p.Get("E1_IT", y, op), 12200);
    EXPECT_DOUBLE_EQ(p.Get("E1", y, op), 12200);
    EXPECT_DOUBLE_EQ(p.Get("LRIPE", y, op), 50000);
    EXPECT_DOUBLE_EQ(p.Get("T100s3680", y, op), 87800);
    EXPECT_DOUBLE_EQ(p.Get("T100s3700", y, op), 50000);
    EXPECT_DOUBLE_EQ(p.Get("T100s3849", y, op), 20000 + 37800.0 * n);
    EXPECT_DOUBLE_EQ(p.Get("A1", y, op), 87800.0 * n);
    EXPECT_DOUBLE_EQ(p.Get("L1", y, op), 50000.0 * n);
    EXPECT_DOUBLE_EQ(p.Get("NW", y, op), 37800.0 * n);

    // What Holdco received in the year is what Opco paid it in that year.
    // (the dividend item keeps a child for each corporation of the plan and one for the others)
    TFinItem* child = p.Dividends->FindDivItem(hold->ID);
    ASSERT_NE(child, nullptr);
    const TAccount* paid = p.fx.Model->Balance->Find(std::to_string(child->Entry()->EntryID));
    const TAccountDate* d = paid ? paid->Find(y) : nullptr;
    ASSERT_NE(d, nullptr);
    const double toHoldco = d->GetPeopleFinItemVal(op->ID, child->ItemID());
    EXPECT_DOUBLE_EQ(toHoldco, 50000);
    EXPECT_DOUBLE_EQ(p.Get("LRIPI", y, hold), toHoldco);
    EXPECT_DOUBLE_EQ(p.Get("T125s8096", y, hold), toHoldco);
    EXPECT_DOUBLE_EQ(p.Get("T300", y, hold), 50000);
    EXPECT_DOUBLE_EQ(p.Get("T320", y, hold), 50000);
    EXPECT_DOUBLE_EQ(p.Get("T360", y, hold), 0);
    EXPECT_DOUBLE_EQ(p.Get("T770", y, hold), 0);
    EXPECT_DOUBLE_EQ(p.Get("E1_IT", y, hold), 0);
  }
  EXPECT_FALSE(p.fx.Model->BalanceIsOld());
}

// Opco without the small-business deduction has no room for non-eligible dividends, yet its
// typed 30,000 a year are paid as typed: the amount of the year's line, the item's row, the
// dividends out of retained earnings, Schedule 3, the liability for the dividends declared and
// what Holdco receives agree. Opco's tax, worked by hand: federal 0.38 x 100,000 less the 10 %
// abatement and the 13 % general rate reduction: 15,000; Ontario 11.5 %: 11,500; 26,500 in
// all; retained earnings grow by 100,000 - 26,500 - 30,000 = 43,500 a year.
TEST(CorpEndToEnd, ATypedNonEligibleDividendIsPaidWithoutRoomForIt) {
  CorpPlan p;
  p.Opco->CorpFlags.Exclude(CORPF_SBD);
  for (int y = kFirst; y <= kLast; ++y)
    p.Dividends->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(30000);
  p.fx.Model->CalcBalance(-1, false, false, true, -1);
  const TParticipant* op = p.Opco;
  const TParticipant* hold = p.Holdco;
  for (int y = kFirst; y <= kLast; ++y) {
    SCOPED_TRACE(y);
    const int n = y - kFirst + 1;
    EXPECT_DOUBLE_EQ(p.Get("T430", y, op), 0);
    EXPECT_DOUBLE_EQ(p.Get("T770", y, op), 26500);
    EXPECT_DOUBLE_EQ(p.Get("LRIPE", y, op), 30000);
    EXPECT_DOUBLE_EQ(p.Dividends->PaySumByFullYear(y), 30000);
    EXPECT_DOUBLE_EQ(p.Get("T100s3700", y, op), 30000);
    EXPECT_DOUBLE_EQ(p.Get("T3s460", y, op), 30000);
    EXPECT_DOUBLE_EQ(p.Get("T100s3849", y, op), 20000 + 43500.0 * n);
    EXPECT_DOUBLE_EQ(p.Get("L1", y, op), 30000.0 * n);
    EXPECT_DOUBLE_EQ(p.Get("LRIPI", y, hold), 30000);
  }
}

}  // namespace
}  // namespace zqtest
