#pragma once
// The value record of a party in a corporate or trust projection run (TPValRec): what the driver
// and the engine carry between steps, passes and years without going through the balance. One
// record per party for one run; the run context owns the records and frees them at the end.
//
// The record's parts:
// - S (TPValSRec), carried from year to year; the driver saves it before a year's passes and puts
//   it back after every first run and at the start of every later pass, so only what a second run
//   leaves reaches the next year;
// - Y (TPValYRec), the year's portfolio growth and line values, zeroed at the start of each year;
// - P (TPValPRec), the pass's line values, zeroed at the start of each year and before each
//   party's second run.
// A field named v followed by a line's short name holds the value of that line as the engine
// computed it (v300 for T300, v2s210 for T2s210, v8089 for T125s8089).
//
// The object fields borrow items and participants of the model; the record owns only its two
// settlor arrays, which the trust projection fills.
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/ZQFnDecl_AlcCls.h"  // TGeo, TGeoVals
#include "platform/ZQDateTime.h"

namespace zq {

class TParticipant;
class TPortfolio;
class TCorpValue;
class TJVOwnership;
class TResidence;
class TRedemptionsList;
class TTrust;
class TTrBeneficiary;

// The carried part of a value record.
struct TPValSRec {
  double CDA = 0;          // capital dividend account carried to the next year
  double GRIP = 0;         // general rate income pool carried to the next year
  double LRIP = 0;         // low rate income pool carried to the next year
  double POWNext = 0;      // the portfolio's opening value of the next year
  double POWNext_Old = 0;  // a further next-year portfolio value the engines keep
  bool T1055Shown = false; // the trust's deemed-disposition form was shown this year
  // Amounts passed on in a wind-up year; cleared for every holder at the start of each year
  // (ClearWindUpTransfers).
  double WindUpTrNonCapLossPartIV = 0;
  double WindUpTrFarmFisPartIV = 0;
  double WindUpTrRegDon = 0;
  double WindUpTrCultDon = 0;
  double WindUpTrEcoDon = 0;
  double WindUpTrCapLoss = 0;
  double WindUpTrFarmLoss = 0;
  double WindUpTrRstFarmLoss = 0;
  double WindUpTrFishLoss = 0;
  double WindUpTrPersPropLoss = 0;
  double WindUpTrCDA = 0;
};

// The year part: the portfolio's growth of the year and the year's line values.
struct TPValYRec {
  double POW = 0;     // the portfolio's opening value of the year
  double PMFCAR = 0;  // the management fee charged
  double PMFAdd = 0;  // additional management fee
  // Regional rates (percent), indexed by TGeo.
  TGeoVals GeoCRates{};    // capital-gain distributions
  TGeoVals GeoIRates{};    // interest
  TGeoVals GeoDRates{};    // Canadian dividends
  TGeoVals GeoFDRates{};   // foreign dividends
  TGeoVals GeoNRates{};    // growth of the asset value
  TGeoVals GeoROCRates{};  // return of capital
  // Regional amounts: POW x the matching rate / 100.
  TGeoVals GeoIVals{};
  TGeoVals GeoDVals{};
  TGeoVals GeoFDVals{};
  TGeoVals GeoNVals{};
  TGeoVals GeoCVals{};
  TGeoVals GeoROCVals{};
  // Totals.
  double PI = 0;      // interest
  double PD = 0;      // dividends
  double PN = 0;      // value growth
  double PC = 0;      // capital-gain distributions
  double CashCG = 0;  // capital gains paid out: distributions plus turnover gains
  double ROC = 0;     // return of capital
  // Realised capital gains by region (turnover and distributions), and two further regional
  // gain arrays of the engine.
  TGeoVals PCGVals{};
  TGeoVals PCDVals{};
  TGeoVals PCDRVals{};
  double PMF = 0;   // management fee: line PMF x POW / 100
  double PDon = 0;  // value of donated shares
  double ProratedAssetsPart = 0;
  double FeeTaxDed = 0;
  double PAFeeTaxDed = 0;
  double T53sH = 0;  // the general rate income pool total of schedule 53
  double v8089 = 0;
  double v8096SecondPass = 0;
  double v8299 = 0;
  double v8518 = 0;
  double v9369 = 0;
  double v9659 = 0;
  double v9898 = 0;
  double v9899 = 0;
  double v360 = 0;
  double v426 = 0;
  double v400 = 0;
  // Full-year counterparts of the prorated first-year amounts.
  double GEO_CAFullYear = 0;
  double PD_FullYear = 0;
  double PFD_FullYear = 0;
  double PN_FullVal = 0;
  double PDF_FullYear = 0;
  double PI_FullVal = 0;
  double IntForPN = 0;
};

// The pass part: 82 line values and engine values of the current pass.
struct TPValPRec {
  double NIC = 0;
  double v300 = 0, v311 = 0, v313 = 0, v314 = 0, v320 = 0, v331 = 0, v332 = 0, v333 = 0, v334 = 0,
         v335 = 0, v550 = 0, v560 = 0, v600 = 0, v632 = 0, v652 = 0, v700 = 0, v750 = 0, v770 = 0,
         v890 = 0;
  double v2s210 = 0, v2s225 = 0, v2s230 = 0, v2s231 = 0, v2s232 = 0, v2s260 = 0, v2s410 = 0,
         v2s460 = 0, v2s520 = 0, v2s560 = 0;
  double v3s335 = 0, v3s345 = 0, v3s345Fr = 0, v3s3A = 0, v3s3B = 0, v3s240 = 0, v3s242 = 0,
         v3s265 = 0, v3s275 = 0, v3s2GMax = 0;
  double v4s100 = 0, v4s102 = 0;
  double v6sH = 0, v6sP = 0, v6sW = 0;
  double v27sB9 = 0, v27sH9 = 0;
  double v7s002 = 0, v7s032 = 0, v7sL = 0, v7s082 = 0, v7s300 = 0, v7s310 = 0, v7s315 = 0,
         v7s320 = 0, v7s325 = 0, v7s330 = 0, v7s3H = 0, v7s340 = 0, v7s350 = 0, v7s360 = 0,
         v7s370 = 0, v7s380 = 0, v7s385 = 0, v7s400 = 0, v7s6DD = 0, v7As092 = 0, v7As079 = 0;
  // Minima over the named lines.
  double vMin400_405_410_428 = 0, vMin400_405_410_428_NS = 0, vMin400_405_410_428_PR = 0,
         vMin400_405_410 = 0, vMin400_405_428 = 0, vMin400_405_428_ON = 0;
  double vAii = 0;
  // Provincial tax, deduction and credit totals.
  double vPTax = 0, vPDed = 0, vPCred = 0, vP1Tax = 0, vP1Ded = 0;
  double T1s20_50 = 0;
  double CAPDIV50Proc = 0;
};
static_assert(sizeof(TPValPRec) == 82 * sizeof(double), "the pass part holds 82 values");

// One settlor's share of a trust (used by the trust projection only).
struct TPValSettlor {
  TParticipant* Settlor = nullptr;
  TTrust* Trust = nullptr;
  TTrBeneficiary* TrBeneficiaryIncEntry = nullptr;  // the settlor's income-beneficiary entry
  TTrBeneficiary* TrBeneficiaryCapEntry = nullptr;  // the settlor's capital-beneficiary entry
  TPValYRec Y;                                      // the settlor's year part
  double POWNext = 0;                               // its share of next year's portfolio value
  TPortfolio* Portfolio = nullptr;                  // the portfolio holding its share
  // The cash distributions of the settlor's beneficiary entries in the year (defined by the
  // trust projection).
  double CashDividends() const;
};

// The value record of one party.
struct TPValRec {
  TParticipant* Party = nullptr;       // the corporation, joint venture, trust or other holder
  TPortfolio* Portfolio = nullptr;     // its main investment account (balance portfolio list)
  TCorpValue* CorpValue = nullptr;     // its valuation item (balance valuation list)
  TJVOwnership* JVOwnership = nullptr; // its joint-venture ownership item
  TResidence* Residence = nullptr;     // its residence item for the year
  TDateTime dtfYearEnd = 0;  // its fiscal year end, encoded in year 2000
  TDateTime dtfNow = 0;      // the current date in its fiscal-year numbering
  std::int32_t FYearNow = 0; // the year of dtfNow: its first projected fiscal year
  double vSBDLimit = 0;      // the model's small-business limit
  double vSBDLimitProv = 0;  // the provincial small-business limit
  double GRIPDividendRefund = 0;
  TRedemptionsList* RdmList = nullptr;  // its share-redemption list (entry -9301)
  TPValSRec S;
  TPValYRec Y;
  TPValPRec P;
  std::vector<TPValSettlor> TrustSettlors;
  std::vector<TPValSettlor> TrustSettlorsBk;
};

// The 11 wind-up transfer amounts of S set to 0.
void ClearWindUpTransfers(TPValSRec& S);

// Each of the four regional values x (13 - month of Date) / 12.
void ProrateFourValues(TGeoVals& Values, TDateTime Date);

}  // namespace zq
