#pragma once
// The bodies among the parties: corporations (TCorporation) with their shareholder agreement and
// shareholdings, trusts (TTrust), joint ventures and partnerships (TJointVenture), the persons of
// the corporate product (TCorpParticipant), and the class a model reader creates for a record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"  // TProduct
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty_Person.h"
#include "platform/ZQDateTime.h"

namespace zq {

// The shareholder agreement of a corporation.
class TCrpShAgr : public TObject {
public:
  bool Agr = false;
  TShAgrPurType RdmTypeL = SHAGR_NONE;
  std::int32_t RdmWaitL = 0;
  TShAgrPurType RdmTypeDis = SHAGR_NONE;
  std::int32_t RdmWaitDis = 0;
  TShAgrPurType RdmTypeCI = SHAGR_NONE;
  std::int32_t RdmWaitCI = 0;

  // "," and the seven fields in decimal, each after ",": a cleared agreement is ",0,0,0,0,0,0,0".
  std::string Encode() const;
  void Decode(const std::string& Str);
  std::unique_ptr<TCrpShAgr> Clone() const;
};

// A corporation of the corporate product; Birthday is its start and LifeExp its last date.
class TCorporation : public TParticipant {
public:
  TCorporation();
  ~TCorporation() override;
  std::unique_ptr<TParticipant> NewInstance() const override;

  bool fHolding = false;
  std::int32_t fNumEmpl = 0;
  TCorpFlagSet CorpFlags;
  std::string Mission;
  double Deficit = 0, Surplus = 0;
  TCrpShAgr ShAgr;
  TDivFreqType DivFrequency = FREG_ANN;
  bool AutoWD = false;
  std::string CapTabNote;
  bool RedEqByPrfSh = false;
  TIndDblList PrfSharesValues, EsFreezePrfSharesValues;
  double PromNoteOutst = 0;
  mutable std::int32_t fCurrentYear = 0;  // the last answer of GetCurrentYear
  bool RDTOH2019 = false;
  bool UseNonCapLossesToReduceTaxableDividends = false;
  bool UseFarmLossesToReduceTaxableDividends = false;
  bool WindUp = false;
  std::int32_t WindUpYear1 = 0;
  bool WindUpTransLifeIns = false, WindUpSebsec164 = false, WindUpStopLossRule = false;
  TWindUpMethod WindUpMethod = WD_None;
  bool WindUpRedeemShares = false;
  double WindUpRedeemSharesPreferredSharesAmount = 0;
  std::int32_t AutoRedemYearFrom = 0, AutoRedemYearTo = 0;
  std::string AutoRedeemSharesList;
  double PromNoteRate = 0, RdmPromNoteOutst = 0;

  bool Holding() const { return fHolding; }
  void SetHolding(bool v) { fHolding = v; }
  std::int32_t NumEmpl() const { return fNumEmpl; }
  void SetNumEmpl(std::int32_t v) { fNumEmpl = v; }

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
  // The calendar year of CurDate, plus 1 when the year end (the stored month and day) of that
  // year is before CurDate; kept in fCurrentYear.
  int GetCurrentYear() const override;
  // 2019 for a year end of 31 December, else 2020.
  int NewRulesStartYear() const override;

  // WindUpYear1, plus 1 for a wind-up under section 84(2) with a year above 0.
  int WindUpYear() const;
  TDateTime WindUpLifeExp() const;
  bool WindUpPayOutDividendsYear(int Year) const;

  TDateTime ToFinDate(TDateTime dt) const;
  // dt moved into the calendar year in which its fiscal year (ending endM/endD) ends: dt for a
  // 31 December year end, else dt + (31 December - the year end) of dt's year. A year end that
  // does not exist in the year counts as the first day of the next month.
  static TDateTime ConvertToFinDate(TDateTime dt, int endM, int endD);
};

// A trust of the trust product.
class TTrust : public TCorporation {
public:
  TTrust();
  ~TTrust() override;
  std::unique_ptr<TParticipant> NewInstance() const override;

  TDateTime fDeemDisp = 0;
  TDateTime fDivTime = 0;
  bool fBenefPayTax = false, fTrustPayTax = false;
  TTrustClass fTrClass = TRCLS_NONE;
  TTrustType fTrType = TRTYPE_NONE;
  std::int32_t PercentageInterest = 0;
  bool UserDeemDisp = false;
  TPartyList Trustees;             // owns its parties
  std::uint32_t KXFileNum = 0, KXSolNum = 0;
  bool HasDisabledBenefs = false;  // set by the trust projection
  TIndDblList TaxableYearsCashOnHand;
  TDateTime EndOfCalcYear = 0;     // set by the trust projection
  bool DistributeTaxableCapitalGains = false;
  TIndDblList ilDivisionDateT3OverTime;

  TDateTime DeemDisp() const { return fDeemDisp; }
  void SetDeemDisp(TDateTime v) { fDeemDisp = v; }
  TDateTime DivTime() const { return fDivTime; }
  void SetDivTime(TDateTime v) { fDivTime = v; }
  bool BenefPayTax() const { return fBenefPayTax; }
  void SetBenefPayTax(bool v) { fBenefPayTax = v; }
  bool TrustPayTax() const { return fTrustPayTax; }
  void SetTrustPayTax(bool v) { fTrustPayTax = v; }
  TTrustClass TrClass() const { return fTrClass; }
  void SetTrClass(TTrustClass v) { fTrClass = v; }
  TTrustType TrType() const { return fTrType; }
  void SetTrType(TTrustType v) { fTrType = v; }

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
  std::uint8_t FinYearEndMonth(int Year) const override;
  std::uint8_t FinYearEndDay(int Year) const override;
  int GetCurrentYear() const override;

  // ---- classification ----
  bool IsLifeInterest() const;
  bool SubjectToSettlorPayTaxes() const;
  bool PaymentsToBeneficiariesOnly() const;
  bool BusinessIncomePoolApplied() const;
  bool IncomeAllocatedToSettlor() const;
  bool DistributeAssetsOnlyOption() const;

  // ---- graduated rate estate ----
  bool IsGraduatedRate() const;
  bool IsGraduatedRateEstate() const;
  bool IsGraduatedRateEstateRuleDate(TDateTime dt) const;
  bool IsPartlyGraduatedRateEstateRuleDate(TDateTime dt) const;
  bool HasJustGraduatedTaxRates(TDateTime dt) const;
  bool HasGraduatedTaxRates(TDateTime dt) const;
  TDateTime ToTaxDate(TDateTime BDate) const;
  int GetTaxableCurrentYear() const;
  void GetStartAndEndOfTheTaxableYear(TDateTime dt, bool TaxableYear, TDateTime& dtStart,
                                      TDateTime& dtEnd) const;
  TDateTime GetPreviousYearEnd(TDateTime dt) const;
  // The year ends (whole day numbers) from the start to the last date, those before CurDate
  // omitted.
  void GetYearsList(TIntrList& ss, bool TaxableYears) const;
  // Per taxable year end d: "year|fiscal year|graduated 1/0|d".
  void GetStringYearsList(TStringList& ss) const;
  TDateTime GetFirstCalcYear() const;

  // The last moment (23:59:59.999) of 31 December of the year in which start + 36 months falls.
  TDateTime GraduatedRatePeriodEnd() const;
};

// A joint venture (relation 160) or a partnership (relation 161).
class TJointVenture : public TParticipant {
public:
  std::unique_ptr<TParticipant> NewInstance() const override;
  // OutputUntil becomes 0, or the life-expectancy year for a partnership.
  void DecodeProps(const TStrArray2& AProps) override;
  // The calendar year of CurDate, plus 1 when the year end of that year is before CurDate.
  int GetCurrentYear() const override;
};

// A person of the corporate product, employed by corporations.
class TCorpParticipant : public TParticipant {
public:
  std::unique_ptr<TParticipant> NewInstance() const override;

  std::int32_t SIN = 0;
  std::vector<std::uint32_t> Employers;  // corporation UIDs

  bool EmployedBy(std::uint32_t CorpUID) const;
  void AddEmployer(std::uint32_t CorpUID);
  void RemEmployer(std::uint32_t CorpUID);

  void DecodeProps(const TStrArray2& AProps) override;
  void EncodeProps(TStrArray2& AProps) const override;
};

// One shareholding of a corporation, listed by the corporate projection; the caller owns it.
class TShareholder : public TObject {
public:
  TParticipant* Participant = nullptr;  // not owned
  std::uint32_t ModelShareUID = 0;
  TCrpShrType ShareType = SHRTYPE_NONE;
  TCrpShrCls ShareClass = SHRCLS_NONE;
  double ShareNumber = 0;
  std::uint32_t CorpUID = 0;
  bool isCorpConnected = false;
  std::string CorpName;
  std::int32_t CorpShareID = 0;
  std::int32_t CCShareID = 0;
};

// The class a model reader creates for a participant record: TCorpParticipant for status 40 (or
// status 60 in a trust plan), TCorporation for relation 150, TJointVenture for 160 and 161,
// TTrust for 170, TParticipant otherwise.
std::unique_ptr<TParticipant> NewParticipantForRecord(std::uint8_t Status, std::uint8_t RelStatus,
                                                      TProduct Product);

}  // namespace zq
