#pragma once
// What the automatic pays (withdrawal sources, pay-downs, contributions, value changes, deferred
// taxes, allocation uses and fees) need of the item families: the investment accounts and
// registered plans, the loans and bank accounts, the capital assets and the corporate holdings.
// Each member defaults to the family's own member, or to a pending call until its family answers
// it; tests put fakes in place
// with TAutoPayCallsGuard. The members the item base answers (ClearAutoPayDown, ContribChecked,
// FinishEdit) are called on the items directly; the pay-down itself goes through the table, by
// default to the item's own SetAutoPayDown, so that tests can stand in for the loan family.
//
// The minimal withdrawal-source record (TAutoWD) the ordering of sources reads lives here too.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ZQServicesGuard.h"
#include "model/ZQFnModelData.h"

namespace zq {

// One source the automatic-withdrawal solver may draw from for one participant; every pointer is
// borrowed.
class TAutoWD {
public:
  TAutoWD(TFinItem* FinItem, TParticipant* Participant) : fParty(Participant), fFI(FinItem) {}
  TParticipant* fParty = nullptr;
  TFinItem* fFI = nullptr;
};

// The role children the automatic pays read and write, by the family field's name.
enum class TAutoPayChild : std::uint8_t {
  Withdraw,            // TPortfolio, TRESP
  PaidValues,          // TPortfolio, TBankAccount
  TransIn,             // TPortfolio, TTFSA
  TransInContrib,      // TPortfolio
  AdditionalSavings,   // TPortfolio
  DCPWD,               // TDCP, TTFSA
  YourConD,            // TRetPlan
  ContribUnusedLimit,  // TRetPlan
  OverAutoWDContrib,   // TTFSA
  TFSALimit,           // TTFSA
  Prepayments,         // TMortgage
  PayDowns,            // TLineOfCredit, TCreditCard
  Repay,               // TRevMortgage
  TransferInto,        // TBankAccount
  MarketValue,         // TGMWP
  FirstTransferOut,    // TPortfolio: the first of its transfer-out children
  TotalValue,          // TPortfolio
};

struct TAutoPayCalls {
  // The item's automatic pay-down of up to Value in the year (TFinItem::SetAutoPayDown): the cash
  // left, the amount used in UsedValue.
  std::function<double(TFinItem* Item, double Value, std::int32_t Year, TParty* Party, double& UsedValue)>
      SetAutoPayDown;
  // A role child of an item; nil when the item has none.
  std::function<TFinItem*(TFinItem* Item, TAutoPayChild Role)> Child;
  // The yearly recalculation of an account or plan (ApplyRate) and of a bank account (CalcAll).
  std::function<void(TFinItem* Item)> ApplyRate;
  std::function<void(TFinItem* Item)> CalcAll;
  // TPortfolio.CalcRates(true) and TPortfolioX.CalcJustSelf.
  std::function<void(TFinItem* Portfolio)> CalcRates;
  std::function<void(TFinItem* Portfolio, bool Value)> SetCalcJustSelf;
  // TPortfolio.CalculateManagementFee.
  std::function<void(TFinItem* Portfolio)> CalculateManagementFee;
  // TRetPlan.HasESPP.
  std::function<bool(TFinItem* Plan)> HasESPP;
  // The automatic contributions: of a registered plan within its room, of an investment account
  // (with its cost-base part), of a bank account; each returns the amount contributed.
  std::function<double(TFinItem* Plan, double Value, std::int32_t Year, TParticipant* Party, bool FromOverWD)>
      RetPlanSetAutoContrib;
  std::function<double(TFinItem* Portfolio, double Value, double ACBValue, std::int32_t Year,
                       TParticipant* Party, bool LimitPays, bool NeedApplyRate, bool SetVal)>
      PortfolioSetAutoContrib;
  std::function<double(TFinItem* BankAccount, double Value, std::int32_t Year)> BankSetAutoContrib;
  // Removes the automatic contributions of a plan, an account or a bank account.
  std::function<void(TFinItem* Item)> ClearAutoContrib;
  // TRRSP.GetRRSPDeductionEntry; nil when none.
  std::function<TFinItem*(TFinItem* RRSP)> RRSPDeductionEntry;
  // TRRSP.FindContributor and its unused limit of a year (lstRRSPUnusedLimit).
  std::function<TParticipant*(TFinItem* RRSP)> RRSPContributor;
  std::function<double(TFinItem* RRSP, std::int32_t Year)> RRSPUnusedLimit;
  // TTFSA.GetNOAUnusedContributionRoom.
  std::function<double(TParticipant* Party, TFinItem* TFSA)> TFSANOAUnusedRoom;
  // TRevMortgage.isLumpSum.
  std::function<bool(TFinItem* RevMortgage)> IsLumpSum;
  // Clears an education savings plan's automatic withdrawals for the beneficiary: the
  // beneficiary's withdrawal pays (those after AutoWDLastYear and the last education year kept)
  // and its record's withdrawal type, then ApplyRate.
  std::function<void(TFinItem* RESP, TParticipant* Beneficiary)> ClearRESPEducationAutoWD;
  // The education payers of a child (education automatic payments).
  std::function<void(TModelData* md, TParticipant* Child)> CalcEducationPayers;
  // What a joint venture's ownership paid its partners in the year.
  std::function<double(TModelData* md, TParticipant* JV, std::int32_t Year)> JVPaidToPartners;
  // The fee child of an investment account (TPortfolio.FindManagementFeeChild; nil when none) and
  // its manual payers text (TPortfolioFees.ManualPayers).
  std::function<TFinItem*(TFinItem* Portfolio)> ManagementFeeChild;
  std::function<std::string(TFinItem* Fees)> ManualPayers;
  // The capital assets' sale for the deferred-tax measure (TAsset, TPortfolioX).
  std::function<void(TFinItem* Asset)> BeforeSellAsset;
  std::function<void(TFinItem* Asset, std::int32_t Year)> SellAsset;
};

TAutoPayCalls DefaultAutoPayCalls();
using TAutoPayCallsGuard = TServicesGuard<TAutoPayCalls, &TModelData::AutoPayCalls>;

}  // namespace zq
