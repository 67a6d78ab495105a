#pragma once
// Full accounts for the tests of the full investment account: made through the registry from the
// shared chart's full-account entries (every role child present, settings decoded, roles bound).
#include <initializer_list>

#include "items/plans/ZQFnPortfolioX.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace zqtest {

class FullAccountTest {
public:
  FullAccountTest() {
    AddAccountEntries(*fx.Chart);
    AddFullAccountEntries(*fx.Chart);
  }

  // An account of the entry owned by Owner worth Value, its ownership running from Start to
  // End with a pay (props Props) in each of Years; the statement date is 1 January 2024.
  zq::TPortfolioX* Account(zq::TParticipant* Owner, zq::TDateTime Start, zq::TDateTime End,
                           std::initializer_list<int> Years, const std::string& Props, double Value = 10000,
                           std::int32_t EntryID = fullacc::kFullAccount) {
    auto* a = zq::ItemAs<zq::TPortfolioX>(LoadedAccount(fx, EntryID, Owner, Years, Props));
    a->fValue = Value;
    a->fdtStart = Start;
    a->fdtEnd = End;
    a->Ownership->fdtStart = Start;
    a->Ownership->fdtEnd = End;
    a->SetStatementDate(zq::EncodeDate(2024, 1, 1));
    a->CURHOLD = Props;
    return a;
  }
  // The role child of an account by its entry.
  static zq::TFinItem* Role(zq::TFinItem* a, fullacc::Role R) {
    for (zq::TFinItem* c : a->Children)
      if (c->Entry() && c->Entry()->EntryID == fullacc::Child(a->Entry()->EntryID, R)) return c;
    return nullptr;
  }
  static double Nom(const zq::TFinItem* Item, int Year) {
    const zq::TPay* p = Item ? Item->PayByYear(Year) : nullptr;
    return p ? p->NomVal() : 0;
  }
  static int PayCount(const zq::TFinItem* Item) { return Item && Item->Pays() ? Item->Pays()->Count() : 0; }

  PlanFixture fx;  // today is 1 January 2024
};

// A bank allocation paying 4 % interest; a basic one of 2 % interest, 1 % dividends and 3 %
// capital gains, no fees and no turnover.
inline const char* const kFxBank4 = "5|0||4";
inline const char* const kFxBasic = "1|0|0|2,1,0,3,0,0,0";

}  // namespace zqtest
