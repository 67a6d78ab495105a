#pragma once
// A small chart of entries written with the library's own writer, shared by the tests.
//
// ChartSpec describes an entries file field by field; WriteChartFile lays it out exactly as
// TEntries::Load reads it. FixtureChart() is one small personal-product chart (15 entries in two
// forests, with item class numbers, hints, account expressions, account groups, entry values and
// tax labels); WriteFixtureChart / LoadFixtureChart put it into a folder and load it.
//
// The fixture chart (EntryID: name, item class, accounts):
//   first forest   10 Assets (I_T 10)
//                    11 Residence       2  A1_HM,*TI_CG:0.5          EGRP=HOME,GIFT,BOGUS
//                    12 Vehicle         9  A1_VH,@E1_VH              EGRP=VEHICLE
//                    13 RRSP           17  A1_RRSP,*TI_CG:TaxProc    type 0
//                      14 Spousal RRSP 18  E1_Xn_T
//                  20 Liabilities (I_T 30)
//                    21 Mortgage       25  L_MRG,-E1_INT:-30         type 1
//                    22 Loan           26  L_LN
//   second forest  30 Income (I_T 40)
//                    31 Employment     40  I1_EMP,^TI1_GE
//                    32 Rental         41  I1_RP_NI,=E1_RP_C_1
//                  40 Expenses (I_T 50)
//                    41 Living         50  E1_LV,~E1_PT
//                    42 Pension plan   60  #E1_PEN:2,+E1_Xn_T:5
//                    43 Other          70  /E1_OTH:0.25
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"

namespace zqtest {

struct FxAccount {
  std::string ID, Name, Name1, NextLvl, Plus, Minus, Color, Chart, SummChart, Multi, Order, Props;
};

struct FxType {
  std::uint8_t ID = 0;
  std::string Name;
  std::uint8_t StoreType = 0;
  bool Multi = false;
};

struct FxEntry {
  std::int32_t ItemClassNo = 0, EntryID = 0, I_T = -1, I_A = -1, I_B = -1, I_M = -1;
  std::uint8_t Image = 0, Panel = 0;
  std::int32_t Help = 0, PPHelp = 0, TRVHelp = 0;
  std::uint32_t Show = 0;  // bit n = TFormMode ordinal n
  std::uint8_t Version = 0;
  std::int32_t PayType = 0;
  std::uint8_t FPay = 0;
  bool DefPays = false;
  std::int32_t PayStart = 0;
  double Val = 0;
  std::uint8_t Type = 255;  // position in the entry types; 255 none
  std::string Name, Hint, Accounts, AudioHelp, Parties;
  std::int32_t CM[4] = {0, 0, 0, 0};  // written for the personal products only
  std::vector<std::string> SpecProps;
};

struct FxNode {
  std::int32_t Pos = 0;  // position of the entry in ChartSpec::Entries
  std::vector<FxNode> Children;
};

struct FxEntryVal {
  std::uint8_t ID = 0;
  std::string Name, Entries, Attitudes;
  std::int32_t DefValues = 0;
};

struct ChartSpec {
  bool Personal = true;  // the entries carry the four CM levels
  std::vector<FxAccount> Accounts;
  std::vector<FxType> Types;
  std::vector<FxEntry> Entries;
  std::vector<FxNode> Forest1, Forest2;
  // When not empty, written as the first forest's bytes in place of Forest1 (for shapes that
  // nested FxNode values cannot hold, such as a chain thousands of entries deep).
  std::string Forest1Raw;
  std::vector<FxEntryVal> Values;
  std::vector<std::string> TaxLabels;
  bool HasVersion = true;
  std::int32_t Version = 0;
};

// Offsets at which the sections of a written file start: accounts, entry types, entries, first
// forest, second forest, entry values, tax labels, version, and the file's size.
struct ChartLayout {
  std::string Path;
  std::vector<std::int64_t> Sections;
};

// The fixture chart, with the data version of the personal product.
ChartSpec FixtureChart();
// Writes an entries file with the library's TBufWriteFile.
ChartLayout WriteChartFile(const ChartSpec& spec, const std::string& path);
// Writes the fixture chart as Folder/Name; returns its path.
std::string WriteFixtureChart(const std::string& folder, const std::string& name = "Entries.dat");
// Writes the fixture chart into Folder and loads it (without French.dat unless the folder has one).
std::unique_ptr<zq::TEntries> LoadFixtureChart(const std::string& folder,
                                               zq::TProduct product = zq::PROD_KX,
                                               bool showError = true);

// ---- investment accounts ----
// The account entries, added to a chart held in memory (its first entry type that stores pays is
// used, one added when it has none). Each account has the default children (I_T 20, entry ID
// minus the account's ID x 100 and the child's number) its roles bind to, by class number:
//   948  "Main Bank Account", row 4 (TPortfolio): the primary bank account
//   2232 "Investment Account", row 69 (TPortfolioX, made as an investment account)
//   6213 "Joint Main Bank Account", row 203 (TJointPortfolio)
//   children: -1 Ownership, -3 Holdings, -4 Interest, -13 Withdrawals, 175 Transfers In
//   (TPortTransIn), -52 Contributions Transferred, -53 Additional Fees, -58 Deductible Fees,
//   -24 Total Value (each hinted by its name), and the hint "Turnover rate" (class -9)
// A contributions child (class -11) is left out: with it the yearly projection runs.
void AddAccountEntries(zq::TEntries& Chart);

// ---- investment accounts: projection, fees and the guaranteed withdrawal product ----
// Added to a chart by AddProjectedAccountEntries (each child's ID is minus the parent's ID x 100
// and its number):
//   2240 "Projected Account", row 4 (TPortfolio), with the children its projection binds:
//   -1 Ownership, -2 Ownership Next, -11 Contributions, -13 Withdrawals, 175 Transfers In,
//   -6 Paid Values, -7 Charged Interest, "BeforeWithdrawalOwnership" (class 0), -22 Transfer Out,
//   -53 Additional Fees, -58 Deductible Fees, -24 Total Value, -60 Transfer to Trust; and
//   2241 "Management Fee Percent", row 67 (TPMF), with its expense child -224101;
//   2242 "Management Fees", row 196 (TPortfolioFees, accounts "E1"), with its tax-deduction
//   child -224201.
//   2243 "Aggregated Fees", row 243 (TAggregatedFees).
//   2250 "Guaranteed Withdrawal Product", row 168 (TGMWP): 172 Deposits, -2 Gross Income,
//   -14 Calculated Income, -3 Market Value, -4 Additional Withdrawal, -6 Benefit Guarantee,
//   -7 Interest, -8 Capital Gains, -9 Dividends, -10 Income, -11 Taxable Income, -12 Ownership,
//   -13 Lump Sum, -21 Transfers In, -55 Cost Base.
void AddProjectedAccountEntries(zq::TEntries& Chart);


// The lines of a complete "French.dat" for the fixture chart (Windows-1252 text).
std::vector<std::string> FixtureFrenchLines();
// Joins the lines with CR LF and writes Folder/French.dat, as Windows-1252 or with a byte-order
// mark as UTF-8 or UTF-16LE.
enum class FrenchEncoding { Ansi, Utf8Bom, Utf16LeBom };
std::string WriteFrenchFile(const std::string& folder, const std::vector<std::string>& lines,
                            FrenchEncoding encoding = FrenchEncoding::Ansi);

// ---- capital assets ----
// The entries a capital asset binds its result children to, added to a chart (a plan fixture's):
// entry types 8 (ownership), 9 (buy-sell), 10 (rate) and 47 (beneficiaries), and two asset
// entries of row 1 (TAsset) with one child entry per result role:
//   1 Residence (EGRP_HOME)   2 Personal property (EGRP_PERSPROP)
// children: ownership, buy-sell, rate, "S" sale, "CG" gain (TI_CG,TI_CGL), "CGLoss", estimated
// sale (SLEST), "EstCG" (TI_CG), "DON", "DONCG", "BQST", "BOOK", "ACB", "Land Transfer Tax",
// "DeemedCG", "Property taxes", "Payable property taxes", "Property tax deferral", the
// beneficiaries (type 47) and the will beneficiaries (WILLxB).
struct FxAssetChart {
  zq::TEntry* Home = nullptr;
  zq::TEntry* PersProp = nullptr;
};
FxAssetChart AddAssetEntries(zq::TEntries& Chart);

// ---- loans family ----
// The loan entries the loan tests bind their roles to, added to a chart whose entry types store
// nothing (store type 0), owners (1) and pays (2), as the plan fixture's chart does. Each loan
// entry (item class row, name) has the same role children:
//   5000 Mortgage (5)    5020 Investment loan (66)    5040 Loan to a person (27)
//   5060 Loan to a partnership (222)
//   +1 ownership "Balance" (class -3)       +2 "Mortgage Payments"   +3 "Interest"
//   +4 "Prepayments"                        +5 "Insurance"           +6 proceeds (class -1)
//   +7 paid by estate (class -2)            +8 transferred (class -7)
//   +9 deductible interest (class -13)      +10 "BOOK"
//   +11 "Alimony received"  +12 "Alimony payed"  +13 interest deductible between two dates,
//   named "DeductInterest"
namespace loans {
constexpr std::int32_t kMortgage = 5000, kMortgage100 = 5020, kInvMort = 5040, kLoanToPartnership = 5060;
// Offsets of the role children's entries from their loan entry.
enum Role : std::int32_t {
  kOwnership = 1, kPayments, kInterest, kPrepayments, kInsurance, kProceeds, kPaidByEstate,
  kTransfered, kTaxExp, kBook, kAlimonyReceived, kAlimonyPayed, kDeductInterest
};
}  // namespace loans
void AddLoanEntries(zq::TEntries& Chart);
// The depreciable class assets, their building parts, eligible capital and franchises, added to a
// chart that already holds the asset entries (AddAssetEntries): each with the children its roles
// bind to: ownership, buy-sell, rate, "A" additions and "D" disposals (by entry name), "CCA",
// "S" sale, "CG" gain, estimated sale (SLEST), "BOOK", "ACB", "L" lease, "Luxury tax",
// "SpendCashS", "CCACG", the beneficiaries (type 47) and a current-payment child (class -10).
//   8101 Equipment (row 2)            8102 Car (row 2, EGRP_VEHICLE, "Threshold" 100000)
//   8103 Land part (row 71)           8104 Building part (row 72)
//   8105 Goodwill (row 17)            8106 Franchise (row 18)
//   8107 Corporate equipment (row 81) 8108 Corporate car (row 81, EGRP_VEHICLE)
//   8109 Corporate goodwill (row 82)  8110 Corporate franchise (row 83)
// The rate child is left out of the class assets (101, 102, 107, 108, 105, 106, 109, 110): a class
// asset with a rate child follows a market rate.
struct FxClassAssetChart {
  zq::TEntry* Equipment = nullptr;
  zq::TEntry* Car = nullptr;
  zq::TEntry* LandPart = nullptr;
  zq::TEntry* BuildingPart = nullptr;
  zq::TEntry* Goodwill = nullptr;
  zq::TEntry* Franchise = nullptr;
  zq::TEntry* CorpEquipment = nullptr;
  zq::TEntry* CorpCar = nullptr;
  zq::TEntry* CorpGoodwill = nullptr;
  zq::TEntry* CorpFranchise = nullptr;
};
FxClassAssetChart AddClassAssetEntries(zq::TEntries& Chart);

// ---- private-corporation shares family ----
// The share and debt entries of the private-corporation family, added to a chart (a plan
// fixture's): entry types 8 (ownership), 9 (buy-sell) and 10 (rate).
//   7000 shares (row 23, TPCShares)   7100 the same with a rate child   7200 debt (row 22, TPCDebt)
// share children: ownership, buy-sell, "S" sale, "CG", "CG50", "CGDD", "ACB", "BOOK", "DON",
// classes -21 dividends, -23 losses, -24 tax benefit, -25 net operating income, -34 cash
// dividends, -36 redemptions, -38 redemption notes, -39 redemption dividends, "LQD", the
// estimated sale (SLEST), the beneficiaries (type 47), the will beneficiaries (WILLxB) and the
// gain at death ("EstCG"); debt children: ownership, buy-sell, "S", "CG", -21 interest, "DeemedCG".
namespace corporate {
constexpr std::int32_t kShares = 7000, kGrowingShares = 7100, kDebt = 7200;
}  // namespace corporate
struct FxCorporateChart {
  zq::TEntry* Shares = nullptr;
  zq::TEntry* GrowingShares = nullptr;
  zq::TEntry* Debt = nullptr;
};
FxCorporateChart AddCorporateEntries(zq::TEntries& Chart);

// ---- life insurance policy family ----
// The policy entry 5200 (the TInsurance row, hint "Life insurance") with its role children; the
// ownership child's entry is of entry type ID 8 (pays), added to the chart when it has none:
//   +1 ownership    +2 premiums (class -2)      +3 insured persons (the TInsBenefits row)
//   +4 death benefit (class -3)   +5 cash value (class -4)   +6 cost of insurance (class -50)
//   +7 second premium schedule (class -11)      +8 cost basis (class -9)
//   +9 requested cash-value withdrawals (class -10)
//   +10 estate-side beneficiaries (entry type ID 47)
namespace policies {
constexpr std::int32_t kPolicy = 5200;
// Item class rows of the registry: TInsurance, TInsBenefits.
constexpr std::int32_t kPolicyRow = 6, kInsBenefitsRow = 123;
enum Role : std::int32_t {
  kOwnership = 1, kExpense, kBenefits, kBenefVal, kCashVal, kNCPI, kPremiums, kACB, kCSVRedemp, kBeneficiaries
};
// The policy's loans (children of the policy entry), each with the line roles below.
constexpr std::int32_t kBankLoan = 5220, kPolicyLoan = 5240, kGuaranteedLoan = 5260;
}  // namespace policies
// The line of credit 5300 (the TLineOfCredit row); it and each policy loan have the children
//   +1 balance (entry type ID 44)  +2 pay-downs (-1)  +3 principal (-2)  +4 interest (-3)
//   +5 deductible interest (-11)   +6 insurance (-4)  +7 draws (-5)      +8 liabilities (-10)
//   +9 returned balance (-8)       +10 guarantee fee (-70)
namespace lines {
constexpr std::int32_t kLine = 5300;
constexpr std::int32_t kLineRow = 19, kInsBLoanRow = 42, kInsPLoanRow = 43, kInsSBLoanRow = 214;
enum Role : std::int32_t {
  kOwnership = 1, kPayDowns, kPrincPays, kInterest, kDedInterest, kInsurance, kDraws, kLiabilities, kAutoReturn,
  kGuaranteeFee
};
}  // namespace lines
void AddPolicyEntries(zq::TEntries& Chart);

// ---- annuities (loans family) ----
// Registry rows of the classes of the entries below (the loan tests check them against the
// registry).
constexpr std::int32_t kRowTAnnuity = 40;
constexpr std::int32_t kRowTVariableAnnuity = 247;
constexpr std::int32_t kRowTALDA = 217;
constexpr std::int32_t kRowTLRIF = 38;
constexpr std::int32_t kRowTRRSP = 50;
constexpr std::int32_t kRowTBankAccount = 20;
constexpr std::int32_t kRowTCreditCard = 21;
constexpr std::int32_t kRowTRevMortgage = 55;
constexpr std::int32_t kRowTOAS_CPP = 47;
constexpr std::int32_t kRowTGIS = 54;
constexpr std::int32_t kRowTUSSocialSecurity = 216;
constexpr std::int32_t kRowTAgriInvestProgram = 245;
constexpr std::int32_t kRowTAgriInvestProgramCon = 246;
// Annuity entries with the loan role children of a loan entry (offsets 1 to 13, as above) and
// their own: +14 taxable income (class -14), +15 taxable income from 65 (class -16), +19
// "Principal Payment", +20 "Interest Payment"; the deposit annuity also has +16 deposits
// (class -17), +17 taxable return on the deposits (class -18) and +18 withdrawals (class -19).
//   5600 Annuity (TAnnuity)   5630 Deposit annuity (TAnnuity)
//   5660 Variable annuity (TVariableAnnuity)   5690 Deferred annuity (TALDA)
// Plan entries to put them under: 5750 locked-in fund (TLRIF), 5760 savings plan (TRRSP).
namespace annuities {
constexpr std::int32_t kAnnuity = 5600, kDepositAnnuity = 5630, kVariableAnnuity = 5660, kALDA = 5690,
                       kLRIF = 5750, kRRSP = 5760;
enum Role : std::int32_t {
  kTaxInc = 14, kTaxInc1, kDeposits, kDepositTaxes, kWithdrawals, kPrincPayment, kIntPayment,
  // the estate children: entry type 47 with accounts "PEWILLxSxExl", and accounts "PEWILLxB"
  kBeneficiaries, kBeneficiaries1,
  kIntRate  // the variable annuity's yearly rate (entry type 10)
};
}  // namespace annuities
// Adds the loan entries first when they are missing.
void AddAnnuityEntries(zq::TEntries& Chart);

// ---- deposit accounts and cards (loans family) ----
//   5400 Savings account (TBankAccount): +1 interest paid out (class -1), +2 paid out (-2),
//        +3 withdrawals (-23), +4 automatic contributions (-68)
//   5410 Chequing account (TBankAccount, hint "Chequing"): no children
//   5420 Credit card (TCreditCard): +1 payments (class -1), +2 pay-downs (-2)
namespace deposits {
constexpr std::int32_t kSavings = 5400, kChequing = 5410, kCard = 5420;
enum Role : std::int32_t { kIncome = 1, kPaidValues, kWithdrawals, kTransferInto };
enum CardRole : std::int32_t { kPayments = 1, kPayDowns };
// 5460 Farm savings account (TAgriInvestProgram): -9334 the producer's deposits and -9337 the
//      government contributions (TAgriInvestProgramCon), 5463 withdrawals (class -23),
//      5464 "Taxed Income"
constexpr std::int32_t kFarm = 5460, kFarmYourCon = -9334, kFarmGovCon = -9337, kFarmWithdrawals = 5463,
                       kFarmTaxed = 5464;
}  // namespace deposits
void AddDepositEntries(zq::TEntries& Chart);

// ---- reverse mortgage (loans family) ----
//   5440 Reverse mortgage (TRevMortgage): +1 draws (class -1), +2 repayments (-2), +3 fee (-3),
//        +4 paid by the estate (-4), +5 interest (-5), +6 lump sum received (-6)
//   5450 a plain property whose own pays are its ownership
namespace revmort {
constexpr std::int32_t kRevMortgage = 5440, kProperty = 5450;
enum Role : std::int32_t { kWithdraw = 1, kRepay, kFee, kPaidByEstate, kInterests, kIncome };
}  // namespace revmort
void AddRevMortgageEntries(zq::TEntries& Chart);

// ---- government pensions (loans family) ----
//   5500 Government pensions (TOAS_CPP): +1 OAS (class -1) ... +7 post-retirement benefit (-7)
//   5520 Income supplement (TGIS)
//   5530 US social security (TUSSocialSecurity): +1 the converted income
namespace govpen {
constexpr std::int32_t kOASCPP = 5500, kGIS = 5520, kUSSS = 5530;
// A survivor pension being received (entered as an item of its own).
constexpr std::int32_t kSurvivorPension = 1449;
enum Role : std::int32_t { kOAS = 1, kCPP, kChildCPP, kDeathBen, kOrphans, kAddContrib, kPRB };
}  // namespace govpen
void AddGovPensionEntries(zq::TEntries& Chart);

// ---- buildings and land family ----
// A building-and-land entry of that ID and item class row (the building and land, the rental
// property 24, the business building 26), with its role children: ownership, buy-sell, rate, a
// "Building" part (row 72) and a "Land" part (row 71), each with ownership, buy-sell, rate, "A"
// additions, "D", "CCA", "S", "CG", "BOOK", "ACB"; then gross income (class -1), net income (-2),
// net losses (-3), total income (-4), net income 1 (-8), min tax (-9), "CCA", "S", "CG", "BOOK",
// "ACB", "Property taxes" (-7), "Operating expenses" (-6), other income (-5), repairs (-22), the
// five "No Rent" children, the beneficiaries (type 47) and a mortgage (row 5, ID x 100 + 40) with
// its balance, payments and interest. Child entry IDs are ID x 100 + 1, + 2
// for the parts (their children part ID x 100 + 1 ..), ID x 100 + 11 .. for the others.
zq::TEntry* AddBldLndEntry(zq::TEntries& Chart, std::int32_t ID, std::int32_t Row);

}  // namespace zqtest
