#pragma once
// The item-class registry: the fixed table that turns an entry's ItemClassNo into the class of
// the item made for it, and the class descriptors through which the plan engine tests classes.
//
// A descriptor is {name, parent, factory, built}. Every class of the item tree has one, with its
// real name and parent, whether or not its family is built yet: the descriptor of a class whose
// family is not built (a placeholder) makes an object of the nearest built base class, and the
// object still answers the placeholder's descriptor from ItemClass(). So class tests written with
// descriptors hold for an entry's registry class and for objects alike:
//   exactly of class:  item->ItemClass() == TPortfolioX::ClassInfo()
//   is a:              item->ItemClass()->InheritsFrom(TAsset::ClassInfo())
// When a family lands, its descriptor gets the family's factory and nothing else changes.
//
// The registry rows 0 to 247 (ItemClassForEntry) are constant and complete from the start; the
// descriptors and the rows are constant tables, nothing builds or frees them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

class TEntry;
class TFinItem;
class TModelData;
class TItemClassInfo;

// A reference to an item class.
using TItemClass = const TItemClassInfo*;
using TItemClassAr = std::vector<TItemClass>;

// The permission to construct an item; only the registry makes one, so items are made only
// through TItemClassInfo::Create.
class TItemCreateKey {
  friend class TItemClassInfo;
  TItemCreateKey() = default;
};

// The identifiers of the descriptors, one per class of the item tree.
namespace icl {
enum TItemClassId : std::int16_t {
  TFinItem,
  TAsset,
  TClassAsset,
  TAssetHeader,
  TPortfolio,
  TMortgage,
  TInsurance,
  TChildCare,
  TBusiness,
  TAddition,
  TGroup,
  TEducation,
  TResidence,
  TEstate,
  TChildCare1,
  TEmployee,
  TBuyLease,
  TEligCap,
  TFranch,
  TLineOfCredit,
  TBankAccount,
  TCreditCard,
  TPCDebt,
  TPCShares,
  TRentProp,
  TFinanced,
  TBusBuild,
  TInvMort,
  TRetPlan,
  TInsurance100,
  TRESP,
  TInsuranceWL,
  TInsuranceUL,
  TCIInsurance,
  TLTCInsurance,
  TDInsurance,
  TPartnership,
  TRRIF,
  TLRIF,
  TDPSP,
  TAnnuity,
  TCustomDetailsItem,
  TInsBLoan,
  TInsPLoan,
  TScholarship,
  TInsuranceULPlus,
  TDBP,
  TOAS_CPP,
  TIPP,
  TDCP,
  TRRSP,
  TRRSPTaxInfo,
  TLLP,
  THBP,
  TGIS,
  TRevMortgage,
  TJointLSExp,
  TArrears,
  TStockOption,
  TLSExp,
  TESPP,
  TDonShares,
  TInsuranceGT,
  TMaxInflItem,
  TTaxShelter,
  TQuitOnBirthday,
  TMortgage100,
  TPMF,
  TEducationSimple,
  TPortfolioX,
  TCIInsuranceOwnership,
  TAssetAppr,
  TAssetDepr,
  TAdoptExp,
  TCNIL,
  TCasualEmpInc,
  TDependantInc,
  THInsurance,
  TNonCapLoss,
  TFarmLoss,
  TRJClassAsset,
  TRJEligCap,
  TRJFranch,
  TCCShares,
  TCorpValue,
  TJVOwnership,
  TSBD,
  TRDTOH,
  TDonPropList,
  TFilmCredit,
  TRJResAB,
  TRJResBC,
  TRJResMB,
  TRJResNB,
  TRJResNL,
  TRJResNS,
  TRJResON,
  TRJResPE,
  TRJResQC,
  TRJResSK,
  TRJResNT,
  TRJResNU,
  TRJResYT,
  TCDiv,
  TCrdUse,
  TITCCfwd,
  TRJResidence,
  TRJPartInt,
  TJVAsset,
  TJVRentProp,
  TRJEmpSal,
  TRJCPP,
  TRJEmplIns,
  TRJWCB,
  TRJDCP,
  TRJKeyEmplExp,
  TRJDBP,
  TRJDBPContrib,
  TRJIPPContrib,
  TRJRCAContrib,
  TRJDPSP,
  TRetPlanOwnership,
  TInsBenefits,
  TRetPlanCon,
  TJQShares,
  TRJRRSP,
  TRJSERP,
  TRJSERPBenefits,
  TRJSERPHdr,
  TSERP,
  TRJEPSP,
  TJQPartInt,
  TEPSP,
  TJQJVInt,
  TRJLoanToShareholder,
  TLoanFromCorp,
  TCCDebt,
  TJQDebt,
  TCorpDebt,
  TCorpShare,
  TCorpDInsurance,
  TCorpCIInsurance,
  TRJEmpLossExp,
  TCorpBODInsurance,
  TJQDInsurance,
  TJQCIInsurance,
  TTFSA,
  TTFSALoan,
  TInsuranceOT,
  TBalanceSheetDetails,
  TPartnershipAddCapital,
  TRJEmplSW,
  TRJEmplInsGeneral,
  TRJCPPGE,
  TJQJVAsset,
  TJQJVRentProp,
  TJQLIInsurance,
  TABILs,
  TPortfolioSeg,
  TOtherDed,
  TIncomeTrBenef,
  TCapitalTrBenef,
  TTrSettlor,
  TInstallments,
  TTrBenefAllocation,
  TGQInsurance,
  TGQTrustInt,
  TGMWP,
  TGQPartInt,
  TSpousalMortgage,
  TStudentMortgage,
  TGMWPDeposits,
  TTaxIncDedLoss,
  TStudentLoan,
  TPortTransIn,
  TEducationExpense,
  TREIT,
  TSARs,
  TStockUnits,
  TIPPImp,
  TTrBeneficiaryImp,
  TShDirectorFees,
  TTrAutoWD,
  TTaxableDisabilityUS,
  TAlimonyUS,
  TMedicalUS,
  TIncomeUS,
  TAdoptExpUS,
  TRJExpensesHeader,
  TRJLifeAnnuity,
  TPortfolioITF,
  TDBPCommute,
  TRDSP,
  TInvInterCorpLoan,
  TInterCorpLoan,
  TPortfolioFees,
  TInventory,
  TAlterEgoTrustTax,
  TAccruedTaxes,
  TLoanToBenef,
  TReceiveHelp,
  TRetPlanESPP,
  TJointPortfolio,
  TRJLoanFromShareholderForCDADeclared,
  TLoanToCorp,
  TInternationalTaxes,
  TIncomeExpenses,
  TPlanningFees,
  TBusinessExpenses,
  TGQIPPContrib,
  TRRSPDeduction,
  TPartnershipPaid,
  TPortfolioFundEmployeeIncome,
  TInsSBLoan,
  TInsShareholderBLoan,
  TUSSocialSecurity,
  TALDA,
  TRetPlanConWithRatedHandler,
  TTrustDistributions,
  TLoanToPartnership,
  TFHSA,
  TFHSADeduction,
  TEPSPPlan,
  TRedemptionsList,
  TRJKeyEmplExpRRSP,
  TAggregatedFees,
  TImpRJInsurance,
  TAgriInvestProgram,
  TAgriInvestProgramCon,
  TVariableAnnuity,
  TAssetPreciable,
  TBaseClassAsset,
  TBldLnd,
  TInsLoan,
  TInsuranceDeductible,
  TOwned,
  TPortfolioBase,
  TPortfolioBaseShares,
  TRJGrpExp,
  TRJPPContrib,
  TTrBeneficiary,
  TTrustDistributionsToBeneficiary,
  Count
};
}  // namespace icl

class TItemClassInfo {
public:
  using TFactory = std::unique_ptr<TFinItem> (*)(TItemCreateKey, TEntry*, std::int32_t, TModelData*);
  using TCanBeCreatedFn = std::string (*)(TModelData*, std::int32_t);

  const char* fName;
  std::int16_t fParent;   // icl identifier of the parent, -1 for TFinItem
  TFactory fFactory;      // makes the object (of the nearest built class for a placeholder)
  bool fBuilt;            // the class's own code is built
  TCanBeCreatedFn fCanBeCreated = nullptr;  // nil: TFinItem::CanBeCreated

  std::string_view ClassName() const { return fName; }
  TItemClass ClassParent() const;
  // True for a class whose family is not built yet: its objects are of the nearest built base.
  bool IsPlaceholder() const { return !fBuilt; }
  // The nearest class, from this one up, whose code is built (this one when built).
  TItemClass BuiltClass() const;
  // This class or one of its ancestors is Cls.
  bool InheritsFrom(TItemClass Cls) const;
  // Slot 49 of the item base, the class function: an objection text, empty for none.
  std::string CanBeCreated(TModelData* md, std::int32_t PartyID) const;
  // Makes an item of this class: the constructors, then the item's AfterCreate step.
  std::unique_ptr<TFinItem> Create(TEntry* Entry, std::int32_t ItemID, TModelData* md) const;
};

// The factory of a built class.
template <class T>
std::unique_ptr<TFinItem> NewItem(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID,
                                  TModelData* md) {
  return std::make_unique<T>(Key, Entry, ItemID, md);
}

// The descriptor of an identifier.
TItemClass ItemClassOf(icl::TItemClassId Id);
// The descriptor of a class name; nil when no class of the tree has that name.
TItemClass ItemClassByName(std::string_view Name);

// The number of registry rows.
inline constexpr int kItemClassRows = 248;
// The class of registry row Row (0..247); TFinItem outside.
TItemClass ItemClassRow(int Row);
// The class for an entry: the row of Entry->ItemClassNo when it lies in 1..247, else row 0
// (TFinItem). Entry must not be nil.
TItemClass ItemClassForEntry(const TEntry* Entry);
// The first row, from 0 up, that holds the class; -1 when no row does.
int ItemClassIndex(TItemClass Cls);

}  // namespace zq
