/*
 * Answers questions about item classes at run time and creates items from them, using two constant
 * tables. The first describes the classes, each row naming its parent, its factory and whether it
 * is built; the second maps the class number stored in an entry to a row of the first. Lookups by
 * id, name, row number or entry hand out pointers into the first table, and questions about
 * ancestry or whether an item can be created walk up its parent links. Creation goes through the
 * row found: its factory builds the item, the row is recorded in it, and AfterCreate finishes it.
 */
#include "items/core/ZQFnItemClasses.h"

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnDPSP.h"
#include "items/plans/ZQFnIPP.h"
#include "items/plans/ZQFnRESP.h"
#include "items/assets/ZQFnAsset.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnCrdUse.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/corporate/ZQFnPayrollItems.h"
#include "items/corporate/ZQFnPCDebt.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnCorpDebt.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnJointVenture.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/loans/ZQFnLoans.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnClassAsset.h"
#include "items/assets/ZQFnECP.h"
#include "items/loans/ZQFnAgriInvest.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/loans/ZQFnPartnership.h"
#include "items/loans/ZQFnPersonalItems.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnResidences.h"
#include "items/loans/ZQFnRevMortgage.h"
#include "items/loans/ZQFnPolicyKinds.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnPolicyImport.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/more/ZQFnCorpResidences.h"
#include "items/more/ZQFnJVItems.h"
#include "items/more/ZQFnCorpLoans.h"
#include "items/more/ZQFnPartInt.h"
#include "items/more/ZQFnFamilyLoans.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "items/more/ZQFnCorpSERP.h"
#include "items/assets/ZQFnBusBuild.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/more/ZQFnTrustItems.h"
#include "items/more/ZQFnUSItems.h"
#include "items/more/ZQFnPortfolioITF.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "items/plans/ZQFnLLP.h"
#include "items/plans/ZQFnFHSA.h"
#include "items/plans/ZQFnEPSPPlan.h"
#include "items/plans/ZQFnESPP.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnPersonalLoans.h"
#include "items/more/ZQFnRDSP.h"
#include "items/more/ZQFnStockOption.h"
#include "items/plans/ZQFnPortfolioX.h"

namespace zq {

namespace {

// Every class of the item tree with its parent and the factory of its nearest built class.
// Parents of classes whose family is not built yet follow the family descriptions; a family
// corrects its own rows when it lands.
constexpr TItemClassInfo kClasses[] = {
  {"TFinItem", -1, &NewItem<TFinItem>, true},  // 
  {"TAsset", icl::TFinanced, &NewItem<TAsset>, true},  // 
  {"TClassAsset", icl::TBaseClassAsset, &NewItem<TClassAsset>, true},  // 
  {"TAssetHeader", icl::TFinItem, &NewItem<TAssetHeader>, true},  // 
  {"TPortfolio", icl::TPortfolioBaseShares, &NewItem<TPortfolio>, true},  // 
  {"TMortgage", icl::TOwned, &NewItem<TMortgage>, true},  // 
  {"TInsurance", icl::TFinanced, &NewItem<TInsurance>, true},  // 
  {"TChildCare", icl::TEducationSimple, &NewItem<TChildCare>, true},
  {"TBusiness", icl::TFinItem, &NewItem<TBusiness>, true},  // 
  {"TAddition", icl::TFinanced, &NewItem<TAddition>, true},  // 
  {"TGroup", icl::TFinItem, &NewItem<TGroup>, true},  // 
  {"TEducation", icl::TEducationSimple, &NewItem<TEducation>, true},
  {"TResidence", icl::TFinItem, &NewItem<TResidence>, true, &TResidence::CanBeCreated},  // 
  {"TEstate", icl::TFinItem, &NewItem<TEstate>, true},  // 
  {"TChildCare1", icl::TFinItem, &NewItem<TChildCare1>, true},
  {"TEmployee", icl::TFinItem, &NewItem<TEmployee>, true},  // 
  {"TBuyLease", icl::TFinItem, &NewItem<TFinItem>, false},  // placeholder: makes TFinItem
  {"TEligCap", icl::TClassAsset, &NewItem<TEligCap>, true},  // 
  {"TFranch", icl::TClassAsset, &NewItem<TFranch>, true},  // 
  {"TLineOfCredit", icl::TFinItem, &NewItem<TLineOfCredit>, true},  // 
  {"TBankAccount", icl::TFinItem, &NewItem<TBankAccount>, true},  // 
  {"TCreditCard", icl::TFinItem, &NewItem<TCreditCard>, true},  // 
  {"TPCDebt", icl::TAsset, &NewItem<TPCDebt>, true},  // 
  {"TPCShares", icl::TAsset, &NewItem<TPCShares>, true},  // 
  {"TRentProp", icl::TBldLnd, &NewItem<TRentProp>, true},
  {"TFinanced", icl::TOwned, &NewItem<TFinanced>, true},  // 
  {"TBusBuild", icl::TBldLnd, &NewItem<TBusBuild>, true},
  {"TInvMort", icl::TMortgage, &NewItem<TInvMort>, true},  // 
  {"TRetPlan", icl::TPortfolio, &NewItem<TRetPlan>, true},  // 
  {"TInsurance100", icl::TInsurance, &NewItem<TInsurance100>, true},  // 
  {"TRESP", icl::TPortfolio, &NewItem<TRESP>, true},
  {"TInsuranceWL", icl::TInsuranceDeductible, &NewItem<TInsuranceWL>, true},  // 
  {"TInsuranceUL", icl::TInsuranceDeductible, &NewItem<TInsuranceUL>, true},  // 
  {"TCIInsurance", icl::TFinanced, &NewItem<TCIInsurance>, true},  // 
  {"TLTCInsurance", icl::TFinItem, &NewItem<TLTCInsurance>, true},  // 
  {"TDInsurance", icl::TFinItem, &NewItem<TDInsurance>, true},  // 
  {"TPartnership", icl::TFinItem, &NewItem<TPartnership>, true},  // 
  {"TRRIF", icl::TRetPlan, &NewItem<TRRIF>, true},  // 
  {"TLRIF", icl::TRetPlan, &NewItem<TLRIF>, true},  // 
  {"TDPSP", icl::TRetPlan, &NewItem<TDPSP>, true},
  {"TAnnuity", icl::TMortgage, &NewItem<TAnnuity>, true},  // 
  {"TCustomDetailsItem", icl::TFinItem, &NewItem<TCustomDetailsItem>, true},  // 
  {"TInsBLoan", icl::TInsLoan, &NewItem<TInsBLoan>, true},  // 
  {"TInsPLoan", icl::TInsLoan, &NewItem<TInsPLoan>, true},  // 
  {"TScholarship", icl::TFinItem, &NewItem<TScholarship>, true},  // 
  {"TInsuranceULPlus", icl::TInsuranceDeductible, &NewItem<TInsuranceULPlus>, true},  // 
  {"TDBP", icl::TRetPlan, &NewItem<TDBP>, true},
  {"TOAS_CPP", icl::TFinItem, &NewItem<TOAS_CPP>, true},  // 
  {"TIPP", icl::TRetPlan, &NewItem<TIPP>, true},
  {"TDCP", icl::TLRIF, &NewItem<TDCP>, true},  // 
  {"TRRSP", icl::TDCP, &NewItem<TRRSP>, true},  // 
  {"TRRSPTaxInfo", icl::TFinItem, &NewItem<TRRSPTaxInfo>, true},  // 
  {"TLLP", icl::TFinItem, &NewItem<TLLP>, true},  // 
  {"THBP", icl::TLLP, &NewItem<THBP>, true},  // 
  {"TGIS", icl::TFinItem, &NewItem<TGIS>, true},  // 
  {"TRevMortgage", icl::TFinItem, &NewItem<TRevMortgage>, true},  // 
  {"TJointLSExp", icl::TFinItem, &NewItem<TJointLSExp>, true},  // 
  {"TArrears", icl::TFinItem, &NewItem<TArrears>, true},
  {"TStockOption", icl::TPCShares, &NewItem<TStockOption>, true},
  {"TLSExp", icl::TFinItem, &NewItem<TLSExp>, true},  // 
  {"TESPP", icl::TAsset, &NewItem<TESPP>, true},  // 
  {"TDonShares", icl::TFinItem, &NewItem<TDonShares>, true},  // 
  {"TInsuranceGT", icl::TInsurance, &NewItem<TInsuranceGT>, true},  // 
  {"TMaxInflItem", icl::TFinItem, &NewItem<TMaxInflItem>, true},  // 
  {"TTaxShelter", icl::TAsset, &NewItem<TTaxShelter>, true},  // 
  {"TQuitOnBirthday", icl::TFinItem, &NewItem<TQuitOnBirthday>, true},  // 
  {"TMortgage100", icl::TMortgage, &NewItem<TMortgage100>, true},  // 
  {"TPMF", icl::TFinItem, &NewItem<TPMF>, true},  // 
  {"TEducationSimple", icl::TFinItem, &NewItem<TEducationSimple>, true},
  {"TPortfolioX", icl::TPortfolio, &NewItem<TPortfolioX>, true},  // 
  {"TCIInsuranceOwnership", icl::TFinItem, &NewItem<TCIInsuranceOwnership>, true},  // 
  {"TAssetAppr", icl::TAssetPreciable, &NewItem<TAssetAppr>, true},  // 
  {"TAssetDepr", icl::TAssetPreciable, &NewItem<TAssetDepr>, true},  // 
  {"TAdoptExp", icl::TFinItem, &NewItem<TAdoptExp>, true},  // 
  {"TCNIL", icl::TFinItem, &NewItem<TCNIL>, true},  // 
  {"TCasualEmpInc", icl::TFinItem, &NewItem<TFinItem>, false},  // placeholder: makes TFinItem
  {"TDependantInc", icl::TFinItem, &NewItem<TFinItem>, false},  // placeholder: makes TFinItem
  {"THInsurance", icl::TFinItem, &NewItem<THInsurance>, true},  // 
  {"TNonCapLoss", icl::TTaxIncDedLoss, &NewItem<TNonCapLoss>, true},
  {"TFarmLoss", icl::TTaxIncDedLoss, &NewItem<TFarmLoss>, true},
  {"TRJClassAsset", icl::TBaseClassAsset, &NewItem<TRJClassAsset>, true},  // 
  {"TRJEligCap", icl::TEligCap, &NewItem<TRJEligCap>, true},  // 
  {"TRJFranch", icl::TRJClassAsset, &NewItem<TRJFranch>, true},  // 
  {"TCCShares", icl::TPCShares, &NewItem<TCCShares>, true},  // 
  {"TCorpValue", icl::TFinItem, &NewItem<TCorpValue>, true},  // 
  {"TJVOwnership", icl::TFinItem, &NewItem<TJVOwnership>, true},  // 
  {"TSBD", icl::TFinItem, &NewItem<TSBD>, true},  // 
  {"TRDTOH", icl::TFinItem, &NewItem<TRDTOH>, true},  // 
  {"TDonPropList", icl::TFinItem, &NewItem<TDonPropList>, true},  // 
  {"TFilmCredit", icl::TFinItem, &NewItem<TFilmCredit>, true},  // 
  {"TRJResAB", icl::TResidence, &NewItem<TRJResAB>, true},  // 
  {"TRJResBC", icl::TResidence, &NewItem<TRJResBC>, true},  // 
  {"TRJResMB", icl::TResidence, &NewItem<TRJResMB>, true},  // 
  {"TRJResNB", icl::TResidence, &NewItem<TRJResNB>, true},  // 
  {"TRJResNL", icl::TResidence, &NewItem<TRJResNL>, true},  // 
  {"TRJResNS", icl::TResidence, &NewItem<TRJResNS>, true},  // 
  {"TRJResON", icl::TResidence, &NewItem<TRJResON>, true},  // 
  {"TRJResPE", icl::TResidence, &NewItem<TRJResPE>, true},  // 
  {"TRJResQC", icl::TResidence, &NewItem<TRJResQC>, true},  // 
  {"TRJResSK", icl::TResidence, &NewItem<TRJResSK>, true},  // 
  {"TRJResNT", icl::TResidence, &NewItem<TRJResNT>, true},  // 
  {"TRJResNU", icl::TResidence, &NewItem<TRJResNU>, true},  // 
  {"TRJResYT", icl::TResidence, &NewItem<TRJResYT>, true},  // 
  {"TCDiv", icl::TFinItem, &NewItem<TCDiv>, true},  // 
  {"TCrdUse", icl::TFinItem, &NewItem<TCrdUse>, true},  // 
  {"TITCCfwd", icl::TFinItem, &NewItem<TITCCfwd>, true},  // 
  {"TRJResidence", icl::TRentProp, &NewItem<TRJResidence>, true},  // 
  {"TRJPartInt", icl::TPCShares, &NewItem<TRJPartInt>, true},  // 
  {"TJVAsset", icl::TAsset, &NewItem<TJVAsset>, true},  // 
  {"TJVRentProp", icl::TRentProp, &NewItem<TJVRentProp>, true},  // 
  {"TRJEmpSal", icl::TRJKeyEmplExp, &NewItem<TRJEmpSal>, true},  // 
  {"TRJCPP", icl::TRJGrpExp, &NewItem<TRJCPP>, true},  // 
  {"TRJEmplIns", icl::TRJGrpExp, &NewItem<TRJEmplIns>, true},  // 
  {"TRJWCB", icl::TRJGrpExp, &NewItem<TRJWCB>, true},  // 
  {"TRJDCP", icl::TRJPPContrib, &NewItem<TRJDCP>, true},
  {"TRJKeyEmplExp", icl::TFinItem, &NewItem<TRJKeyEmplExp>, true},  // 
  {"TRJDBP", icl::TRJPPContrib, &NewItem<TRJDBP>, true},
  {"TRJDBPContrib", icl::TRJKeyEmplExp, &NewItem<TRJDBPContrib>, true},  // 
  {"TRJIPPContrib", icl::TPortfolio, &NewItem<TRJIPPContrib>, true},
  {"TRJRCAContrib", icl::TRJIPPContrib, &NewItem<TRJRCAContrib>, true},
  {"TRJDPSP", icl::TRJPPContrib, &NewItem<TRJDPSP>, true},
  {"TRetPlanOwnership", icl::TFinItem, &NewItem<TRetPlanOwnership>, true},  // 
  {"TInsBenefits", icl::TFinItem, &NewItem<TInsBenefits>, true},  // 
  {"TRetPlanCon", icl::TFinItem, &NewItem<TRetPlanCon>, true},  // 
  {"TJQShares", icl::TPCShares, &NewItem<TJQShares>, true},  // 
  {"TRJRRSP", icl::TRJPPContrib, &NewItem<TRJRRSP>, true},
  {"TRJSERP", icl::TRJPPContrib, &NewItem<TRJSERP>, true},
  {"TRJSERPBenefits", icl::TSERP, &NewItem<TRJSERPBenefits>, true},
  {"TRJSERPHdr", icl::TRJKeyEmplExp, &NewItem<TRJSERPHdr>, true},
  {"TSERP", icl::TDBP, &NewItem<TSERP>, true},
  {"TRJEPSP", icl::TRJPPContrib, &NewItem<TRJEPSP>, true},
  {"TJQPartInt", icl::TPCShares, &NewItem<TJQPartInt>, true},  // 
  {"TEPSP", icl::TFinItem, &NewItem<TEPSP>, true},
  {"TJQJVInt", icl::TFinItem, &NewItem<TJQJVInt>, true},  // 
  {"TRJLoanToShareholder", icl::TInvMort, &NewItem<TRJLoanToShareholder>, true},
  {"TLoanFromCorp", icl::TMortgage, &NewItem<TLoanFromCorp>, true},
  {"TCCDebt", icl::TPCShares, &NewItem<TCCDebt>, true},  // 
  {"TJQDebt", icl::TCCDebt, &NewItem<TJQDebt>, true},  // 
  {"TCorpDebt", icl::TFinItem, &NewItem<TCorpDebt>, true},  // 
  {"TCorpShare", icl::TFinItem, &NewItem<TCorpShare>, true},  // 
  {"TCorpDInsurance", icl::TDInsurance, &NewItem<TCorpDInsurance>, true},  // 
  {"TCorpCIInsurance", icl::TCIInsurance, &NewItem<TCorpCIInsurance>, true},  // 
  {"TRJEmpLossExp", icl::TFinItem, &NewItem<TRJEmpLossExp>, true},  // 
  {"TCorpBODInsurance", icl::TDInsurance, &NewItem<TCorpBODInsurance>, true},  // 
  {"TJQDInsurance", icl::TDInsurance, &NewItem<TJQDInsurance>, true},  // 
  {"TJQCIInsurance", icl::TCIInsurance, &NewItem<TJQCIInsurance>, true},  // 
  {"TTFSA", icl::TDCP, &NewItem<TTFSA>, true},  // 
  {"TTFSALoan", icl::TMortgage, &NewItem<TMortgage>, false},  // placeholder: makes TMortgage
  {"TInsuranceOT", icl::TInsuranceDeductible, &NewItem<TInsuranceOT>, true},  // 
  {"TBalanceSheetDetails", icl::TFinItem, &NewItem<TBalanceSheetDetails>, true},  // 
  {"TPartnershipAddCapital", icl::TFinItem, &NewItem<TPartnershipAddCapital>, true},  // 
  {"TRJEmplSW", icl::TFinItem, &NewItem<TRJEmplSW>, true},  // 
  {"TRJEmplInsGeneral", icl::TRJEmplIns, &NewItem<TRJEmplInsGeneral>, true},  // 
  {"TRJCPPGE", icl::TRJCPP, &NewItem<TRJCPPGE>, true},  // 
  {"TJQJVAsset", icl::TAsset, &NewItem<TJQJVAsset>, true},  // 
  {"TJQJVRentProp", icl::TRentProp, &NewItem<TJQJVRentProp>, true},  // 
  {"TJQLIInsurance", icl::TFinanced, &NewItem<TJQLIInsurance>, true},  // 
  {"TABILs", icl::TFinItem, &NewItem<TABILs>, true},
  {"TPortfolioSeg", icl::TPortfolioX, &NewItem<TPortfolioSeg>, true},  // 
  {"TOtherDed", icl::TFinItem, &NewItem<TOtherDed>, true},
  {"TIncomeTrBenef", icl::TTrBeneficiary, &NewItem<TIncomeTrBenef>, true},  // 
  {"TCapitalTrBenef", icl::TTrBeneficiary, &NewItem<TCapitalTrBenef>, true},  // 
  {"TTrSettlor", icl::TFinItem, &NewItem<TTrSettlor>, true},  // 
  {"TInstallments", icl::TFinItem, &NewItem<TInstallments>, true},
  {"TTrBenefAllocation", icl::TFinItem, &NewItem<TTrBenefAllocation>, true},  // 
  {"TGQInsurance", icl::TInsurance, &NewItem<TGQInsurance>, true},  // 
  {"TGQTrustInt", icl::TRJPartInt, &NewItem<TGQTrustInt>, true},  // 
  {"TGMWP", icl::TPortfolioBaseShares, &NewItem<TGMWP>, true},  // 
  {"TGQPartInt", icl::TPCShares, &NewItem<TGQPartInt>, true},
  {"TSpousalMortgage", icl::TMortgage, &NewItem<TSpousalMortgage>, true},  // 
  {"TStudentMortgage", icl::TMortgage, &NewItem<TStudentMortgage>, true},  // 
  {"TGMWPDeposits", icl::TFinItem, &NewItem<TGMWPDeposits>, true},  // 
  {"TTaxIncDedLoss", icl::TFinItem, &NewItem<TTaxIncDedLoss>, true},
  {"TStudentLoan", icl::TMortgage, &NewItem<TStudentLoan>, true},
  {"TPortTransIn", icl::TFinItem, &NewItem<TPortTransIn>, true},  // 
  {"TEducationExpense", icl::TFinItem, &NewItem<TEducationExpense>, true},
  {"TREIT", icl::TStockOption, &NewItem<TREIT>, true},
  {"TSARs", icl::TFinItem, &NewItem<TSARs>, true},
  {"TStockUnits", icl::TStockOption, &NewItem<TStockUnits>, true},
  {"TIPPImp", icl::TRetPlan, &NewItem<TIPPImp>, true},
  {"TTrBeneficiaryImp", icl::TIncomeTrBenef, &NewItem<TTrBeneficiaryImp>, true},  // 
  {"TShDirectorFees", icl::TFinItem, &NewItem<TShDirectorFees>, true},
  {"TTrAutoWD", icl::TFinItem, &NewItem<TTrAutoWD>, true},  // 
  {"TTaxableDisabilityUS", icl::TFinItem, &NewItem<TTaxableDisabilityUS>, true},  // 
  {"TAlimonyUS", icl::TFinItem, &NewItem<TAlimonyUS>, true},  // 
  {"TMedicalUS", icl::TFinItem, &NewItem<TMedicalUS>, true},  // 
  {"TIncomeUS", icl::TFinItem, &NewItem<TIncomeUS>, true},  // 
  {"TAdoptExpUS", icl::TFinItem, &NewItem<TAdoptExpUS>, true},  // 
  {"TRJExpensesHeader", icl::TFinItem, &NewItem<TFinItem>, false},  // placeholder: makes TFinItem
  {"TRJLifeAnnuity", icl::TAnnuity, &NewItem<TRJLifeAnnuity>, true},
  {"TPortfolioITF", icl::TPortfolioX, &NewItem<TPortfolioITF>, true},  // 
  {"TDBPCommute", icl::TFinItem, &NewItem<TDBPCommute>, true},
  {"TRDSP", icl::TRetPlan, &NewItem<TRDSP>, true},
  {"TInvInterCorpLoan", icl::TInvMort, &NewItem<TInvInterCorpLoan>, true},  // 
  {"TInterCorpLoan", icl::TMortgage, &NewItem<TInterCorpLoan>, true},  // 
  {"TPortfolioFees", icl::TPortfolioBase, &NewItem<TPortfolioFees>, true},  // 
  {"TInventory", icl::TFinItem, &NewItem<TInventory>, true},  // 
  {"TAlterEgoTrustTax", icl::TFinItem, &NewItem<TAlterEgoTrustTax>, true},  // 
  {"TAccruedTaxes", icl::TFinItem, &NewItem<TAccruedTaxes>, true},
  {"TLoanToBenef", icl::TMortgage, &NewItem<TLoanToBenef>, true},  // 
  {"TReceiveHelp", icl::TFinItem, &NewItem<TReceiveHelp>, true},  // 
  {"TRetPlanESPP", icl::TESPP, &NewItem<TRetPlanESPP>, true},  // 
  {"TJointPortfolio", icl::TPortfolio, &NewItem<TJointPortfolio>, true},  // 
  {"TRJLoanFromShareholderForCDADeclared", icl::TLineOfCredit, &NewItem<TRJLoanFromShareholderForCDADeclared>, true},  // 
  {"TLoanToCorp", icl::TLineOfCredit, &NewItem<TLoanToCorp>, true},  // 
  {"TInternationalTaxes", icl::TFinItem, &NewItem<TInternationalTaxes>, true},  // 
  {"TIncomeExpenses", icl::TFinItem, &NewItem<TIncomeExpenses>, true},  // 
  {"TPlanningFees", icl::TPortfolioFees, &NewItem<TPlanningFees>, true},  // 
  {"TBusinessExpenses", icl::TFinItem, &NewItem<TBusinessExpenses>, true},  // 
  {"TGQIPPContrib", icl::TFinItem, &NewItem<TGQIPPContrib>, true},  // 
  {"TRRSPDeduction", icl::TFinItem, &NewItem<TRRSPDeduction>, true},  // 
  {"TPartnershipPaid", icl::TFinItem, &NewItem<TPartnershipPaid>, true},  // 
  {"TPortfolioFundEmployeeIncome", icl::TFinItem, &NewItem<TPortfolioFundEmployeeIncome>, true},  // 
  {"TInsSBLoan", icl::TInsBLoan, &NewItem<TInsSBLoan>, true},  // 
  {"TInsShareholderBLoan", icl::TFinItem, &NewItem<TInsShareholderBLoan>, true},  // 
  {"TUSSocialSecurity", icl::TFinItem, &NewItem<TUSSocialSecurity>, true},  // 
  {"TALDA", icl::TAnnuity, &NewItem<TALDA>, true},  // 
  {"TRetPlanConWithRatedHandler", icl::TRetPlanCon, &NewItem<TRetPlanConWithRatedHandler>, true},  // 
  {"TTrustDistributions", icl::TFinItem, &NewItem<TTrustDistributions>, true},  // 
  {"TLoanToPartnership", icl::TInvMort, &NewItem<TLoanToPartnership>, true},  // 
  {"TFHSA", icl::TDCP, &NewItem<TFHSA>, true},  // 
  {"TFHSADeduction", icl::TRRSPDeduction, &NewItem<TFHSADeduction>, true},  // 
  {"TEPSPPlan", icl::TDCP, &NewItem<TEPSPPlan>, true},  // 
  {"TRedemptionsList", icl::TFinItem, &NewItem<TRedemptionsList>, true},  // 
  {"TRJKeyEmplExpRRSP", icl::TRJKeyEmplExp, &NewItem<TRJKeyEmplExpRRSP>, true},
  {"TAggregatedFees", icl::TPortfolioFees, &NewItem<TAggregatedFees>, true},  // 
  {"TImpRJInsurance", icl::TFinItem, &NewItem<TImpRJInsurance>, true},  // 
  {"TAgriInvestProgram", icl::TBankAccount, &NewItem<TAgriInvestProgram>, true},  // 
  {"TAgriInvestProgramCon", icl::TFinItem, &NewItem<TAgriInvestProgramCon>, true},  // 
  {"TVariableAnnuity", icl::TAnnuity, &NewItem<TVariableAnnuity>, true},  // 
  {"TAssetPreciable", icl::TAsset, &NewItem<TAssetPreciable>, true},  // 
  {"TBaseClassAsset", icl::TAsset, &NewItem<TBaseClassAsset>, true},  // 
  {"TBldLnd", icl::TAsset, &NewItem<TBldLnd>, true},
  {"TInsLoan", icl::TLineOfCredit, &NewItem<TInsLoan>, true},  // 
  {"TInsuranceDeductible", icl::TInsurance, &NewItem<TInsuranceDeductible>, true},  // 
  {"TOwned", icl::TFinItem, &NewItem<TOwned>, true},  // 
  {"TPortfolioBase", icl::TFinItem, &NewItem<TPortfolioBase>, true},  // 
  {"TPortfolioBaseShares", icl::TPortfolioBase, &NewItem<TPortfolioBaseShares>, true},  // 
  {"TRJGrpExp", icl::TIncomeExpenses, &NewItem<TRJGrpExp>, true},  // 
  {"TRJPPContrib", icl::TFinItem, &NewItem<TRJPPContrib>, true},
  {"TTrBeneficiary", icl::TTrustDistributionsToBeneficiary, &NewItem<TTrBeneficiary>, true},  // 
  {"TTrustDistributionsToBeneficiary", icl::TTrustDistributions, &NewItem<TTrustDistributionsToBeneficiary>, true},  // 
};
// A row's position is its id: ItemClassOf and ClassParent index kClasses directly with icl values,
// so the rows must stand in the order of the ids. This check compares only the counts, so a new
// class needs its id and its row put at the same position. kRows below has a fixed size instead:
// with too few initializers the language would fill the rest with value 0, which selects the first
// class row, TFinItem.
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == icl::Count);

// The registry rows by ItemClassNo.
constexpr icl::TItemClassId kRows[kItemClassRows] = {
    icl::TFinItem, icl::TAsset, icl::TClassAsset, icl::TAssetHeader, icl::TPortfolio, icl::TMortgage,
    icl::TInsurance, icl::TChildCare, icl::TBusiness, icl::TAddition, icl::TGroup, icl::TEducation,
    icl::TResidence, icl::TEstate, icl::TChildCare1, icl::TEmployee, icl::TBuyLease, icl::TEligCap,
    icl::TFranch, icl::TLineOfCredit, icl::TBankAccount, icl::TCreditCard, icl::TPCDebt, icl::TPCShares,
    icl::TRentProp, icl::TFinanced, icl::TBusBuild, icl::TInvMort, icl::TRetPlan, icl::TInsurance100,
    icl::TRESP, icl::TInsuranceWL, icl::TInsuranceUL, icl::TCIInsurance, icl::TLTCInsurance, icl::TDInsurance,
    icl::TPartnership, icl::TRRIF, icl::TLRIF, icl::TDPSP, icl::TAnnuity, icl::TCustomDetailsItem,
    icl::TInsBLoan, icl::TInsPLoan, icl::TScholarship, icl::TInsuranceULPlus, icl::TDBP, icl::TOAS_CPP,
    icl::TIPP, icl::TDCP, icl::TRRSP, icl::TRRSPTaxInfo, icl::TLLP, icl::THBP,
    icl::TGIS, icl::TRevMortgage, icl::TJointLSExp, icl::TArrears, icl::TStockOption, icl::TLSExp,
    icl::TESPP, icl::TDonShares, icl::TInsuranceGT, icl::TMaxInflItem, icl::TTaxShelter, icl::TQuitOnBirthday,
    icl::TMortgage100, icl::TPMF, icl::TEducationSimple, icl::TPortfolioX, icl::TCIInsuranceOwnership, icl::TAssetAppr,
    icl::TAssetDepr, icl::TAdoptExp, icl::TCNIL, icl::TCasualEmpInc, icl::TDependantInc, icl::THInsurance,
    icl::TNonCapLoss, icl::TNonCapLoss, icl::TFarmLoss, icl::TRJClassAsset, icl::TRJEligCap, icl::TRJFranch,
    icl::TCCShares, icl::TCorpValue, icl::TJVOwnership, icl::TSBD, icl::TRDTOH, icl::TDonPropList,
    icl::TFilmCredit, icl::TRJResAB, icl::TRJResBC, icl::TRJResMB, icl::TRJResNB, icl::TRJResNL,
    icl::TRJResNS, icl::TRJResON, icl::TRJResPE, icl::TRJResQC, icl::TRJResSK, icl::TRJResNT,
    icl::TRJResNU, icl::TRJResYT, icl::TCDiv, icl::TCrdUse, icl::TITCCfwd, icl::TRJResidence,
    icl::TRJPartInt, icl::TJVAsset, icl::TJVRentProp, icl::TRJEmpSal, icl::TRJCPP, icl::TRJEmplIns,
    icl::TRJWCB, icl::TRJDCP, icl::TRJKeyEmplExp, icl::TRJDBP, icl::TRJDBPContrib, icl::TRJIPPContrib,
    icl::TRJRCAContrib, icl::TRJDPSP, icl::TRetPlanOwnership, icl::TInsBenefits, icl::TRetPlanCon, icl::TJQShares,
    icl::TRJRRSP, icl::TRJSERP, icl::TRJSERPBenefits, icl::TRJSERPHdr, icl::TSERP, icl::TRJEPSP,
    icl::TJQPartInt, icl::TEPSP, icl::TJQJVInt, icl::TRJLoanToShareholder, icl::TLoanFromCorp, icl::TCCDebt,
    icl::TJQDebt, icl::TCorpDebt, icl::TCorpShare, icl::TCorpDInsurance, icl::TCorpCIInsurance, icl::TRJEmpLossExp,
    icl::TCorpBODInsurance, icl::TJQDInsurance, icl::TJQCIInsurance, icl::TTFSA, icl::TTFSALoan, icl::TInsuranceOT,
    icl::TBalanceSheetDetails, icl::TPartnershipAddCapital, icl::TRJEmplSW, icl::TRJEmplInsGeneral, icl::TRJCPPGE, icl::TJQJVAsset,
    icl::TJQJVRentProp, icl::TJQLIInsurance, icl::TABILs, icl::TPortfolioSeg, icl::TOtherDed, icl::TIncomeTrBenef,
    icl::TCapitalTrBenef, icl::TTrSettlor, icl::TInstallments, icl::TTrBenefAllocation, icl::TGQInsurance, icl::TGQTrustInt,
    icl::TGMWP, icl::TGQPartInt, icl::TSpousalMortgage, icl::TStudentMortgage, icl::TGMWPDeposits, icl::TTaxIncDedLoss,
    icl::TStudentLoan, icl::TPortTransIn, icl::TEducationExpense, icl::TREIT, icl::TSARs, icl::TStockUnits,
    icl::TIPPImp, icl::TTrBeneficiaryImp, icl::TShDirectorFees, icl::TTrAutoWD, icl::TTaxableDisabilityUS, icl::TAlimonyUS,
    icl::TMedicalUS, icl::TIncomeUS, icl::TAdoptExpUS, icl::TRJExpensesHeader, icl::TRJLifeAnnuity, icl::TPortfolioITF,
    icl::TDBPCommute, icl::TRDSP, icl::TInvInterCorpLoan, icl::TInterCorpLoan, icl::TPortfolioFees, icl::TInventory,
    icl::TAlterEgoTrustTax, icl::TAccruedTaxes, icl::TLoanToBenef, icl::TReceiveHelp, icl::TRetPlanESPP, icl::TJointPortfolio,
    icl::TRJLoanFromShareholderForCDADeclared, icl::TLoanToCorp, icl::TInternationalTaxes, icl::TIncomeExpenses, icl::TPlanningFees, icl::TBusinessExpenses,
    icl::TGQIPPContrib, icl::TRRSPDeduction, icl::TPartnershipPaid, icl::TPortfolioFundEmployeeIncome, icl::TInsSBLoan, icl::TInsShareholderBLoan,
    icl::TUSSocialSecurity, icl::TALDA, icl::TFinItem, icl::TRetPlanConWithRatedHandler, icl::TFinItem, icl::TTrustDistributions,
    icl::TLoanToPartnership, icl::TFinItem, icl::TFHSA, icl::TFinItem, icl::TFinItem, icl::TFinItem,
    icl::TFinItem, icl::TFinItem, icl::TFHSADeduction, icl::TEPSPPlan, icl::TRedemptionsList, icl::TFinItem,
    icl::TFinItem, icl::TRJKeyEmplExpRRSP, icl::TFinItem, icl::TFinItem, icl::TFinItem, icl::TFinItem,
    icl::TFinItem, icl::TFinItem, icl::TFinItem, icl::TAggregatedFees, icl::TImpRJInsurance, icl::TAgriInvestProgram,
    icl::TAgriInvestProgramCon, icl::TVariableAnnuity
};

}  // namespace

// Looks up by class id and returns null for an id outside the table, so the caller has to test the
// result. ItemClassRow, which takes a registry row number instead, falls back to TFinItem and
// never returns null.
TItemClass ItemClassOf(icl::TItemClassId Id) {
  // Count is one past the last row, so it is refused together with larger values and negative ids.
  if (Id < 0 || Id >= icl::Count) return nullptr;
  // The pointer refers to a constant table with static lifetime: it stays valid while the program
  // runs and must not be deleted. Each class has one address there, so a TItemClass can be stored
  // and compared as an identity.
  return &kClasses[Id];
}

// Searches the rows in table order and compares the whole name, including case, so "TMortgage"
// does not match "TMortgage100" and "tmortgage" finds nothing. Placeholder rows and classes
// without a registry row, such as TTFSALoan and TOwned, can be found too.
TItemClass ItemClassByName(std::string_view Name) {
  for (const TItemClassInfo& c : kClasses)
    if (Name == c.fName) return &c;
  // An unknown or empty name ends here. Unlike an unknown class number it does not turn into
  // TFinItem, so the caller must handle null.
  return nullptr;
}

// Takes the parent from the table, whatever C++ type the row's factory makes. A parent may stand
// later in the table than its child: TAsset points to TFinanced, which comes well after it.
TItemClass TItemClassInfo::ClassParent() const {
  // Only TFinItem has a negative parent, so it is the root where the upward walks end. A parent
  // link that led back to its own class would keep those walks from ending.
  return fParent < 0 ? nullptr : &kClasses[fParent];
}

// Gives the row itself when it is built, otherwise its nearest built ancestor: TTFSALoan gives
// TMortgage, and TBuyLease gives TFinItem. A placeholder's factory has to make this same class,
// because Create calls the row's own factory and does not come through here.
TItemClass TItemClassInfo::BuiltClass() const {
  TItemClass c = this;
  while (c && !c->fBuilt) c = c->ClassParent();
  // For a row of the table the result is not null, because the root TFinItem is itself built. The
  // null test in the loop would matter only for a chain without a built class.
  return c;
}

// A class counts as inheriting from itself. TRRSP, for example, inherits from TRetPlan by way of
// TDCP and TLRIF, while TRetPlan does not inherit from TRRSP, as the walk only goes up.
bool TItemClassInfo::InheritsFrom(TItemClass Cls) const {
  // Null can come from an ItemClassOf or ItemClassByName lookup that found nothing. The loop would
  // also answer false, since it stops at null before comparing, so this test only saves the walk.
  if (!Cls) return false;
  // Rows are compared by address, so Cls must point into the class table; a copy of a row with the
  // same name would not match.
  for (TItemClass c = this; c; c = c->ClassParent())
    if (c == Cls) return true;
  return false;
}

// Only the TResidence row carries a check of its own, so it answers for TResidence and the classes
// below it, such as TRJResON. TRJResidence is not one of them despite its name: its parents run
// through TRentProp and TBldLnd to TAsset, so the base check answers for it.
std::string TItemClassInfo::CanBeCreated(TModelData* md, std::int32_t PartyID) const {
  // The class function is inherited: the nearest class up the tree that has its own answers.
  for (TItemClass c = this; c; c = c->ClassParent())
    if (c->fCanBeCreated) return c->fCanBeCreated(md, PartyID);
  // Reached when no row on the way up carries a check. The text of whichever check ran is passed
  // on unchanged. A class that needs its own rule gets the function in its row, and its
  // descendants then follow it too, unless a nearer row has another.
  return TFinItem::CanBeCreated(md, PartyID);
}

// The caller owns the item returned. Calling a row's factory directly would skip the two steps
// done here after construction, setting the class row and running AfterCreate. Entry, ItemID and
// md go to the factory as they come, with no test for null.
std::unique_ptr<TFinItem> TItemClassInfo::Create(TEntry* Entry, std::int32_t ItemID,
                                                 TModelData* md) const {
  // The factory belongs to this row, so a placeholder makes an object of an ancestor: the
  // TTFSALoan row yields a TMortgage object. The row itself is not among the arguments, so a
  // constructor cannot learn from them which class was asked for.
  std::unique_ptr<TFinItem> item = fFactory(TItemCreateKey(), Entry, ItemID, md);
  // Records the row asked for, not the class the factory built. An item made from the TTFSALoan
  // row therefore keeps that row although its C++ type is TMortgage, and anything decided by the
  // C++ type follows TMortgage.
  item->fClass = this;
  // Has to come after fClass is set, so that finishing work that depends on the class finds the
  // right row. By now the object is fully constructed, so virtual calls reach the overrides of its
  // real type, which they do not do inside a base constructor. If AfterCreate throws, the
  // unique_ptr frees the item and the caller does not receive it half finished.
  item->AfterCreate();
  return item;
}

// Takes a registry row number, which is not the same as a class id. The two run together up to 78
// and then part: kRows holds TNonCapLoss at both 78 and 79, so TFarmLoss stands at position 79 of
// kClasses but at registry row 80.
TItemClass ItemClassRow(int Row) {
  // A number outside 0 to kItemClassRows - 1 becomes row 0, TFinItem, so an unknown class number
  // still yields a usable class and the index below stays in range.
  if (Row < 0 || Row >= kItemClassRows) Row = 0;
  // There are two steps: the row number picks an id in kRows, and the id picks the class row. Row
  // 5, for example, holds the id of TMortgage. Several later rows hold TFinItem, so a number in
  // range can give the base class as well.
  return &kClasses[kRows[Row]];
}

// Picks the class for an entry and falls back to TFinItem in three cases: no entry, a class number
// below 1, and a number beyond the last row. The result can be used for Create without a null
// test.
TItemClass ItemClassForEntry(const TEntry* Entry) {
  // Zero thus covers both a missing entry and one whose class number is 0.
  int no = Entry ? Entry->ItemClassNo : 0;
  // Class number 5 gives TMortgage and 80 gives TFarmLoss, while -3 or kItemClassRows gives row 0.
  // Starting the range at 1 changes nothing for 0, which ends at the same row either way.
  return ItemClassRow(no >= 1 && no < kItemClassRows ? no : 0);
}

// Works as the reverse of ItemClassRow, but not an exact one: the lowest matching row wins.
// TNonCapLoss gives 78 although row 79 holds it too, and TFinItem gives 0 whichever of its rows it
// came from. Turning a row into a class and back can therefore change the number, so do not use
// the round trip to recover an entry's ItemClassNo.
int ItemClassIndex(TItemClass Cls) {
  // The scan runs over registry rows and not over the class table, so the value returned is a
  // class number of the kind an entry holds, not an icl id.
  for (int i = 0; i < kItemClassRows; ++i)
    if (&kClasses[kRows[i]] == Cls) return i;
  // Classes that serve as parents without a registry row, such as TOwned, TInsLoan and TBldLnd,
  // end here, as does a null Cls. Test for -1 before using the result as a row number, because
  // ItemClassRow would turn it into TFinItem.
  return -1;
}

}  // namespace zq
