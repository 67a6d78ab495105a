#pragma once
// The estate at death of a person (TEstateRec, what each receiver gets in TBenefShareRec), a
// person's yearly tax record as the family tax cut reads it, and what the tax-saving measures
// read and put back of the government-pension items.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

class TAccountDate;
class TBenef;
class TFinItem;
class TOAS_CPP;
class TParticipant;

// The estate of one deceased person in the death year. The caller sets md and PeopleID and owns
// the record; CalcEstate fills the rest.
struct TEstateRec {
  TModelData* md = nullptr;
  std::int32_t PeopleID = 0;
  TFinItem* EstateWill = nullptr;  // the deceased's will item; nil when none
  TBenef* Benef = nullptr;         // the will's first beneficiary record
  std::vector<TParticipant*> lParties;  // the receivers, in the order found
  TDoubleList dlShares;                 // one total per receiver, the receiver as the object
  TAccountDate *adA1 = nullptr, *adUSEST = nullptr, *adINSEST = nullptr, *adBequest = nullptr,
               *adSBequest = nullptr, *adSBequestB = nullptr, *ad493 = nullptr, *adE1_IT = nullptr,
               *adJTWROSxS1 = nullptr, *adJTWROSxB1 = nullptr, *adPROB = nullptr,
               *adSPSPREF = nullptr, *adL = nullptr, *adL_PF = nullptr, *adLPF = nullptr,
               *adWILLxS1 = nullptr, *adWILLxB1 = nullptr, *adDBTRAN = nullptr,
               *adI1_INS_L = nullptr, *adPEWILLxS = nullptr, *adPEWILLxB = nullptr,
               *adA1_LI = nullptr, *adA1_BA = nullptr, *adA1_PF = nullptr, *adPFSEG = nullptr;
  double valLiquidAssets = 0, valAssets = 0, valExecutor = 0, valDefTrustee = 0, valTrustee = 0,
         valSpsPref = 0, valAvail = 0, valGov = 0, valOther = 0, valChar = 0, valAllocChar = 0,
         valWillChar = 0;
};

// What one receiver gets from an estate.
struct TBenefShareRec {
  double JTWROS = 0, Will = 0, Sps = 0, Liab = 0, FamLaw = 0, SpecBeq = 0, Residue = 0,
         ResiduePr = 0, PE = 0, Ins = 0, CashChar = 0, Total = 0;
};

// One node of the will map: a summary (Group 0; ItemID -1 "$ Allocation", -2 "% Allocation",
// -3 "Insurance", -4 "Bequests") or an item passing at death (1 by will, 2 by survivorship,
// 3 an investment account).
struct TWillGraphNode {
  std::string Text;
  std::int32_t Group = 0;
  std::int32_t ItemID = 0;
  std::int32_t PartyID = 0;
  std::int32_t HeightKoef = 0;
  TParty* Party = nullptr;
};

// A person's yearly tax record of the personal projection, the fields the family tax cut reads.
struct TPersonValsRec {
  double FTax = 0;  // federal tax
  double TC = 0;    // non-refundable credits
  double P260 = 0;  // taxable income
  double NI = 0;    // net income
  double P303 = 0;  // spouse or eligible-dependant amount
  double STran = 0; // credits transferred from the spouse
  TParticipant* Spouse = nullptr;
};

// Participant codes of the estate.
inline constexpr std::uint8_t kStatusCharity = 20;
inline constexpr std::uint8_t kStatusJointVenture = 4;
inline constexpr std::int32_t kCharitiesPartyID = -200;
inline constexpr std::int32_t kNonPartyID = 1;

// What the tax-saving measures read and put back of the government-pension items (entry 1444,
// an OAS child and a CPP child each); the owner and the start age are the item's own members.
namespace pension {

// The party's government-pension item; nil when none.
TOAS_CPP* PensionItem(TModelData* md, TParticipant* Party);
// The OAS or the CPP child carries an amount entered by hand ("TYPE" "1").
bool HandEntered(const TOAS_CPP* Item);
// The first OAS pay plus the first CPP pay; false when a child has no pay.
bool FirstPays(const TOAS_CPP* Item, double& FirstPays);
// The start settings: "OASStartAge", OASStartDate, the CPP child's "AGE" and CPPStartDate.
struct TStart {
  std::string OASStartAge;
  TDateTime OASStartDate = 0;
  std::string CPPAge;
  TDateTime CPPStartDate = 0;
};
TStart GetStart(const TOAS_CPP* Item);
// Puts the settings back and recomputes the item.
void SetStart(TOAS_CPP* Item, const TStart& Start);

}  // namespace pension

}  // namespace zq
