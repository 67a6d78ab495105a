#pragma once
// A small chart of entries written with the library's own writer, shared by the tests, and the
// family blocks that the tests put on top of the product's default chart (a PlanFixture's chart).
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
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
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

// The entries of a plan fixture's chart that came from the product's default chart, by chart
// (the fixture records them when it loads the chart and forgets them when it goes).
inline std::map<const zq::TEntries*, std::set<const zq::TEntry*>>& DefaultChartEntries() {
  static std::map<const zq::TEntries*, std::set<const zq::TEntry*>> entries;
  return entries;
}

// The entries taken out of a chart held in memory, by chart: they stay alive, unplaced, for the
// items already made from them, until the chart's plan fixture goes (a chart of no fixture keeps
// them to the end of the process).
inline std::map<const zq::TEntries*, std::vector<std::unique_ptr<zq::TEntry>>>& UnplacedChartEntries() {
  static std::map<const zq::TEntries*, std::vector<std::unique_ptr<zq::TEntry>>> entries;
  return entries;
}

// Takes Old, an entry of the chart, and its descendants out of the chart and its index by ID.
inline void UnplaceChartEntry(zq::TEntries& Chart, zq::TEntry* Old) {
  std::vector<const zq::TEntry*> gone, open{Old};
  auto defaults = DefaultChartEntries().find(&Chart);
  while (!open.empty()) {
    const zq::TEntry* o = open.back();
    open.pop_back();
    gone.push_back(o);
    if (defaults != DefaultChartEntries().end()) defaults->second.erase(o);
    for (const auto& c : o->Children) open.push_back(c.get());
  }
  auto& index = Chart.lEntriesByID;
  index.erase(std::remove_if(index.begin(), index.end(),
                             [&](const zq::TEntry* x) { return std::find(gone.begin(), gone.end(), x) != gone.end(); }),
              index.end());
  zq::TEntryList& list = Old->Parent ? Old->Parent->Children : Chart.lEntries;
  UnplacedChartEntries()[&Chart].push_back(list.Extract(list.IndexOf(Old)));
}

// Puts an entry into a chart held in memory, as a root or as the last child of Parent, and into the
// chart's index by ID. A test's own entry takes the place of a default chart's entry with the same
// ID: that entry and its descendants leave the chart (they stay alive, unplaced, for the items
// already made from them). Of two entries a test adds with one ID, the first is found by ID.
// (Inline, so that the plan fixture's users need no more than the plan fixture.)
inline zq::TEntry* PlaceChartEntry(zq::TEntries& Chart, zq::TEntry* Parent, std::unique_ptr<zq::TEntry> e) {
  auto defaults = DefaultChartEntries().find(&Chart);
  zq::TEntry* old = Chart.GetEntryByID(e->EntryID);
  if (old && defaults != DefaultChartEntries().end() && defaults->second.count(old)) {
    bool above = false;
    for (const zq::TEntry* p = Parent; p && !above; p = p->Parent) above = p == old;
    if (!above) UnplaceChartEntry(Chart, old);
  }
  zq::TEntry* raw = e.get();
  if (Parent)
    Parent->AddChild(std::move(e));
  else
    Chart.lEntries.Add(std::move(e));
  auto& byID = Chart.lEntriesByID;
  byID.insert(std::upper_bound(byID.begin(), byID.end(), raw,
                               [](const zq::TEntry* a, const zq::TEntry* b) { return a->EntryID < b->EntryID; }),
              raw);
  return raw;
}

// Takes a default chart's entry and its descendants out of a chart held in memory (they stay alive,
// unplaced), for a test of a chart that lacks it.
inline void RemoveChartEntry(zq::TEntries& Chart, std::int32_t EntryID) {
  if (zq::TEntry* old = Chart.GetEntryByID(EntryID)) UnplaceChartEntry(Chart, old);
}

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

// ---- business building family ----
//   7710 the business building (row 26): the building-and-land children above, then +61
//        "CalcPropertyTaxes", +62 "CalcOperatingExpenses", +63 renovations (class -10), +64
//        "RentRenovations", +65 "BussRenovations", +66 "RentACB", +67 "BussACB"
//   7700 a business (row 8) with its ownership (+1, type 8) and gross income (+2, class -1); the
//        building's items go under the business's items
namespace busbuild {
constexpr std::int32_t kBusiness = 7700, kBuilding = 7710;
}  // namespace busbuild
void AddBusBuildEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- trust items and US personal items (further items family) ----
//   5869 Income beneficiary (TIncomeTrBenef): allocations 5871 + t for the income types t = 0..10
//        (entry setting "IncomeType"), 5882 the percentage interest by year (I_M -7)
//   5870 Capital beneficiary (TCapitalTrBenef): 5883 the capital allocation
//   5890 Trust distributions (TTrustDistributions): 5891 eligible dividends, 5892 income,
//        5893 capital, 5894 cash, 5895 promissory-note cash, 5896 an allocation without a type
//   5900 Imported trust beneficiary (TTrBeneficiaryImp): 5901 eligible and 5902 ordinary dividends,
//        5903 income, 5908 capital gains, -7699 cash, -7698 promissory-note cash, 5904 the trust's
//        value (I_M -11), 5905 unprorated distributions (-16), 5906 US (9304), 5907 "Personal
//        Distributions", 5909 capital gains for line 5 (-15)
//   5910 Settlor (TTrSettlor); 5911 a corporate debt (TCorpDebt) the trust owes a settlor
//   5915 Support received (TReceiveHelp) with 5916 the receiving child
//   5920 Alter-ego trust tax items (TAlterEgoTrustTax): 5921 .. 5932 the children of classes -1 .. -12
//   -8123 The trust's automatic withdrawals (TTrAutoWD)
//   5940 US medical expenses (TMedicalUS): 5941 the deduction (class -2); 5951 education (TEducation)
//   5942 US income (TIncomeUS, account "TCs1"); 5943 US adoption (TAdoptExpUS): 5944 deduction (-1),
//        5945 employer assistance (-2); 5946 US taxable disability (TTaxableDisabilityUS): 5947
//        "BeforeMinRetAge", 5948 "AfterMinRetAge"; 5949 US alimony (TAlimonyUS): 5950 "Recapture"
//   5960 An estate's investment account (row 69, TPortfolioX): 5961 ownership (-1), 5962
//        withdrawals (-13), 5963 paid values (-6)
namespace trusts {
constexpr std::int32_t kIncomeBenef = 5869, kIncomeAlloc = 5871, kInterestByYear = 5882, kCapitalBenef = 5870,
                       kCapitalAlloc = 5883, kDistributions = 5890, kDistEligDiv = 5891, kDistIncome = 5892,
                       kDistCapital = 5893, kDistCash = 5894, kDistPNCash = 5895, kDistOther = 5896,
                       kImpBenef = 5900, kImpEligDiv = 5901, kImpOrdDiv = 5902, kImpIncome = 5903,
                       kImpCG = 5908, kImpCash = -7699, kImpPNCash = -7698, kImpTrustValue = 5904,
                       kImpUnprorated = 5905, kImpUS = 5906, kImpPersonal = 5907, kImpCGLine5 = 5909,
                       kSettlor = 5910, kCorpDebt = 5911, kReceiveHelp = 5915, kReceiveChild = 5916,
                       kAlterEgo = 5920, kTrAutoWD = -8123, kMedical = 5940, kMedicalDeduction = 5941,
                       kEducation = 5951, kIncomeUS = 5942, kAdoption = 5943, kAdoptionDeduction = 5944,
                       kAdoptionAssistance = 5945, kDisability = 5946, kDisabilityBefore = 5947,
                       kDisabilityAfter = 5948, kAlimony = 5949, kAlimonyRecapture = 5950,
                       kEstateAccount = 5960;
}  // namespace trusts
void AddTrustEntries(zq::TEntries& Chart);
// ---- working life, estate and household items (loans family) ----
// Added by AddPersonalEntries; entry types are found or added by ID (8 ownership, 15 net income,
// 3 fixed and 13 variable expenses, 41 employment periods, 9 buy-sell, 10 rate, 200 plain pays).
//   727  Business (TBusiness): +1 ownership (type 8), +2 gross income (-5), +3 credits (-9),
//        +4 net income (type 15), +5 net losses (-2), +6 total income (-3), +7 CCA (-4),
//        +8 "CCACG", +9 fixed expenses (TBusinessExpenses, type 3), +10 meals (-14),
//        +11 variable expenses (TBusinessExpenses, type 13), +12 inventory (-8),
//        +13 restricted total income (-12), +14 taxable income (-15); child IDs 727 x 100 + n
//   9600 Employment (TEmployee): 9601 job (-8, type 41) holding 9602 salary (-1, type 0),
//        9603 benefits (-3, type 41), 9604 bonus (type 0), 9605 pension (type 13),
//        9606 stock plan (-6), 9607 other (type 200)
//   9620 Partnership interest: 9621 income (-1), 9622 expense (-2)
//   9625 Capital contribution: 9626 income (-1)        9628 Partnership payments
//   9630 Estate: 9631 special amounts (-1), 9632 special-amount beneficiaries (-2)
//   9640 Scholarship  9641 Adoption  9642 Income to a birthday  9643 Capital-gains deduction
//   9644 International taxes  9645 Corporate income  9646 Group  9647 Custom details  9648 Addition
//   9650 Tax shelter (TTaxShelter): ownership (type 8), buy-sell (type 9), rate (type 10), "CG",
//        "DeemedCG", 9656..9659 deductions (-11 .. -14), 9660 fees (-71), 9661 fees deducted (-72)
//   9665 Donated shares: 9666 expense (-1), 9667 capital gain (-2), 9668 cost base (-3)
//   -2337 General expenses (TLSExp, "PayPropName0" "~Food", "PayPropName1" "Travel"):
//        9671 and 9672 components        9680 Joint general expenses (TJointLSExp)
namespace personal {
constexpr std::int32_t kBusiness = 727, kEmployee = 9600, kPartnership = 9620, kAddCapital = 9625,
                       kPartnershipPaid = 9628, kEstate = 9630, kScholarship = 9640, kAdoptExp = 9641,
                       kQuitOnBirthday = 9642, kCNIL = 9643, kIntlTaxes = 9644, kIncomeExpenses = 9645,
                       kGroup = 9646, kCustomDetails = 9647, kAddition = 9648, kTaxShelter = 9650,
                       kDonShares = 9665, kLSExp = -2337, kJointLSExp = 9680;
enum BusinessRole : std::int32_t {
  kOwnership = 1, kGross, kCredits, kNet, kLosses, kTotal, kCCA, kCCACG, kFixed, kMeals, kVar, kInventory,
  kRestricted, kTaxable
};
}  // namespace personal
void AddPersonalEntries(zq::TEntries& Chart);
// ---- registered plans and the employee share purchase plan ----
// Added to a chart by AddRetPlanEntries (item class numbers are registry rows):
//   6300 "Registered plan" (TRetPlan), 1239 "RRSP" (TRRSP, made as a registered plan) and
//   2333 "TFSA" (TTFSA, made as a registered plan), each with the children (entry ID minus the
//   plan's ID x 100 and the role's number): ownership (-1), holdings (-3), interest (-4),
//   dividends (-5), contributions (-11), their tax part (-51), withdrawals (-23), total value
//   (-24), taxable income under 65 (-14) and from 65 (-16), employer contributions (-33),
//   "Autowithdrawals", the beneficiaries (entry type 47, panel 130, shown in the will view), and
//   the contribution children (TRetPlanCon) hinted "ConOwnPcnt", "ConOwn", "ConEmpPcnt", "ConEmp";
//   601 "Employment income", a plain item whose pays are the salary;
//   6210 "Share purchase plan" (TESPP) and 6139 "Plan share purchase plan" (TRetPlanESPP), with
//   the asset children ownership (type 8), buy-sell (9), rate (10), "S", "CG", "ACB", dividends
//   paid (-21), taxable dividends (-22), contributions (-23) and the taxable benefit (-9317).
namespace retplans {
constexpr std::int32_t kPlan = 6300, kRRSP = 1239, kTFSA = 2333, kSalary = 601, kESPP = 6210, kPlanESPP = 6139;
// 6310 "Learning plan" (row 52, TLLP): withdrawals (-631001, class -1), repayments (-631002, class -2).
constexpr std::int32_t kLLP = 6310, kRowLLP = 52;
// 6320 "Plan estate parts": child entries of the estate and tax roles a plan class may bind
// besides the plan entries' children: -632001 estate sale (accounts "SLEST"), -632002 lump sums
// (class -26), -632003 taxable income (-14), -632004 from 65 (-16), -632005 taxable transfers (-52),
// -632006 total income (-25), -632007 a plan's ownership child of its own class (TRetPlanOwnership,
// row 122).
constexpr std::int32_t kPlanParts = 6320;
// Registry rows of the classes (the plan tests check them against the registry).
constexpr std::int32_t kRowRetPlan = 28, kRowRetPlanCon = 124, kRowRatedCon = 219, kRowESPP = 60,
                       kRowPlanESPP = 202, kRowTFSA = 147;
enum Role : std::int32_t {
  kOwnership = 1, kHoldings, kInterest, kDividends, kContrib, kTaxContrib, kRetWD, kTotalValue, kTaxInc,
  kTaxInc1, kEmpContrib, kAutoWD, kBeneficiaries, kYourCon, kYourConD, kEmpCon, kEmpConD,
  // successors: lump sums paid at death (class -26) and transfers in (class 175)
  kLumpSumm, kTransIn
};
// The entry ID of a plan's role child.
constexpr std::int32_t Child(std::int32_t Plan, Role r) { return -(Plan * 100 + r); }
}  // namespace retplans
void AddRetPlanEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- share classes and corporate holdings (corporate family) ----
//   7300 share class (TCorpShare): +1 proceeds of issues (class -1), +2 redemptions (class -2)
//   7400 holding in a class of the plan (TCCShares): ownership, buy-sell, "S" sale, "CG", "ACB",
//        classes -21 dividends, -33 note dividends, -34 cash dividends, -36 redemptions,
//        -38 redemption notes, -39 redemption dividends, "LQD", the beneficiaries (type 47)
//   7500 dividends of a corporation (TCDiv) with +1 a shareholder's part; -6371 redemption cash and -9302 redemption note cash
//   (TCDiv, the entries the redemption list looks for); 7600 the redemption list (TRedemptionsList)
namespace corpshare {
constexpr std::int32_t kShareClass = 7300, kHolding = 7400, kDividends = 7500, kRedemptionCash = -6371,
                       kRedemptionNoteCash = -9302, kRedemptions = 7600;
}  // namespace corpshare
struct FxShareClassChart {
  zq::TEntry* ShareClass = nullptr;
  zq::TEntry* Holding = nullptr;
  zq::TEntry* Dividends = nullptr;
  zq::TEntry* RedemptionCash = nullptr;
  zq::TEntry* RedemptionNoteCash = nullptr;
  zq::TEntry* Redemptions = nullptr;
};
FxShareClassChart AddShareClassEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- personal further items ----
//   6800 Education (TEducationSimple): +1 provincial credit (class -1)
//   6810 Child care (TChildCare): +1 credit (-1), +2 deduction (-2)
//   860  Non-capital loss (TNonCapLoss): 6821 "Expired Losses", 6822 "Expired Restricted Losses"
//   6830 Arrears (TArrears): +1 balance owed (-1), +2 repayments (-2)
//   6840 Instalments (TInstallments)    6850 Business investment loss (TABILs)
//   6860 Imported pension plan (TIPPImp): +1 benefit (-23)
//   6870 Disability savings plan (TRDSP): +1 ownership (class -1, type 8), +2 contributions (-17),
//        +3 assistance payments (-48), +4 repayments (-49), +5 transfers in (175)
//   6880 Stock option (TStockOption), 6900 trust units (TREIT) and 6950 share units (TStockUnits):
//        +1 ownership (type 8),
//        +2 buy-sell (type 9), +3 "S", +4 "CG", +5 "CG50", +6 tax benefit (-24), +7 rate (type 10);
//        the trust units also +8 return of capital per unit (-44)
//   6910 Share appreciation rights (TSARs)    6920 Profit-sharing plan (TEPSP)
//   601  Employment income (a plain item): the income that bounds options, rights and plans
//   6930 Tuition (TEducation): +1 own deduction (-2), +2 spouse's (-3), +3 parents' (-4),
//        +4 provincial credit (-61), +5 loan interest (-5), +6 US loan interest of the student (-9),
//        +7 US loan interest of a dependant (-10), +8 a student loan (the mortgage row) with +9 its
//        "Interest"
//   6960 Student loan (TStudentLoan): +1 "Balance" (class -3), +2 "Mortgage Payments", +3 "Interest",
//        +4 "Prepayments", +5 proceeds (-1)
//   6970 Director fees (TShDirectorFees)    6975 Corporate life annuity (TRJLifeAnnuity)
//   6940 Partnership units of a trust (TGQPartInt): +1 ownership (type 8), +2 buy-sell (type 9),
//        +3 "S", +4 partnership income (-40), +5 the trust's share (-41)
namespace more {
constexpr std::int32_t kEducation = 6800, kChildCare = 6810, kNonCapLoss = 860, kExpired = 6821,
                       kExpiredRest = 6822, kArrears = 6830, kInstallments = 6840, kABIL = 6850,
                       kIPPImp = 6860, kRDSP = 6870, kStockOption = 6880, kREIT = 6900, kSARs = 6910,
                       kEPSP = 6920, kIncome = 601, kTuition = 6930, kPartInt = 6940,
                       kStockUnits = 6950, kStudentLoan = 6960, kDirectorFees = 6970,
                       kRJLifeAnnuity = 6975;
enum RDSPRole : std::int32_t { kRDSPOwnership = 1, kContrib, kDAP, kESDC, kTransIn };
enum OptionRole : std::int32_t { kOptOwnership = 1, kOptBuySell, kOptSell, kOptCG, kOptCG50, kOptTaxBen, kOptRate,
                                 kRetCapPerU };
}  // namespace more
void AddMoreEntries(zq::TEntries& Chart);

}  // namespace zqtest

// ---- full investment accounts and segregated funds ----
// Added to a chart by AddFullAccountEntries (each child's ID is minus the parent's ID x 100 and
// its number; the beneficiaries child is of entry type 47, added when the chart has none):
//   3800 "Full Account", row 69 (TPortfolioX)      3900 "Segregated Fund", row 159 (TPortfolioSeg)
//   +1 Ownership (-1)   +2 Ownership Next (-2)   +3 Holdings (-3)   +4 Interest (-4)
//   +5 Dividends (-5)   +6 Withdrawals (-13)     +7 Transfers In (175, TPortTransIn)
//   +8 Paid Values (-6) +9 Total Value (-24)     +10 Eligible Dividends (-31)
//   +11 Other Income (-32)  +12 Foreign Interest (-33)  +13 Canadian Interest (-34)
//   +14 Automatic Withdrawals (-54)  +15 Cost Base (-55)  +16 hint "CG50"
//   +17 hint "SellToEstate"  +18 hint "EstCG"  +19 hint "EstUS"  +20 accounts "JTWROSxS"
//   +21 accounts "JTWROSxB"  +22 accounts "WILLxB" ("PEWILLxB" in the fund)
//   +23 Beneficiaries (entry type 47)  +24 Cash Transfers In (-45)  +25 Total Income (-25)
//   +26..+29 hints "Settlor Income Eligible", "Settlor Income Other Income", "Settlor Income CG",
//   "Settlor Income"  +30 hint "Transfer from Trust"  +31 hint "TaxIntWd"
// The primary bank accounts the automatic contributions come from are those of
// AddAccountEntries (948).
namespace zqtest {
namespace fullacc {
constexpr std::int32_t kFullAccount = 3800, kSegFund = 3900, kInTrust = 4000;  // 4000: row 191, held in trust
enum Role : std::int32_t {
  kOwnership = 1, kOwnershipNext, kHoldings, kInterest, kDividends, kWithdraw, kTransIn, kPaidValues,
  kTotalValue, kEligDivInc, kOtherInc, kOtherInterest, kCAInterest, kWithdrawAutoWD, kACB, kCG50,
  kSellEst, kEstCG, kEstUS, kJTWROS, kJTWROS1, kBeneficiaries1, kBeneficiaries, kTransInCash, kTotalIncome,
  kGQSettlorElig, kGQSettlorOtherInc, kGQSettlorCG, kGQSettlorIncome, kTransferFromTrust, kTaxIntWd
};
// The child entry ID of a role of an account entry.
constexpr std::int32_t Child(std::int32_t Account, Role R) { return -(Account * 100 + R); }
}  // namespace fullacc
void AddFullAccountEntries(zq::TEntries& Chart);
}  // namespace zqtest

namespace zqtest {

// ---- line of credit: estate roles ----
// The line of credit 5300 (added with the policy entries when missing) gains the estate roles:
//   +11 paid by the estate (class -6)   +12 transferred to heirs (class -7)
namespace lines {
constexpr std::int32_t kPaidByEstate = 11, kTransfered = 12;
}  // namespace lines
void AddLineEstateEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- life insurance policy: projection roles ----
// The policy entry 5200 (added with the policy entries when missing) gains
//   +11 cash value paid (class -5)   +12 taxable dispositions (class -6)
//   +13 cash value for an annuity (class -52)
// and its policy loan 5240 the insurance cover (+13, class -9).
namespace policies {
enum ProjectionRole : std::int32_t { kCSVPayment = 11, kTax = 12, kAnnuityCSV = 13 };
}  // namespace policies
namespace lines {
constexpr std::int32_t kCoverAmount = 13;
}  // namespace lines
void AddPolicyProjectionEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- life insurance policy: kinds ----
// Policy entries of three kinds, each with the policy entry 5200's role children at the same
// offsets (+1 to +13, with the projection roles), added with those entries when missing:
//   5400 group term (TInsuranceGT, row 62)   +14 "Employer-paid premiums"
//   5420 whole life (TInsuranceWL, row 31)   +14 premium deduction (class -51); 5440 its policy loan
//   5455 universal life plus (TInsuranceULPlus, row 45)  +14 fund (class -7)  +15 benefit with the
//        fund (class -8); 5475 its bank loan
// The loans have the line roles of the line of credit 5300.
namespace policykinds {
constexpr std::int32_t kGroupTerm = 5400, kWholeLife = 5420, kWholeLifeLoan = 5440, kULPlus = 5455, kULPlusLoan = 5475;
constexpr std::int32_t kGroupTermRow = 62, kWholeLifeRow = 31, kULPlusRow = 45;
constexpr std::int32_t kEmployerExpense = 14, kDeduction = 14, kFund = 14, kBenefitCalc = 15;
}  // namespace policykinds
void AddPolicyKindEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- health policies ----
// Critical-illness policies 5350 (TCIInsurance, row 33) and 5370 (TJQCIInsurance, row 146), each
// with the children +1 ownership (TCIInsuranceOwnership, row 70, entry type 8), +2 premiums
// (class -2), +3 benefit paid (-1), +4 benefit value (-3), +5 returned premiums to the estate (-4)
// and +6 the estate-side beneficiaries (entry type 47); the disability policies 5380
// (TDInsurance, row 35), 5330 (TCorpBODInsurance, row 144) and 5320 (TJQDInsurance, row 145)
// and the long-term-care policy 5340 (TLTCInsurance, row 34) have the same children with a plain
// ownership child. The benefit value's account is "INC_D"; its default pays run to its end.
namespace health {
constexpr std::int32_t kCI = 5350, kJQCI = 5370, kDI = 5380, kBOD = 5330, kJQDI = 5320, kLTC = 5340;
constexpr std::int32_t kCIRow = 33, kJQCIRow = 146, kCIOwnershipRow = 70, kDIRow = 35, kBODRow = 144, kJQDIRow = 145,
                       kLTCRow = 34;
enum Role : std::int32_t { kOwnership = 1, kPremiums, kBenefits, kBenefVal, kEstate, kBeneficiaries };
}  // namespace health
void AddHealthPolicyEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {

// ---- corporation settings and tax pools ----
// Top-level entries of the corporation's single-purpose items, with their result children at
// +n for class -n:
//   8500 corporate value (TCorpValue, row 85)     +1 future earnings discount
//   8510 small business deduction (TSBD, row 87)  +1 deduction  +2 capital
//   8520 refundable dividend tax (TRDTOH, row 88) +1 .. +6 carry-forwards and refunds
//   8530 donated properties (TDonPropList, row 89)
//   8540 film credit (TFilmCredit, row 90)
//   8550 investment tax credits (TITCCfwd, row 106)
//   8560 opening balance sheet (TBalanceSheetDetails, row 150)  +1 .. +8 its figures
//   5742 an employee's salary (TRJEmpSal, row 111)
//   8570 loss of a key employee (TRJEmpLossExp, row 143)  +1 hiring charge  +2 severance
//   8580 defined-benefit contribution (TRJDBPContrib, row 118)  +1 contributions
//   payroll: 5741 the group payroll of the other employees (TRJEmplSW, row 152), 1925 pension plan
//   contributions (TRJCPP, row 112), 1926 employment insurance (TRJEmplIns, row 113), 8590 workers'
//   compensation (TRJWCB, row 114), 8591 pension estimate (TRJCPPGE, row 154), 8592 insurance
//   estimate (TRJEmplInsGeneral, row 153)
namespace corppools {
constexpr std::int32_t kCorpValue = 8500, kSBD = 8510, kRDTOH = 8520, kDonProps = 8530, kFilm = 8540, kITC = 8550,
                       kSheet = 8560, kSalary = 5742, kEmplLoss = 8570, kDBContrib = 8580;
constexpr std::int32_t kGroupPayroll = 5741, kPension = 1925, kInsurance = 1926, kCompensation = 8590,
                       kPensionEstimate = 8591, kInsuranceEstimate = 8592;
}  // namespace corppools
void AddCorpPoolEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- corporate residences and joint-venture shares ----
//   8000 a corporation's residential property (TRJResidence, row 107) with the building-and-land
//        children (child IDs 8000 x 100 + ..; its mortgage 800040)
//   8300 British Columbia (TRJResBC, row 92), 8301 Ontario (TRJResON, row 97), 8302 Quebec
//        (TRJResQC, row 99), 8303 Northwest Territories (TRJResNT, row 101)
//   8310 a joint-venture asset (TJQJVAsset, row 155) and 8320 a joint-venture rental property
//        (TJQJVRentProp, row 156), each with an ownership child (+1, entry type 8)
//   8330 a loan between corporations (TInterCorpLoan, row 195) and 8360 its receivable
//        (TInvInterCorpLoan, row 194), each with the mortgage 5000's role children at its offsets
//   8400 a corporation's disability policy (TCorpDInsurance, row 141) and 8420 its critical-illness
//        policy (TCorpCIInsurance, row 142), with the children of the policies 5380 and 5350
namespace corpmore {
constexpr std::int32_t kResidence = 8000, kResidenceRow = 107, kResidenceLoan = 800040;
constexpr std::int32_t kResBC = 8300, kResON = 8301, kResQC = 8302, kResNT = 8303;
constexpr std::int32_t kJVAsset = 8310, kJVRentProp = 8320;
constexpr std::int32_t kInterCorpLoan = 8330, kInterCorpReceivable = 8360;
constexpr std::int32_t kCorpDI = 8400, kCorpCI = 8420;
}  // namespace corpmore
void AddCorpMoreEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- tax-free, first-home, learning and profit-sharing savings plans ----
// Added by AddSavingsPlanEntries (which adds the registered plans first when missing):
//   the tax-free account 2333 gets the children of its room: -6297 contributions made (class
//        -36), limit (-35), tax (-37), deduction copy (-42), withdrawals (-30), "RRIFOverWDContrib",
//        -8750 contributions of unused room (TRetPlanCon, hint "ConUnused"); IDs 2333 x 100 + 40..
//   6401 first home savings account (TFHSA, row 224) and 6402 a second one: ownership (-1),
//        holdings (-3), interest (-4), dividends (-5), contributions (-11), their tax part (-51),
//        withdrawals (-23), transfer out (-22), transfers in (175), own dollars ("ConOwn"),
//        taxable withdrawal (-37), plan withdrawals (-30); child IDs entry x 100 + role
//   6420 first-home deduction (TFHSADeduction, row 230)
//   6430 employee profit-sharing plan (TEPSPPlan, row 231): ownership, holdings, interest,
//        dividends, contributions, tax part, withdrawals (-23), plan withdrawals (-30), transfers
//        in (175), employer contributions (-33), own and employer dollars, taxable dividends
//        (-74), interest (-75), capital gains (-76), cost base (-55), "Turnover rate"
//   6440 lifelong learning plan (TLLP, row 52) and 6445 home buyers' plan (THBP, row 53): +1
//        withdrawals (-1), +2 repayments (-2)
//   6460 retirement-plan tax data (TRRSPTaxInfo, row 51)
namespace savings {
constexpr std::int32_t kTFSA = 2333, kTFSAContrib = -6297, kTFSAUnused = -8750, kFHSA = 6401, kFHSA2 = 6402,
                       kFHSADed = 6420, kEPSPPlan = 6430, kLLP = 6440, kHBP = 6445, kTaxInfo = 6460;
constexpr std::int32_t kRowTFSA = 147, kRowFHSA = 224, kRowFHSADed = 230, kRowEPSPPlan = 231, kRowLLP = 52,
                       kRowHBP = 53, kRowTaxInfo = 51;
// The tax-free account's extra children: entry ID -(2333 x 100 + n).
enum TFSARole : std::int32_t { kLimit = 40, kTax, kDed, kDCPWD, kOverWD };
// The children of the first-home and profit-sharing plans: entry ID -(plan x 100 + n).
enum PlanRole : std::int32_t {
  kOwnership = 1, kHoldings, kInterest, kDividends, kContrib, kTaxContrib, kRetWD, kTransOut, kTransIn,
  kYourConD, kFHSATax, kPlanWD, kEmpContrib, kEmpConD, kTaxDiv, kTaxInt, kTaxCG, kACB, kTurnover
};
constexpr std::int32_t Child(std::int32_t Plan, std::int32_t n) { return -(Plan * 100 + n); }
}  // namespace savings
void AddSavingsPlanEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- insurance-needs scenarios ----
//   -4816 medical expenses (a plain item), 603 an item of the ending lists, 807 an item deleted
//   when it starts after the event, 9695 living costs (accounts "E1_LS_EN"); 1464 the life needs'
//   trial policy (TInsurance) with the roles of the policy 5200 at 146400 + role; the health
//   policies of AddHealthPolicyEntries beside them
namespace needs {
constexpr std::int32_t kMedExp = -4816, kEnding = 603, kEndOnly = 807, kLiving = 9695, kTrialPolicy = 1464;
// The living needs' trial policies, copies of the health policies 5380, 5350 and 5340 with their
// roles at the entry x 100 + the role's offset.
constexpr std::int32_t kTrialDI = 1475, kTrialCI = 1477, kTrialLTC = 2062;
}  // namespace needs
void AddNeedsEntries(zq::TEntries& Chart);
// ---- partnership and trust interests, family loans and the linked corporation's life policy ----
//   8700 a corporation's interest in a joint venture (TRJPartInt, row 108), 8730 the trust
//        product's interest (TGQTrustInt, row 167, hint "Trust Interest") and 8760 a partnership
//        interest held through the linked corporation (TJQPartInt, row 132): each with the
//        children of the shares 7000 at the same offsets (the tax benefit, class -24, at +12);
//        8760's liability (-41), expense (-42) and taxable income (-43) at +23, +24, +25
//   8790 a partnership's added capital (TPartnershipAddCapital, row 151), its income (-1) at +1
//   8800 a spousal mortgage (TSpousalMortgage, row 170), 8830 a student loan (TStudentMortgage,
//        row 171) and 8860 a loan to a beneficiary (TLoanToBenef, row 200): each with the mortgage
//        5000's role children at its offsets; 8800's issuer children interest (-20), income (-21),
//        payments (-22), obligation (-23) and prepayments (-24) at +20 to +24; 8830's deductible
//        interest (-30) at +20
//   8900 a life policy held through the linked corporation (TJQLIInsurance, row 157): +1
//        ownership (type 8), +2 insured persons (the TInsBenefits row), +3 benefit (-3),
//        +4 liabilities (-4), +5 premiums (-5), +6 taxable income (-6), +7 beneficiaries (type 47)
//   8950 an inventory (TInventory, row 197), 8951 a corporation's valuation method (TCorpValue,
//        row 85), 8952 a credit card (TCreditCard, row 21)
namespace corpint {
constexpr std::int32_t kRJPartInt = 8700, kGQTrustInt = 8730, kJQPartInt = 8760, kAddCapital = 8790;
constexpr std::int32_t kSpousal = 8800, kStudent = 8830, kLoanToBenef = 8860, kJQLIPolicy = 8900;
constexpr std::int32_t kInventory = 8950, kCorpValue = 8951, kCard = 8952;
}  // namespace corpint
void AddCorpInterestEntries(zq::TEntries& Chart);

}  // namespace zqtest

// ---- income funds and the defined-contribution plan ----
// Added by AddIncomeFundEntries (item class numbers are registry rows): 6330 "RRIF" (TRRIF),
// 6340 "LRIF" (TLRIF) and 6350 "DCP" (TDCP), each with the registered plan's children of
// AddRetPlanEntries (same role numbers, entry ID minus the plan's ID x 100 and the role) and the
// further roles: ownership of the next year (-2), transfers out (-22), withdrawals before
// conversion (-30), pension adjustment (-40), the child hinted "AutoOverWithdrawals" and a
// learning plan held in the plan (class 52, TLLP).
namespace zqtest {
namespace incomefunds {
constexpr std::int32_t kRRIF = 6330, kLRIF = 6340, kDCP = 6350;
constexpr std::int32_t kRowRRIF = 37, kRowLRIF = 38, kRowDCP = 49;
enum FundRole : std::int32_t { kOwnershipNext = 40, kTransOut, kDCPWD, kPA, kAutoOverWD, kLearningPlan };
constexpr std::int32_t Child(std::int32_t Plan, std::int32_t r) { return -(Plan * 100 + r); }
}  // namespace incomefunds
void AddIncomeFundEntries(zq::TEntries& Chart);
}  // namespace zqtest
// ---- retirement savings plans: the room, the deductions and the spousal attribution ----
// On top of the registered plans' block (AddRetPlanEntries), the savings plan 1239 gets the
// children of its own roles, each at -(1239 x 100 + n) for role n: the contributor's room (class
// -35), the type-coded yearly totals (-36), the taxable withdrawals (-37), the deduction panel
// (-42), the withdrawals before conversion (-30), the unused-room contributions (entry -8743,
// a contribution child) and a child hidden in plans imported from the corporate product (entry
// -5318). Beside it:
//   6450 the contributor's deduction (TRRSPDeduction, row 211)
//   6451 a profit-sharing plan (plain) whose employer contributions are its child -5417
//   866  the person items that keep a contributor's savings-plan settings (plain)
//   6453 an employee-income link (TPortfolioFundEmployeeIncome, row 213)
//   6454 a trust's individual pension plan contribution (TGQIPPContrib, row 210)
namespace zqtest {
namespace rrsp {
constexpr std::int32_t kDeduction = 6450, kDPSP = 6451, kDPSPEmployer = -5417, kPersonItems = 866,
                       kFundEmployeeIncome = 6453, kGQIPP = 6454, kUnusedLimit = -8743, kImportedHidden = -5318;
constexpr std::int32_t kRowRRSP = 50, kRowDeduction = 211, kRowFundEmployeeIncome = 213, kRowGQIPP = 210;
enum Role : std::int32_t { kLimit = 35, kTotals = 36, kTax = 37, kDedPanel = 42, kPreConversionWD = 30 };
constexpr std::int32_t Child(Role r) { return -(1239 * 100 + r); }
}  // namespace rrsp
void AddRRSPEntries(zq::TEntries& Chart);

}  // namespace zqtest

// ---- corporate pension plans ----
// Plans of a corporation, each with +1 contributions received (class -1), +2 a contribution for
// the group of other employees (plain), +3 a key-employee item (TRJKeyEmplExp, row 116) with
// +4 its contribution (plain), and +5 a defined-benefit contribution (TRJDBPContrib, row 118)
// with +6 its contributions (class -1):
//   8600 defined contribution (TRJDCP, row 115), 8610 defined benefit (TRJDBP, row 117),
//   8620 deferred profit sharing (TRJDPSP, row 121), 8630 group retirement savings (TRJRRSP,
//   row 126), 8640 employee profit sharing (TRJEPSP, row 131), 8650 supplementary pension
//   contributions (TRJSERP, row 127)
//   8660 a key employee's retirement-savings contribution (TRJKeyEmplExpRRSP, row 235)
//   8670 a supplementary-pension header (TRJSERPHdr, row 129) with +1 its benefits (row 128), which
//        has the pension-plan children ownership, withdrawals, total value, taxable income (both),
//        total income at pensions::Child(8671, role)
//   10700 individual pension plan (TRJIPPContrib, row 119): 10701 ownership (-1), 10702 next (-2),
//        10703 holdings (-3), 10704 interest (-4), 10705 dividends (-5), 10706 total value (-24),
//        10707 total income (-25), 10708 transfers in (-43), 10709 additional contributions (-44),
//        10710 fees (-46), 10711 non-registered additional contributions (-71), -1940 the employer's
//        contributions (row 219), -8125 the benefit (-45), 6134 the annuity it buys (TAnnuity) with
//        the children of the annuity 5600 at their offsets from 10800 (10801 ..)
//   10750 retirement compensation arrangement (TRJRCAContrib, row 120): 10751 .. 10761 the children
//        of 10701 .. 10711 but the transfers in and fees, 10760 the employee's contributions (plain,
//        I_M 1944), -1943 the employer's contributions (row 219), -8143 withdrawals (-48), -8160 the
//        refundable tax account (-47), -8159 its refunds (-46), -8139 the benefit (-45)
namespace zqtest {
namespace corppension {
constexpr std::int32_t kDCP = 8600, kDBP = 8610, kDPSP = 8620, kGroupRRSP = 8630, kEPSP = 8640, kSERP = 8650;
enum PlanChild : std::int32_t { kReceived = 1, kGroupContrib, kKeyEmployee, kKeyContrib, kDBContrib, kDBContribPays };
constexpr std::int32_t kKeyRRSP = 8660, kSERPHdr = 8670;
constexpr std::int32_t kIPP = 10700, kRCA = 10750, kEmployeeContrib = 10760, kIPPAnnuity = 6134,
                       kIPPAnnuityChildren = 10800;
constexpr std::int32_t kIPPContrib = -1940, kIPPBenefit = -8125, kRCAContrib = -1943, kRCAWithdrawals = -8143,
                       kRCATaxAccount = -8160, kRCARefunds = -8159, kRCABenefit = -8139;
}  // namespace corppension
void AddCorpPensionEntries(zq::TEntries& Chart);

}  // namespace zqtest

// ---- the linked corporation's shares, corporate debts, shareholder loans, joint ventures ----
// Root entries (each child at the root's ID + its number; entry types 8 ownership, 9 buy-sell and
// 47 beneficiaries):
//   9700 an issued debt (TCorpDebt, row 139): +1 liability (-1), +2 received (-2), +3 interest
//        (-3), +4 principal (-4), +5 redemptions (-5)
//   9710 a debt held in a corporation of the plan (TCCDebt, row 137): +1 ownership, +2 buy-sell,
//        +3 "S", +4 "CG", +5 interest (-21), +6 principal (-32, CDA), +7 redemptions (-40)
//   9730 a debt of the linked corporation (TJQDebt, row 138): +1 ownership, +2 buy-sell, +3 "S",
//        +4 interest (-21), +5 hint "Redeem"
//   9740 shares of the linked corporation (TJQShares, row 125): +1 ownership, +2 buy-sell, +3 "S",
//        +4 "CG", +5 "CG50", +6 "CGDD", +7 "ACB", +8 dividends (-21), +9 losses (-23), +10 low-rate
//        dividends (-31), +11 capital dividends (-32), +12 redemption notes (-38), +13 hint
//        "Unprorated Dividends", +14 hint "Auto Withdrawals Dividends", +15 beneficiaries (47);
//        and -6391 note-paid dividends (-33), -6392 cash-paid dividends (-34), -9209 promissory
//        notes, -9300 their interest
//   9770 the holder's loan to the linked corporation (TLoanToCorp, row 205) and 9785 the
//        corporation's loan from a shareholder (TRJLoanFromShareholderForCDADeclared, row 204),
//        each with the line roles of the line of credit 5300 (+1 .. +10); 9785 also +11 hint
//        "Sharesholder Asset" and +12 hint "Sharesholder Income"
//   9800 a venture's ownership (TJVOwnership, row 86): +1 .. +5 classes -1 .. -5, +6 amounts paid
//        (TPartnershipPaid, row 212)
//   9810 a venture's asset (TJVAsset, row 109): +1 ownership, +2 income (accounts "I,I1_JVA")
//   9840 an interest in a venture of the linked corporate plan (TJQJVInt, row 134): +1 ownership,
//        +2 per-owner values (-1), +3 and +4 income (-2), +5 beneficiaries (47)
//   9880 a partner's interest in a venture (TRJPartInt, row 108): +1 ownership
namespace zqtest {
namespace corplink {
constexpr std::int32_t kCorpDebt = 9700, kCCDebt = 9710, kJQDebt = 9730, kJQShares = 9740, kLoanToCorp = 9770,
                       kLoanFromShareholder = 9785, kJVOwnership = 9800, kJVAsset = 9810, kJQJVInt = 9840,
                       kPartInt = 9880;
constexpr std::int32_t kNotePaid = -6391, kCashPaid = -6392, kPromNotes = -9209, kPromNotesInt = -9300;
}  // namespace corplink
void AddCorpLinkEntries(zq::TEntries& Chart);
}  // namespace zqtest
// ---- pension plans and the education savings plan ----
// Added to a chart by AddPensionPlanEntries (rows are the registry rows of the classes; each child's
// entry ID is minus the plan's ID x 100 and its role number, except the pension plan's
// additional-contribution entry 1222):
//   1200 "Defined benefit plan" (TDBP), 1205 "Profit sharing plan" (TDPSP), 1220 "Individual
//   pension plan" (TIPP): the registered-plan children (ownership -1, holdings -3, interest -4,
//   dividends -5, contributions -11, withdrawals -23, total value -24, taxable income -14 and -16,
//   employer contributions -33, total income -25, total expense -27 and -47, lump sums -26, the
//   contribution children "ConOwnPcnt", "ConOwn", "ConEmpPcnt", "ConEmp") and the pension
//   adjustment (-40); the pension plan also insurance (-42, accounts "I1_INS_L"), past income
//   (-43), government pension (-67), additional contributions (-49) and its beneficiaries (entry
//   type 47, accounts "PEWILLxSxExl"; and accounts "PEWILLxB"); the profit sharing plan its value (-34),
//   its distribution terms ("DPSP terms", an entry that stores nothing) and
//   distributions (-35); the individual plan its additional contribution (entry 1222).
//   1210 the commuted transfer (TDBPCommute), made as a child of a pension plan by the tests.
//   1068 and 1070 "RESP" (TRESP): ownership -1, next -2, holdings -3, interest -4, contributions
//   -11, withdrawals -13, taxable -14, current holdings -15, additional tax -16, planned
//   contributions -17, total value -24, accumulated income paid -52, "Residue" (the transfer out)
//   the beneficiaries (entry type 47) and the past values (panel 27).
namespace zqtest {
namespace pensions {
constexpr std::int32_t kDBP = 1200, kDPSP = 1205, kCommute = 1210, kIPP = 1220, kIPPAddContrib = 1222,
                       kRESP = 1068, kRESP2 = 1070;
// Registry rows of the classes.
constexpr std::int32_t kRowDBP = 46, kRowDPSP = 39, kRowIPP = 48, kRowCommute = 192, kRowRESP = 30;
enum Role : std::int32_t {
  kOwnership = 1, kHoldings, kInterest, kDividends, kContrib, kRetWD, kTotalValue, kTaxInc, kTaxInc1,
  kEmpContrib, kTotalIncome, kTotalExpense, kTotalExpense1, kLumpSumm, kYourCon, kYourConD, kEmpCon, kEmpConD,
  kRRSPPA, kInsurance, kPastInc, kGovPension, kAddContrib, kDPSPVal, kDPSPWD,
  // the education savings plan
  kNext = 40, kWithdraw, kCurrHold, kContribPnl, kTaxTransfer, kTransOut, kBenefs, kPastValues,
  // the pension plan's will beneficiaries (its kBenefs child is the beneficiaries panel)
  kWillBenefs,
  // the profit sharing plan's distribution terms ("DPSP terms", stored with nothing)
  kDPSPTerms
};
constexpr std::int32_t Child(std::int32_t Plan, Role r) { return -(Plan * 100 + r); }
}  // namespace pensions
void AddPensionPlanEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- corporate needs: the buyer's holding a buy-back creates ----
//   1090 a holding in a class of the plan (TCCShares, row 84): a copy of the holding 7400, its
//        n-th child at 109000 + n; AddShareClassEntries must have run first
//   677  a corporation's business (TBusiness): a copy of the business 727, its n-th child at
//        67700 + n; AddPersonalEntries must have run first
namespace corpneeds {
constexpr std::int32_t kBuyBackHolding = 1090, kCorpBusiness = 677;
}  // namespace corpneeds
void AddCorpNeedsEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- the Canadian personal engine: taxable sums of entries ----
// Added by AddKXEngineEntries (plain items, row 0, storing pays):
//   59100 "Dividend income" (pay kind FP_DIV, accounts "TI_XX")
//   59101 "Interest income" (accounts "TI_XX")
//   601 "Employment income" (unless the chart has it), -8789 "Additional fees" (a person's
//   additional fees of the year)
namespace kxengine {
constexpr std::int32_t kDividends = 59100, kInterest = 59101, kEmployment = 601, kAdditionalFees = -8789;
}  // namespace kxengine
void AddKXEngineEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- the US edition's personal engine ----
// Added by AddUSEngineEntries (plain items, row 0, storing pays; each posts to the accounts named):
//   2136 Persons of the year ("2136": the persons the engine visits each year, by the payers)
//   2401 Wages ("TW2s1,I")     2402 Business receipts ("TCs1,I")     2403 Other assets ("A")
//   -3325, -3326, -3327 gifts not yet deducted of the 50 %, 30 % and conservation kinds, by year
//        (manual values of the past years)
//   6182 Winnings (setting "PrevWinnings")
namespace usengine {
constexpr std::int32_t kPersons = 2136, kWages = 2401, kBusiness = 2402, kAssets = 2403, kGifts50 = -3325,
                       kGifts30 = -3326, kGiftsQCC = -3327, kWinnings = 6182;
}  // namespace usengine
void AddUSEngineEntries(zq::TEntries& Chart);

// ---- corporate projection driver ----
//   895 a Saskatchewan residence of a corporation (TRJResSK, row 100)
//   852 the adjusted aggregate investment income of the year before the projection (a plain item
//       whose settings "UseAdjAggIncPrevYear" and "AdjAggIncPrevYear" the engine reads)
namespace corpdriver {
constexpr std::int32_t kSaskatchewan = 895, kSaskatchewanRow = 100, kAdjAggIncome = 852;
}  // namespace corpdriver
void AddCorpDriverEntries(zq::TEntries& Chart);
// ---- queries of the corporate and trust projections ----
// Added by AddProjectionQueryEntries (AddTrustEntries must have run first):
//   -8896 a trust's distributions item (TTrustDistributions, row 221) with the allocations
//         -88960 eligible dividends, -88962 income, -88963 capital, -88964 cash,
//         -88965 promissory-note cash (TTrBenefAllocation, row 165, "IncomeType" n = -88960 - n)
//   -8200 a corporation's automatic-withdrawal dividends, -1044 its capital dividends declared,
//         -7313 its cash dividends and -7314 its promissory-note cash dividends (TCDiv, row 104)
//   6156  a loan from a shareholder for capital dividends declared
//         (TRJLoanFromShareholderForCDADeclared, row 204) with the line roles of the line of
//         credit (+1 .. +10), +11 hint "Sharesholder Asset" and +12 hint "Sharesholder Income"
//   5778  a line of credit that is a withdrawal source of a corporation (TLineOfCredit, row 19)
//         with the line roles (+1 .. +10)
namespace projq {
constexpr std::int32_t kTrustDistributions = -8896;
constexpr std::int32_t DistAlloc(int IncomeType) { return -88960 - IncomeType; }
constexpr std::int32_t kAutoWDDividends = -8200, kCDADeclared = -1044, kCashDividends = -7313,
                       kPNCashDividends = -7314, kCDALoan = 6156, kSourceLine = 5778;
}  // namespace projq
void AddProjectionQueryEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- trust projection: settlor portfolios and expenses that distribute personally ----
// Added by AddTrustProjectionEntries:
//   6242 a settlor's portfolio of a trust (row 4, TPortfolio) with -624201 Ownership (class -1)
//   544  a personal expense of a trust (row 0, stores pays)
//   806  another expense of a trust (row 0, stores pays), entry setting "PersDistrPercent=50"
//   8880 Manitoba (TRJResMB, row 93), 8881 Nova Scotia (TRJResNS, row 96), 8882 Yukon (TRJResYT,
//        row 103): a trust's residence
namespace trustproj {
constexpr std::int32_t kSettlorPortfolio = 6242, kPersonalExpense = 544, kOtherExpense = 806;
constexpr std::int32_t kResMB = 8880, kResNS = 8881, kResYT = 8882;
}  // namespace trustproj
void AddTrustProjectionEntries(zq::TEntries& Chart);

}  // namespace zqtest

namespace zqtest {
// ---- corporate engine, declared dividends and notes ----
// Added by AddCorpDeclaredDividendEntries (dividend items, row 104, TCDiv):
//   -1044 capital dividends declared   -1046 eligible dividends declared   -1047 other dividends
//   -7313 payments reducing a year's declared amount   -7314 notes outstanding and notes paid
namespace corpdecl {
constexpr std::int32_t kCDA = -1044, kGRIP = -1046, kLRIP = -1047, kNotesReduce = -7313, kNotesPaid = -7314,
                       kRow = 104;
}  // namespace corpdecl
void AddCorpDeclaredDividendEntries(zq::TEntries& Chart);
}  // namespace zqtest

namespace zqtest {
// ---- corporate engine, provincial tax ----
// Added by AddCorpProvinceEntries: the residences of a corporation in the provinces and
// territories no other block gives, the provinces under their entry IDs of the province table
// (Nunavut's 5614 is taken in the chart):
//   885 Alberta (TRJResAB, row 91), 888 New Brunswick (TRJResNB, row 94), 889 Newfoundland and
//   Labrador (TRJResNL, row 95), 893 Prince Edward Island (TRJResPE, row 98), 8886 Nunavut
//   (TRJResNU, row 102)
namespace corpprov {
constexpr std::int32_t kResAB = 885, kResNB = 888, kResNL = 889, kResPE = 893, kResNU = 8886;
}  // namespace corpprov
void AddCorpProvinceEntries(zq::TEntries& Chart);
// ---- trust plans end to end: the trusts of the years, income, residence, allocation types ----
// Added by AddTrustPlanEntries (AddProjectionQueryEntries must have run first for the allocations):
//   9960 the trusts of each year (row 0, stores pays, accounts "PF": a pay of 1 per trust and year)
//   9961 a trust's Canadian interest (row 0, stores pays, accounts "I,T8s7pr": cash income and
//        schedule 8's Canadian interest)
//   9962 a trust's other expense (row 0, stores pays, accounts "E")
//   9963 a header of a trust's items (row 0, stores owners: its children's owners are stored with it)
//   892  Ontario (TRJResON, row 97, stores pays): a trust's residence (added once)
//   the trust distributions' allocations of the types the query block leaves out:
//   -88961 ordinary dividends, -88966 capital gains, -88967 capital dividends, -88968 small-business
//   shares, -88970 business income (TTrBenefAllocation, row 165, "IncomeType" n)
namespace trustplan {
constexpr std::int32_t kTrustsOfYears = 9960, kInterest = 9961, kExpense = 9962, kHeader = 9963, kResON = 892;
}  // namespace trustplan
void AddTrustPlanEntries(zq::TEntries& Chart);
}  // namespace zqtest

namespace zqtest {
// ---- corporate plans end to end: the corporations of the years, sales, residence ----
// Added by AddCorpPlanEntries:
//   9970 the corporations of each year (row 0, stores pays, accounts "PF": a pay of 1 per
//        corporation and year)
//   9971 a corporation's sales (row 0, stores pays, accounts "I,T125s8000": cash income and the
//        income statement's sales)
//   892  Ontario (TRJResON, row 97, stores pays): a corporation's residence (added once)
namespace corpplan {
constexpr std::int32_t kCorporationsOfYears = 9970, kSales = 9971, kResON = 892;
}  // namespace corpplan
void AddCorpPlanEntries(zq::TEntries& Chart);
// ---- Canadian personal plans end to end ----
// Added by AddKXPlanEntries (plain items, row 0, storing pays; each posts to the accounts named):
//   2136 Persons of the year ("2136", the same entry as the US block's; added once)
//   9970 Employment earnings ("I,TI1_GE,TI_EMP,TD_CPP1,EMPI,601": cash, employment income, line
//        101, the pensionable and the insurable earnings, the employment that earns the Canada
//        employment amount)
//   9971 An eligible pension ("I,TI_XX,TI_PEN1": cash, other income and the pension of 65 and over)
//   9972 Old age security received ("I,TI_XX,OAS")
//   9973 Living expenses ("E")       9974 Other taxable income ("I,TI_XX")
namespace kxplan {
constexpr std::int32_t kPersons = 2136, kEmployment = 9970, kPension = 9971, kOAS = 9972, kExpenses = 9973,
                       kOtherIncome = 9974;
}  // namespace kxplan
void AddKXPlanEntries(zq::TEntries& Chart);
}  // namespace zqtest
