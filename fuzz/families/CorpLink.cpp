// Cases of the item families' fuzz target for the linked corporation's shares, the corporate
// debts, the shareholder loans and the joint ventures: the debt's terms and its redemption
// operations, the venture's account snapshot, and the settings texts of their classes.
#include "fuzz/families/FamilyFuzz.h"

#include <string>
#include <vector>

#include "items/corporate/ZQFnCorpDebt.h"
#include "items/corporate/ZQFnJointVenture.h"

namespace zqfuzz {

namespace {

using namespace zq;

// The terms of a debt: whatever reads writes a text that reads back to the same text.
void RunDebtTerms(zqtest::PlanFixture&, const std::string& Text) {
  TCrpDbt t;
  t.Decode(Text);
  const std::string once = t.Encode(';');
  TCrpDbt again;
  again.Decode(once);
  if (again.Encode(';') != once) Fail("debt terms do not write back equal");
}

// One redemption operation of an issued debt.
void RunDebtOp(zqtest::PlanFixture&, const std::string& Text) {
  TPCSharesOpRec op;
  TCorpDebt::DecodeRedeemOp(Text, op);
  const std::string once = TCorpDebt::EncodeRedeemOp(op);
  TPCSharesOpRec again;
  TCorpDebt::DecodeRedeemOp(once, again);
  if (TCorpDebt::EncodeRedeemOp(again) != once) Fail("a debt redemption does not write back equal");
}

// A venture's snapshot: a damaged text rebuilds nothing; one that reads writes back equal.
void RunSnapshot(zqtest::PlanFixture&, const std::string& Text) {
  TAccountVals vals;
  if (!DecodeAccountVals(Text, vals)) {
    if (!vals.empty()) Fail("a damaged snapshot is half rebuilt");
    return;
  }
  const std::string once = EncodeAccountVals(vals);
  TAccountVals again;
  if (!DecodeAccountVals(once, again) || EncodeAccountVals(again) != once) Fail("a snapshot does not write back equal");
}

}  // namespace

void AddCorpLinkCases(std::vector<TFamilyFuzzCase>& Cases) {
  Cases.push_back({"TCrpDbt", &RunDebtTerms});
  Cases.push_back({"TCorpDebt op", &RunDebtOp});
  Cases.push_back({"ACV snapshot", &RunSnapshot});
  Cases.push_back({"TCorpDebt", &SettingsRoundTripCase<139>});
  Cases.push_back({"TCCDebt", &SettingsRoundTripCase<137>});
  Cases.push_back({"TJQDebt", &SettingsRoundTripCase<138>});
  Cases.push_back({"TJQShares", &SettingsRoundTripCase<125>});
  Cases.push_back({"TRJLoanFromShareholderForCDADeclared", &SettingsRoundTripCase<204>});
  Cases.push_back({"TLoanToCorp", &SettingsRoundTripCase<205>});
  Cases.push_back({"TJVOwnership", &SettingsRoundTripCase<86>});
  Cases.push_back({"TJVAsset", &SettingsRoundTripCase<109>});
  Cases.push_back({"TJVRentProp", &SettingsRoundTripCase<110>});
  Cases.push_back({"TJQJVInt", &SettingsRoundTripCase<134>});
}

}  // namespace zqfuzz
