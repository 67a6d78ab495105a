#include "tests/common/CorpusPlans.h"

#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"

namespace zqtest::corpus {

using namespace zq;

namespace {

constexpr std::int32_t kOntario = 892;
// The headers of the plain yearly items; each has one child entry, which holds the pays.
constexpr std::int32_t kResidences = 880, kPersons = 9900, kEmployment = 9910, kPension = 9920, kOAS = 9930,
                       kExpenses = 9940, kOtherIncome = 9950;

}  // namespace

void SetMortgageTerms(TFinItem* Mortgage, double Value, std::int32_t Amort, double Rate, std::uint8_t RepayType,
                      std::int32_t FirstYear) {
  auto* m = ItemAs<TMortgage>(Mortgage);
  auto terms = std::make_unique<TLoanProps>();
  terms->Hash = "H1";
  terms->LoanValue = Value;
  terms->LoanStart = EncodeDate(FirstYear, 1, 1);
  terms->Amort = Amort;
  terms->IntRate = terms->RemIntRate = Rate;
  terms->RepayType = TRepayType(RepayType);
  terms->Freq = terms->RemFreq = MF_M;
  terms->ExpInflKoef = 1;
  for (TFinItem* ch : m->Children)
    if (ch->Entry()->fHint == "Prepayments") ch->SpecProps().SetValue("LOANHASH", "H1");
  m->SetValue(Value);
  m->ClearLoans();
  m->AddLoan(std::move(terms));
  m->AfterLoaded();
}

namespace {

using kit::Loaded;
using kit::OwnedYears;

// A plain yearly item of the header entry, owned by Owner: its child of the header's child entry
// holds Value a year from First to Last, paid by the payers (Owner when none are given).
TFinItem* Yearly(PlanFixture& F, std::int32_t HeaderID, TParticipant* Owner, std::int32_t First, std::int32_t Last,
                 double Value, std::vector<std::pair<TParticipant*, double>> Payers = {}) {
  TFinItem* header = F.NewItem(HeaderID);
  header->ItemOwners = std::make_unique<TItemOwners>();
  header->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
  header->SetdtStart(EncodeDate(kFirst, 1, 1));
  header->SetdtEnd(EncodeDate(kLast, 12, 31));
  TEntry* e = header->Entry()->Children.Get(0);
  TFinItem* fi = F.NewItem(e, header);
  fi->SetAccounts(e->Accounts);
  fi->SetdtStart(header->dtStart());
  fi->SetdtEnd(header->dtEnd());
  if (Payers.empty()) Payers = {{Owner, 100}};
  for (std::int32_t y = First; y <= Last; ++y) {
    TPay* pay = F.AddPay(fi, y, Value);
    for (const auto& [p, share] : Payers) pay->AddShare(p, share);
  }
  return fi;
}

// An account of the entry worth Value on 1 January 2024, earning nothing, its cash kept in the
// owner's main bank account, a source of the automatic withdrawals of that order.
TPortfolio* Account(PlanFixture& F, std::int32_t EntryID, TParticipant* Owner, double Value, std::int32_t Order) {
  auto* a = ItemAs<TPortfolio>(Loaded(F, EntryID, Owner, kFirst));
  const char* kBank = "5|0||0";
  OwnedYears(F, a->Ownership, Owner, kFirst, kBank);
  a->fValue = Value;
  a->SetStatementDate(EncodeDate(kFirst, 1, 1));
  a->CURHOLD = kBank;
  a->Rate = 0;
  a->ItemRETAUTOWD = a->ItemASSETAUTOWD = true;
  a->SpecProps().SetValue("AUTOWDORD", std::to_string(Order));
  return a;
}

TParticipant* Child(PlanFixture& F, std::int32_t ID, const char* Name, std::int32_t Born) {
  auto p = std::make_unique<TParticipant>();
  p->ID = ID;
  p->UID = std::uint32_t(5000 + ID);
  p->fStatus = 2;
  p->fRelStatus = 4;
  p->fFirstName = Name;
  p->Gender = Born % 2 ? FEMALE : MALE;
  p->fBirthday = EncodeDate(Born, 6, 1);
  p->LifeExp = EncodeDate(kLast + 1, 6, 1);
  p->SetTaxStatus(5);
  TParticipant* raw = p.get();
  F.Model->Participants.Add(std::move(p));
  return raw;
}

}  // namespace

TKXCouple MakeKXCouple(PlanFixture& F) {
  TKXCouple c;
  TModelData& md = *F.Model;
  kit::NewPlanSettings(F);
  F.RemoveBodies();
  md.Participants.Delete(md.Participants.IndexOf(F.Kid));
  F.Kid = nullptr;
  c.Paul = F.Paul;
  c.Mary = F.Mary;
  c.Paul->fLastName = c.Mary->fLastName = "Tremblay";
  for (TParticipant* p : {c.Paul, c.Mary}) {
    p->SetTaxStatus(1);
    p->LifeExp = EncodeDate(kLast + 1, 6, 1);
    // The automatic withdrawals draw from the registered plans and from the other assets.
    p->SetTaxVal(TAX_RETWDAUTO, 1);
    p->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }
  c.Children = {Child(F, 40, "Emma", 2015), Child(F, 41, "Louis", 2017)};
  std::vector<TParticipant*> persons = {c.Paul, c.Mary, c.Children[0], c.Children[1]};
  // Where each person lives: Ontario since 2000.
  for (TParticipant* p : persons) {
    TFinItem* header = F.NewItem(kResidences);
    header->ItemOwners = std::make_unique<TItemOwners>();
    header->ItemOwners->AddShare(p, kOwnerFlagOwner);
    header->SetdtStart(EncodeDate(2000, 1, 1));
    header->SetdtEnd(EncodeDate(kLast, 12, 31));
    TFinItem* res = F.NewItem(kOntario, header);
    res->SpecProps().SetValue("OWN", std::to_string(p->ID));
    res->SetdtStart(header->dtStart());
    res->SetdtEnd(header->dtEnd());
    F.AddPay(res, 2000, 0, {{p, 100}});
  }
  md.LoadResidences();

  // The persons of each year, in equal shares: the household's item, the couple's jointly, so that
  // it runs to the end of the last of their lives whichever of them dies first.
  std::vector<std::pair<TParticipant*, double>> shares;
  for (TParticipant* p : persons) shares.emplace_back(p, 100.0 / double(persons.size()));
  kit::HeldJointly(Yearly(F, kPersons, c.Paul, kFirst, kLast, 1, shares), {c.Paul, c.Mary});

  // Each principal's main bank account, empty at the start and earning nothing; its ownership
  // (the cash position) holds a pay of its owner's each year.
  for (TParticipant* p : {c.Paul, c.Mary}) {
    TFinItem* bank = F.NewItem(948);
    bank->ItemOwners = std::make_unique<TItemOwners>();
    bank->ItemOwners->AddShare(p, kOwnerFlagOwner);
    bank->SetdtStart(EncodeDate(kFirst, 1, 1));
    bank->SetdtEnd(EncodeDate(kLast, 12, 31));
    for (const auto& e : F.Entry(948)->Children) F.NewItem(e.get(), bank);
    bank->AfterLoaded();
    if (bank->Ownership) OwnedYears(F, bank->Ownership, p, kFirst);
    c.Banks.push_back(bank);
  }

  // Work, pensions and government benefits.
  Yearly(F, kEmployment, c.Paul, kFirst, kRRSPStart - 1, 90000);
  Yearly(F, kEmployment, c.Mary, kFirst, kRetired - 1, 60000);
  Yearly(F, kPension, c.Paul, kRRSPStart, kLast, 24000);
  Yearly(F, kOAS, c.Paul, kRRSPStart, kLast, 8400);
  Yearly(F, kOAS, c.Mary, kRetired, kLast, 8400);
  // The living expenses, shared by the two.
  TFinItem* living = Yearly(F, kExpenses, c.Paul, kFirst, kRetired - 1, 101000, {{c.Paul, 50}, {c.Mary, 50}});
  for (std::int32_t y = kRetired; y <= kLast; ++y)
    F.AddPay(living, y, 24000 + 2 * 8400 + kRetiredShortfall, {{c.Paul, 50}, {c.Mary, 50}});

  // The savings: the investment account drawn first, the retirement savings plan second; the
  // plan pays its minimum withdrawal of each year from Paul's 65th year.
  auto* investments = Account(F, 2232, c.Mary, 80000, 1);
  auto* rrsp = Account(F, 1239, c.Paul, 150000, 2);
  rrsp->WDSTART = kRRSPStart - 1970;
  rrsp->SpecProps().SetValue("MINMAX", "0");
  for (TPortfolio* a : {investments, rrsp}) a->ApplyRate();
  c.Investments = investments;
  c.Rrsp = rrsp;

  // The residence, bought in 2020 for its value, which does not grow.
  const double homeValue = 600000;
  auto* home = ItemAs<TAsset>(Loaded(F, 1, c.Paul, 2020));
  OwnedYears(F, home->Ownership, c.Paul, 2020);
  home->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(homeValue));
  home->SetValue(homeValue);
  home->BuySell->SetValue(homeValue);
  F.AddPay(home->BuySell, 2020, homeValue, {{c.Paul, 100}});
  home->ApplyRate();
  c.Home = home;

  // The mortgage on it: 200,000 from 1 January 2020, blended monthly payments over 20 years at 4 %.
  const double loan = 200000;
  auto* m = ItemAs<TMortgage>(Loaded(F, 5000, c.Paul, 2020));
  SetMortgageTerms(m, loan, 20, 4, RepayBLND);
  OwnedYears(F, m->Ownership, c.Paul, 2020);
  m->CalcAll();
  c.Mortgage = m;

  // Every other family the chart offers a person, added as the planner's screen adds it: the
  // entry's item with its default children and settings for its owner. Louis is disabled, and
  // his disability savings plan is his own.
  c.Children[1]->SetDisabled(true);
  for (const auto& [id, owner] : OtherFamilies(c)) {
    TFinItem* fi = md.AddEntry(nullptr, id, owner->ID);
    if (fi) c.Others.push_back(fi);
  }
  // Mary's tax-free savings account of 20,000, earning nothing, drawn after her investment account.
  auto* tfsa = Account(F, 2333, c.Mary, 20000, 2);
  tfsa->ApplyRate();
  c.Tfsa = tfsa;
  // Mary's other taxable income of 1,200 a year while she works.
  Yearly(F, kOtherIncome, c.Mary, kFirst, kRetired - 1, 1200);
  c.Items = md.Count();
  return c;
}

std::vector<std::pair<std::int32_t, TParticipant*>> OtherFamilies(const TKXCouple& c) {
  TParticipant* paul = c.Paul;
  TParticipant* mary = c.Mary;
  TParticipant* louis = c.Children[1];
  return {
      // loans, the line of credit, the bank accounts and the card
      {5020, paul}, {5040, paul}, {5080, mary}, {5100, mary}, {9500, paul}, {9300, mary}, {9310, paul}, {9320, paul},
      // insurance policies
      {9540, paul}, {9560, mary}, {9580, paul}, {1464, mary}, {1475, paul}, {1477, mary}, {2062, paul},
      // the rental and the other capital assets
      {1080, paul}, {9400, mary}, {9420, paul}, {9440, mary},
      // registered plans and accounts, pensions and government benefits
      {1307, mary}, {1444, paul}, {1448, mary}, {1449, mary}, {1200, paul}, {1202, mary},
      {9860, paul}, {9820, mary}, {9830, paul}, {9800, mary}, {9810, paul}, {5098, mary}, {9840, mary},
      {9870, paul}, {9850, louis},
      // share plans and stock options, the business, education, the will, annuities
      {6210, paul}, {6215, paul}, {615, mary}, {6800, paul}, {6810, mary}, {-2483, paul}, {9100, paul},
      {9130, mary}, {9160, paul}, {9190, mary},
  };
}

void GrowKXCouple(PlanFixture& F, const TKXCouple& Couple, int Items) {
  TModelData& md = *F.Model;
  // The further accounts are not drawn by the automatic withdrawals: the couple draws as before.
  auto notDrawn = [](TPortfolio* a) {
    a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
    a->SpecProps().SetValue("AUTOWDORD", "0");
    return a;
  };
  for (int i = md.Count() - Couple.Items; md.Count() < Items; ++i) {
    TParticipant* who = i / 8 % 2 ? Couple.Mary : Couple.Paul;
    const double small = 1000 + 10 * (i % 50);
    switch (i % 8) {
      case 0: notDrawn(Account(F, 2232, who, 5 * small, 0))->ApplyRate(); break;
      case 1: {
        auto* rrsp = notDrawn(Account(F, 1239, who, 10 * small, 0));
        rrsp->WDSTART = 65;  // the owner's age
        rrsp->SpecProps().SetValue("MINMAX", "0");
        rrsp->ApplyRate();
        break;
      }
      case 2: {
        auto* cottage = ItemAs<TAsset>(Loaded(F, 9400, who, 2020));
        const double value = 50 * small;
        OwnedYears(F, cottage->Ownership, who, 2020);
        cottage->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(value));
        cottage->SetValue(value);
        cottage->BuySell->SetValue(value);
        F.AddPay(cottage->BuySell, 2020, value, {{who, 100}});
        cottage->ApplyRate();
        break;
      }
      case 3: {
        auto* loan = ItemAs<TMortgage>(Loaded(F, 5080, who, 2020));
        SetMortgageTerms(loan, 5 * small, 10, 5, RepayBLND);
        if (loan->Ownership) OwnedYears(F, loan->Ownership, who, 2020);
        loan->CalcAll();
        break;
      }
      case 4: {
        TFinItem* policy = Loaded(F, 9540, who, kFirst);
        if (policy->Ownership) OwnedYears(F, policy->Ownership, who, kFirst);
        break;
      }
      case 5: Yearly(F, kOtherIncome, who, kFirst, kLast, small / 2); break;
      case 6:
        Yearly(F, kExpenses, who, kFirst, kLast, small / 2, {{Couple.Paul, 50}, {Couple.Mary, 50}});
        break;
      default: notDrawn(Account(F, 2333, who, 2 * small, 0))->ApplyRate(); break;
    }
  }
}

void GrowMixed(PlanFixture& F, const TKXCouple& Couple, int Items) {
  constexpr std::int32_t kExpenses = 9940, kOtherIncome = 9950;
  TModelData& md = *F.Model;
  auto notDrawn = [](TPortfolio* a) {
    a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
    a->SpecProps().SetValue("AUTOWDORD", "0");
    return a;
  };
  auto loan = [&](std::int32_t Entry, TParticipant* Who, double Value, std::int32_t Amort, double Rate) {
    auto* m = ItemAs<TMortgage>(kit::Loaded(F, Entry, Who, 2020));
    SetMortgageTerms(m, Value, Amort, Rate, RepayBLND);
    if (m->Ownership) kit::OwnedYears(F, m->Ownership, Who, 2020);
    m->CalcAll();
  };
  for (int i = md.Count() - Couple.Items; md.Count() < Items; ++i) {
    TParticipant* who = i / 10 % 2 ? Couple.Mary : Couple.Paul;
    const double small = 1000 + 10 * (i % 50);
    switch (i % 10) {
      case 0: loan(5000, who, 40 * small, 25, 4.5); break;
      case 1: {
        auto* home = ItemAs<TAsset>(kit::Loaded(F, 1, who, 2020));
        const double value = 100 * small;
        kit::OwnedYears(F, home->Ownership, who, 2020);
        home->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(value));
        home->SetValue(value);
        home->BuySell->SetValue(value);
        F.AddPay(home->BuySell, 2020, value, {{who, 100}});
        home->ApplyRate();
        break;
      }
      case 2: {
        TFinItem* policy = kit::Loaded(F, 9540, who, kFirst);
        if (policy->Ownership) kit::OwnedYears(F, policy->Ownership, who, kFirst);
        break;
      }
      case 3: {
        // As its screen adds it (its default tiers of interest), holding a balance.
        if (auto* savings = ItemAs<TBankAccount>(md.AddEntry(nullptr, 9300, who->ID))) {
          savings->SpecProps().SetValue("BAL", FloatToStrDot(3 * small));
          savings->CalcAll();
        }
        break;
      }
      case 4: {
        auto* rrsp = notDrawn(kit::Account(F, 1239, who, 10 * small, 0));
        rrsp->WDSTART = 65;  // the owner's age
        rrsp->SpecProps().SetValue("MINMAX", "0");
        rrsp->ApplyRate();
        break;
      }
      case 5: notDrawn(kit::Account(F, 2232, who, 5 * small, 0))->ApplyRate(); break;
      case 6: kit::Yearly(F, kOtherIncome, who, kFirst, kLast, small / 2); break;
      case 7: kit::Yearly(F, kExpenses, who, kFirst, kLast, small / 2, {{Couple.Paul, 50}, {Couple.Mary, 50}}); break;
      case 8: notDrawn(kit::Account(F, 2333, who, 2 * small, 0))->ApplyRate(); break;
      default: loan(5080, who, 5 * small, 10, 5); break;
    }
  }
}

void RecalcAsPlanner(TModelData& md) { md.CalcBalance(-1, true, false, true); }

std::string BalanceRecord(const TBalance& B) {
  std::map<std::tuple<std::string, std::int32_t, std::int32_t>, double> values;
  for (int i = 0; i < B.Count(); ++i) {
    const TAccount* a = B.GetAccount(i);
    for (int j = 0; a && j < a->Count(); ++j) {
      const TAccountDate* d = a->AccountDate(j);
      for (const TAccountVal* v : *d) values[{B.Strings(i), d->Year, v->PeopleID}] = v->Val();
    }
  }
  std::string out;
  char buf[64];
  for (const auto& [key, v] : values) {
    std::snprintf(buf, sizeof buf, " %d %d %.17g\n", std::get<1>(key), std::get<2>(key), v == 0 ? 0.0 : v);
    out += std::get<0>(key);
    out += buf;
  }
  return out;
}

std::string PlanFileBalances(TProduct Product, const std::string& FileName) {
  TModelInfoRec info;
  // A plan edited before: the recalculation stamps its balance with this time.
  info.LastEdit = 45000.5;
  PlanFixture f(Product, "", nullptr, &info);
  f.Model = std::make_unique<TModelData>(Product, &info, nullptr, nullptr, nullptr, FileName, f.Chart.get());
  f.Model->Load();
  TCurrentModelGuard current(f.Model.get());
  RecalcAsPlanner(*f.Model);
  return BalanceRecord(*f.Model->Balance);
}

std::string GrownBalances() {
  std::string out;
  for (int n : kRecordedGrownSizes) {
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    PlanFixture f(PROD_KX, "", nullptr, &info);
    GrowKXCouple(f, MakeKXCouple(f), n);
    RecalcAsPlanner(*f.Model);
    out += "# items " + std::to_string(n) + "\n" + BalanceRecord(*f.Model->Balance);
  }
  return out;
}

const std::vector<TCorpusPlan>& CorpusPlans() {
  static const std::vector<TCorpusPlan> plans = {
      {"kx_couple", PROD_KX,
       "An Ontario couple with two children, the younger disabled: employment, an employer's pension and old age "
       "security, a main bank account each, a retirement savings plan, an investment account and a tax-free "
       "savings account holding money, a residence and its mortgage; beside them an item of every other family "
       "the default chart offers a person, as its screen adds it (the loans, the line of credit, the bank "
       "accounts and the card, the life and health policies, the rental, the cottage, the vehicle and the "
       "collectibles, every other registered plan and account, the pensions and government benefits, the share "
       "purchase plan and the stock options, the business, the education and child care, the will, the "
       "annuities); retired from 2037, spending 30,000 a year more than its retirement income, the automatic "
       "withdrawals on.",
       [](PlanFixture& F) { MakeKXCouple(F); }},
      {"us_household", PROD_KXUS,
       "A US couple filing jointly with a dependent daughter: wages, social security, a main bank account each, an "
       "investment account, a residence and its mortgage; retired from 2037, spending 25,000 a year more than its "
       "social security, the automatic withdrawals on.",
       [](PlanFixture& F) { MakeUSHousehold(F); }},
      {"family_trust", PROD_GQ,
       "An Ontario inter vivos family trust with its settlor and three income beneficiaries (his wife and their two "
       "children): a main bank account of 100,000, interest income and trustee fees, its income distributed every "
       "year by the automatic distributions, half to the wife and a quarter to each child, and paid from the account.",
       [](PlanFixture& F) { MakeFamilyTrust(F); }},
      {"corporations", PROD_RJ,
       "An Ontario operating corporation claiming the small-business deduction and the holding corporation that "
       "owns all its common shares, held by two shareholders: sales, non-eligible dividends declared by each and "
       "not paid (what the holding corporation is owed by the operating one), the operating corporation valued "
       "at its equity (what the holding corporation's shares of it are worth), its opening retained earnings and "
       "refundable dividend tax, its loan paid off in 2029.",
       [](PlanFixture& F) { MakeCorporations(F); }},
  };
  return plans;
}

std::string CorpusReadme() {
  std::string r =
      "# Corpus of plans\n\n"
      "Real plans, one folder per plan holding its model file \"FinItems.dat\", made through the library's own "
      "calls on the product's default chart by `corpus_make` (tests/tools/corpus_make.cpp, built in the test "
      "configuration: `build/test/tests/tools/corpus_make corpus`). The tests make each plan again and compare "
      "it with the file here, so a change of the plans or of the model file is made here by running the command "
      "again. The sample installation copies every plan of this folder.\n\n"
      "Beside each model file, \"Balances.txt\" records the plan's balance as a planner's recalculation leaves it "
      "(forced, the adjusting steps and the automatic-withdrawal solver on): one line a person value, "
      "\"<account> <year> <person> <value>\"; \"GrownBalances.txt\" records the same of the couple grown to "
      "75 and 90 items (`GrowKXCouple`, the plan the recalculation benchmark grows to 800). The test "
      "Corpus.TheBalancesAreThoseOfTheRecord recalculates each and compares value for value, to a hundredth of "
      "a cent, so that a change meant to leave every result alone (a faster recalculation) shows any result it "
      "moves. A change meant to move results (a mended calculation, a new plan) makes the records again with "
      "the same command and commits them with the change, the difference of the records showing what moved.\n\n";
  for (const TCorpusPlan& p : CorpusPlans()) r += "- `" + p.Folder + "`: " + p.Summary + "\n";
  return r;
}

bool WritePlan(const TCorpusPlan& Plan, const std::string& FileName, std::string& Error) {
  // What a plan draws at random (the items' UIDs, a new loan's hash: both mix the clock with the
  // random generator) comes from one fixed seed and one fixed time, so that the plan is made the
  // same each time; the clock is the system's again afterwards.
  struct TClockGuard {
    TClockGuard() { SetFixedNow(EncodeDate(kFirst, 1, 1)); }
    ~TClockGuard() { SetNowSource(nullptr); }
  } clock;
  RandSeed(86);
  TModelInfoRec info;
  PlanFixture f(Plan.Product, FileName, nullptr, &info);
  Plan.Make(f);
  const auto r = f.Model->Save();
  if (r == TModelData::TSaveResult::Saved) return true;
  Error = "the plan " + Plan.Folder + " was not saved to " + FileName + " (" + std::to_string(int(r)) + ")";
  return false;
}

}  // namespace zqtest::corpus
