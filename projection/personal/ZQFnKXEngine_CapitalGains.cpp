// Capital gains and the investment loss of a person in the Canadian personal engine: the
// cumulative net investment loss, every gain of the year fed into the person's capital-gain
// pools, the net capital losses carried in applied, the lifetime exemption taken against the
// eligible gains (with the raise of the limit in 2024), and the results posted.
#include <algorithm>
#include <cstdint>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

void TKXEngine::CapitalGainsForPerson() {
  TKXPersonRec* rec = CurPersonRec;
  TBalance& bal = *Model->Balance;
  const std::int32_t id = CurPersonID;
  auto balance = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };
  auto read = [this](TKXAcc Slot) { return CurPartyValueIn(AD(Slot)); };
  TFinItem* clg = bal.CLGItems.Find(id);

  // The cumulative net investment loss: its opening value from the person's loss item, then the
  // year's carrying charges less the year's investment income.
  if (YearIndex == 0 && clg)
    CNILWork->SetVal(id, StrToIntDef(clg->SpecProps().Values("CNIL"), 0));
  const double charges = balance("TD_NI_CAR") + rec->PortfolioFees + balance("CNIL_INT") -
                         balance("RNT_NT") - balance("-4833") + balance("-4834") + 0.5 * balance("-5630");
  const double change = charges - (read(kaI_PF_I_I) + PortfolioInterest) -
                        1.45 * (read(kaI_PF_I_D) + PortfolioDividends + PortfolioForeignDividends) -
                        (balance("1117") + balance("-7818")) - 1.45 * balance("1118") -
                        std::max(0.0, balance("-4952")) - std::max(0.0, balance("-4965"));
  CNILWork->SumVal(id, change);

  // The net capital losses carried into the year stand as a negative value of "TI1_CGL".
  TAccountDate* lossDate = AD(kaTI1_CGL);
  if (!lossDate && Acc(kaTI1_CGL)) lossDate = Acc(kaTI1_CGL)->FindOrAdd(CurYear);
  if (!lossDate) lossDate = bal.FindOrAdd("TI1_CGL")->FindOrAdd(CurYear);
  double lossValue = PartyValueIn(lossDate, id);
  if (CurYear == zq::CurYear && clg && clg->Pays() && clg->Pays()->Count() > 0)
    lossValue -= clg->Pays()->Get(0)->Val();

  // The pools of the year.
  TCGManager* cg = bal.GetPartyCGManager(id);
  cg->Clear(-1);
  const TAccountVal* credit = bal.adCGCredit ? bal.adCGCredit->Find(id) : nullptr;
  double creditLeft = credit ? credit->fVal : 0;
  const TTaxYear tax = TaxYear();
  const double limit50 = CGDeductionLimit;
  const double limit = tax(LCGELimit);
  const double limit2024 = TTaxYear{Model, 2024}(LCGELimit);
  const TAccountVal* geiCredit = bal.adGEICredit ? bal.adGEICredit->Find(id) : nullptr;
  cg->AddSharesCG(CurYear, read(kaTI_CGSHD), read(kaTI_CGSHD50), read(kaTI_CGSHDD), limit50, limit,
                  creditLeft, read(kaTI_CGCEI), geiCredit, bal.FindOrAdd("GEILeft")->FindOrAdd(CurYear), id);
  cg->AddCG(CurYear, read(kaTI_CGD), read(kaTI_CGD50), T_CGD, 0);
  // Accrued gains: in 2024 part of the gains at one half, in other years of the gains at the
  // year's rate.
  const double accrued = balance("TI_CGACRD") + balance("TI_CGACRDL");
  const bool is2024 = CurYear == 2024;
  cg->AddCG(CurYear, read(kaTI_CGL) + (is2024 ? 0 : accrued), read(kaTI_CGL50) + (is2024 ? accrued : 0),
            T_CGL, 0);
  cg->AddCG(CurYear, read(kaTI1_CGLE), 0, T_CGLE, 0);
  cg->AddCG(CurYear, read(kaTI1_CGPR), 0, T_CGPR, 0);
  cg->AddCG(CurYear, RealizedGains, 0, T_CGOTH, 0);
  cg->AddCG(CurYear, read(kaTI_CG), read(kaTI_CG50), T_CG, balance("CG_CH"));
  cg->AddCG(CurYear, balance("TI_TWCG"), 0, T_CGTW, balance("TI_TWCG1206"));
  cg->AddCG(CurYear, balance("TI_TWCGD"), 0, T_CGTWD, 0);
  cg->AddCG(CurYear, balance("TI_CGR"), 0, T_CGR, 0);
  cg->AddSecDonCG(CurYear, balance("CG_CHSEC"));

  // Net capital losses: the carry reduces this year's gains; a net loss of the year joins it.
  WorkValue2 = 0;
  const double gains = cg->Sum(false, true, tcCGReducibleKinds, false);
  double lossCarry = std::max(0.0, -lossValue);
  if (gains >= 0) {
    if (!(lossCarry <= 0)) {
      double reduced = 0, reducedAtRate = 0;
      cg->Reduce(lossCarry, tcCGReducibleKinds, true, -1, reduced, reducedAtRate);
      WorkValue2 = reducedAtRate;
    }
  } else if (gains < 0) {
    lossCarry -= gains;
    cg->ReduceToZero(tcCGReducibleKinds);
    WorkValue2 = 0;
  }
  rec->NetTaxableCapitalGains = WorkValue2;
  if (!(lossCarry <= WorkValue2)) {
    TAccount* lossAccount = Acc(kaTI1_CGL) ? Acc(kaTI1_CGL) : bal.FindOrAdd("TI1_CGL");
    lossAccount->FindOrAdd(CurYear + 1)->SumVal(id, WorkValue2 - lossCarry);
  }
  SetCurPartyBalanceValue("CGLCrfw", lossValue);

  // The taxable gains of the year after losses, and the totals of the gains booked.
  SetPartyValueIn(lossDate, id, cg->Sum(false, true, {}, false));
  rec->CapitalGainsNonReg = cg->Sum(true, false, {}, false);
  rec->CapitalGainsChSec = cg->Sum(true, true, {}, true);

  // The exemption: business investment losses first lower what can be deducted. In 2024 the
  // gains at one half are deducted first, and a limit not above the old one is raised to the new.
  const double eligible = cg->Sum(false, false, tcCGDeductibleKinds, false);
  auto raise2024 = [&] {
    if (creditLeft <= limit50) creditLeft += std::max(0.0, limit2024 - limit50);
  };
  if (!(eligible <= 0)) {
    double abil = read(kaTD_NI_BIL);
    double reduced50 = 0, reducedAtRate50 = 0;
    const TCGTypeSet only50 = TCGTypeSet::FromBits(std::uint16_t(1u << T_CGD50));
    if (is2024) {
      const double part50 = cg->Sum(false, true, only50, false);
      const double take50 = std::max(0.0, part50 - abil);
      abil = std::max(0.0, abil - part50);
      cg->Reduce(take50, only50, true, creditLeft, reduced50, reducedAtRate50);
      raise2024();
      creditLeft -= reduced50;
    }
    const TCGTypeSet rest = tcCGDeductibleKinds - only50;
    const double take = std::max(0.0, cg->Sum(false, true, rest, false) - abil);
    double reduced = 0;
    cg->Reduce(take, rest, true, creditLeft, reduced, WorkValue2);
    CGDeductionWork->SetVal(id, reducedAtRate50 + WorkValue2);
    creditLeft -= reduced;
    SetCurPartyBalanceValue("CGDADec", reduced50 + reduced);
  } else if (is2024) {
    raise2024();
  }
  if (credit) {
    bal.adCGCredit->PutVal(id, creditLeft);
    SetCurPartyBalanceValue("CGExemp", creditLeft);
  }

  // The portfolio value the year leaves, which the next year starts from.
  SetPartyValueIn(AD(kaPF2321), id, rec->PortfolioGrowthBase);
}

}  // namespace zq
