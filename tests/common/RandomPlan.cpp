#include "tests/common/RandomPlan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/TestUtil.h"

namespace zqtest::random {

using namespace zq;

std::uint64_t TDraw::Next() {
  if (fBytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | (fPos < fSize ? fData[fPos++] : 0);
    return v;
  }
  // splitmix64
  std::uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t TDraw::Int(std::int64_t Lo, std::int64_t Hi) {
  if (Hi <= Lo) return Lo;
  const std::uint64_t span = std::uint64_t(Hi - Lo) + 1;
  return Lo + std::int64_t(Next() % span);
}

bool ProductByName(const std::string& Name, TProduct& Product) {
  for (const auto& p : kProducts)
    if (Name == p.Name) {
      Product = p.Product;
      return true;
    }
  return false;
}

const char* ProductName(TProduct Product) {
  for (const auto& p : kProducts)
    if (p.Product == Product) return p.Name;
  return "?";
}

namespace {

// The numbers of a list text "1,2,3".
std::vector<int> Numbers(std::string_view List) {
  std::vector<int> out;
  std::size_t i = 0;
  while (i < List.size()) {
    std::size_t j = List.find(',', i);
    if (j == std::string_view::npos) j = List.size();
    out.push_back(std::atoi(std::string(List.substr(i, j - i)).c_str()));
    i = j + 1;
  }
  return out;
}

class TMaker {
public:
  TMaker(TRandomPlan& Plan, TDraw& Draw, bool EdgeNumbers) : P(Plan), D(Draw), md(Plan.md()), fEdge(EdgeNumbers) {}

  void Make() {
    RemoveFixtureParties();
    switch (P.Product) {
      case PROD_KX:
      case PROD_KXUS: Household(); break;
      case PROD_RJ: Corporations(); break;
      case PROD_GQ: Trusts(); break;
      default: break;
    }
    Items();
    if ((P.Product == PROD_KX || P.Product == PROD_KXUS) && D.Chance(75)) PersonsOfTheYears();
    // The residence records follow the residence items, as the plan's screens leave them (the
    // model rebuilds them when it reads a plan).
    md.LoadResidences();
    md.ForEachItem([&](TFinItem*) { ++P.Items; });
  }

private:
  // The personal engines project the years of the persons' item ("Persons of the year", account
  // "2136"): one pay a year of the projection, its payers every person of the plan in equal
  // shares, as the corpus plans hold it. Drawn last, so that it changes nothing drawn before it.
  void PersonsOfTheYears() {
    constexpr std::int32_t kPersonsEntry = 9900, kNonPartyStatus = 10;
    corpus::kit::TPayers persons;
    for (int i = 0; i < md.Participants.Count(); ++i)
      if (TParticipant* q = md.Participants.Get(i); q->fStatus != kNonPartyStatus) persons.emplace_back(q, 0);
    if (persons.empty() || !P.F->Entry(kPersonsEntry)) return;
    for (auto& [q, share] : persons) share = 100.0 / double(persons.size());
    corpus::kit::Yearly(*P.F, kPersonsEntry, persons[0].first, kFirstYear, kLastYear, 1, persons);
    P.Steps.push_back("persons of the years " + std::to_string(persons.size()));
  }

  TRandomPlan& P;
  TDraw& D;
  TModelData& md;
  std::vector<TParticipant*> fPrincipals, fParties;
  bool fUS = false;
  bool fEdge = false;  // numbers no screen types, as a damaged file holds them

  void Step(const std::string& s) { P.Steps.push_back(s); }

  void RemoveFixtureParties() {
    PlanFixture& F = *P.F;
    for (TParticipant* p : {F.Paul, F.Mary, F.Kid, static_cast<TParticipant*>(F.Corp),
                            static_cast<TParticipant*>(F.Trust), static_cast<TParticipant*>(F.JV)})
      if (p) md.Participants.Delete(md.Participants.IndexOf(p));
    F.Paul = F.Mary = F.Kid = nullptr;
    F.Corp = nullptr;
    F.Trust = nullptr;
    F.JV = nullptr;
  }

  // A date of the year: 1 January, 31 December or a day between.
  TDateTime DayOf(std::int32_t Year) {
    switch (D.Int(0, 2)) {
      case 0: return EncodeDate(Year, 1, 1);
      case 1: return EncodeDate(Year, 12, 31);
      default: return EncodeDate(Year, int(D.Int(1, 12)), int(D.Int(1, 28)));
    }
  }

  // A person of the status (1 principal, 2 household, 3 other) and relation, aged Age, with a tax
  // status the participant page offers for the relation; given the party's default items.
  TParticipant* NewPerson(std::uint8_t Status, std::uint8_t Rel, int Age, int TaxStatus = -1) {
    auto p = std::make_unique<TParticipant>();
    p->ID = md.GetPartyNewID();
    if (p->ID < 2) p->ID = 2;
    p->UID = std::uint32_t(5000 + p->ID);
    p->fStatus = Status;
    p->fRelStatus = Rel;
    p->fFirstName = "Person" + std::to_string(p->ID);
    p->fLastName = "Random";
    p->Gender = D.Chance(50) ? MALE : FEMALE;
    const std::int32_t born = kFirstYear - Age;
    p->fBirthday = DayOf(born);
    const std::int32_t dies = std::int32_t(D.Int(std::max<std::int64_t>(kFirstYear, born + 1), 2100));
    p->LifeExp = EncodeDate(dies, 6, 1);
    if (TaxStatus < 0 && Rel >= 1 && Rel <= RelStatuses.size()) {
      const auto list = Numbers(fUS ? RelStatuses[Rel - 1].TaxStatuses2 : RelStatuses[Rel - 1].TaxStatuses1);
      if (!list.empty()) TaxStatus = D.Pick(list);
    }
    if (TaxStatus > 0) p->SetTaxStatus(std::uint8_t(TaxStatus));
    if (P.Product != PROD_KXUS) p->Province = std::uint8_t(D.Int(1, 13));
    p->SetDisabled(D.Chance(10));
    TParticipant* raw = p.get();
    md.Participants.Add(std::move(p));
    Step("person " + std::to_string(raw->ID) + " status " + std::to_string(Status) + " rel " +
         std::to_string(Rel) + " age " + std::to_string(Age) + " dies " + std::to_string(YearOf(raw->LifeExp)) +
         " tax " + std::to_string(TaxStatus));
    Defaults(raw);
    if (Status == 1) fPrincipals.push_back(raw);
    fParties.push_back(raw);
    return raw;
  }

  void Defaults(TParticipant* p) {
    md.OnParticipantEditingDonePart1(p, TModelData::M_INSERTING, fPrincipals.empty());
  }

  int Age() {
    switch (D.Int(0, 5)) {
      case 0: return 0;
      case 1: return 100;
      default: return int(D.Int(0, 100));
    }
  }

  void AutoWD(TParticipant* p) {
    if (D.Chance(50)) p->SetTaxVal(TAX_RETWDAUTO, 1);
    if (D.Chance(50)) p->SetTaxVal(TAX_ASSETWDAUTO, 1);
  }

  void Household() {
    fUS = P.Product == PROD_KXUS;
    const bool couple = D.Chance(60);
    if (couple) {
      // The couple shares one tax status the page offers a partner.
      const auto list = Numbers(fUS ? RelStatuses[1].TaxStatuses2 : RelStatuses[1].TaxStatuses1);
      const int tax = D.Pick(list);
      TParticipant* a = NewPerson(1, 1, int(D.Int(18, 100)), tax);
      TParticipant* b = NewPerson(1, 2, int(D.Int(18, 100)), tax);
      md.OnAddSecondPrincipalParty();
      md.CreateDefItems(-1, true, 0);
      AutoWD(a);
      AutoWD(b);
    } else {
      const auto rels = Numbers(fUS ? PartyKinds[0].RelStatuses2 : PartyKinds[0].RelStatuses1);
      std::vector<int> single;
      for (int r : rels)
        if (r != 2) single.push_back(r);
      AutoWD(NewPerson(1, std::uint8_t(D.Pick(single)), Age()));
    }
    const int others = int(D.Int(0, 3));
    for (int i = 0; i < others; ++i) {
      const std::uint8_t status = D.Chance(70) ? 2 : 3;
      const auto rels = Numbers(fUS ? PartyKinds[status - 1].RelStatuses2 : PartyKinds[status - 1].RelStatuses1);
      const std::uint8_t rel = std::uint8_t(D.Pick(rels));
      NewPerson(status, rel, rel == 4 || rel == 5 ? int(D.Int(0, 30)) : Age());
    }
  }

  void Body(TParticipant* b, const char* What) {
    b->fBirthday = EncodeDate(int(D.Int(1950, kFirstYear)), int(D.Int(1, 12)), 1);
    b->LifeExp = EncodeDate(int(D.Int(2030, 2100)), 12, 31);
    if (P.Product != PROD_KXUS) b->Province = std::uint8_t(D.Int(1, 13));
    Step(std::string(What) + " " + std::to_string(b->ID) + " from " + std::to_string(YearOf(b->fBirthday)) +
         " to " + std::to_string(YearOf(b->LifeExp)));
    fParties.push_back(b);
  }

  void Ventures() {
    if (!D.Chance(30)) return;
    TParticipant* jv = md.CreateCorporation(D.Chance(50) ? 1 : 2, true);
    Body(jv, "venture");
    Defaults(jv);
  }

  void Corporations() {
    const int n = int(D.Int(1, 3));
    std::vector<TParticipant*> corps;
    for (int i = 0; i < n; ++i) {
      auto* c = dynamic_cast<TCorporation*>(md.CreateCorporation(0, true));
      if (D.Chance(70)) c->CorpFlags.Include(CORPF_CCPC);
      if (D.Chance(50)) c->CorpFlags.Include(CORPF_SBD);
      Body(c, "corporation");
      Defaults(c);
      corps.push_back(c);
    }
    Ventures();
    const int persons = int(D.Int(1, 2));
    for (int i = 0; i < persons; ++i) NewPerson(1, std::uint8_t(i == 0 ? 1 : 2), int(D.Int(18, 100)));
    if (D.Chance(30)) {
      auto e = md.CreateCorpParticipant(50, true);
      e->fBirthday = DayOf(kFirstYear - int(D.Int(18, 70)));
      e->LifeExp = EncodeDate(int(D.Int(kFirstYear, 2100)), 6, 1);
      e->AddEmployer(D.Pick(corps)->UID);
      TParticipant* raw = e.get();
      md.Participants.Add(std::unique_ptr<TParticipant>(std::move(e)));
      Step("employee " + std::to_string(raw->ID));
      fParties.push_back(raw);
    }
  }

  void Trusts() {
    const int n = int(D.Int(1, 2));
    for (int i = 0; i < n; ++i) {
      const auto cls = TTrustClass(D.Int(TRCLS_TESTAMENTARY, TRCLS_INTERVIVOSIRREVOCABLE));
      const auto type = TTrustType(D.Int(TRTYPE_SPOUSAL, TRTYPE_OTHER));
      TTrust* t = md.CreateTrust(cls, type, true);
      t->AutoWD = D.Chance(50);
      Body(t, "trust");
      Defaults(t);
    }
    Ventures();
    const int persons = int(D.Int(1, 2));
    for (int i = 0; i < persons; ++i) NewPerson(1, std::uint8_t(i == 0 ? 1 : 2), int(D.Int(18, 100)));
    const int kids = int(D.Int(0, 2));
    for (int i = 0; i < kids; ++i) NewPerson(2, 4, int(D.Int(0, 40)));
  }

  // ---- items ----

  std::vector<std::int32_t> Entries() {
    std::vector<std::int32_t> ids;
    // The entries the plan's entry picker offers: the roots of the chart (a family comes with its
    // children) and the entries under a plain header (the yearly items: employment earnings under
    // "Employment", a province under "Residences"). The fixture's own entries (100 to 104) are not
    // the product's.
    // The headers of the bank accounts and the card (9290 to 9292) are offered through their
    // accounts, which make them, so that a seed makes the plan it made before they had headers.
    for (TEntry* e : P.F->Chart->lEntriesByID) {
      if (!e || (e->EntryID >= 100 && e->EntryID <= 104) || (e->EntryID >= 9290 && e->EntryID <= 9292)) continue;
      if (!e->Parent || (!e->Parent->Parent && e->Parent->ItemClassNo == 0)) ids.push_back(e->EntryID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void Items() {
    const std::vector<std::int32_t> ids = Entries();
    if (ids.empty() || fParties.empty()) return;
    const int n = int(D.Int(0, 20));
    for (int added = 0, tries = 0; added < n && tries < 4 * n + 8; ++tries) {
      const std::int32_t id = D.Pick(ids);
      std::int32_t who = D.Pick(fParties)->ID;
      if (fPrincipals.size() > 1 && D.Chance(15)) who = -1;
      TFinItem* fi = nullptr;
      try {
        fi = md.AddEntry(nullptr, id, who);
      } catch (const TModelData::EEntryOwner&) {
        continue;  // the entry picker does not offer this entry to this party
      }
      if (!fi) continue;
      ++added;
      Step("entry " + std::to_string(id) + " for " + std::to_string(who) + " item " + std::to_string(fi->ItemID()));
      Edit(fi, who);
    }
  }

  // The item's and its children's fields, as the item's screen edits them.
  void Edit(TFinItem* fi, std::int32_t Who) {
    std::vector<TFinItem*> items;
    std::function<void(TFinItem*)> walk = [&](TFinItem* i) {
      items.push_back(i);
      for (TFinItem* c : i->Children) walk(c);
    };
    walk(fi);
    // The planner dates the family (its root); its children follow it.
    TFinItem* root = fi;
    while (root->Parent()) root = root->Parent();
    if (D.Chance(30)) Dates(root);
    for (TFinItem* i : items) {
      if (D.Chance(20)) i->SetValue(Amount());
      // Yearly values are entered on the items whose entries keep pays (the others' pays are
      // what their families work out).
      const bool keepsPays = i->Entry() && i->Entry()->EntryType && i->Entry()->EntryType->StoreType == 2;
      const bool typed = i->Pays() && keepsPays && D.Chance(40);
      if (typed) Pays(i, Who);
      if (D.Chance(40)) Settings(i);
      // Typed amounts keep the automatic amounts off (a redrawn "Auto" flag does not turn them on).
      if (typed && i->SpecProps().Values("Auto") == "1") {
        i->SpecProps().SetValue("Auto", "0");
        i->DecodeSpecProps();
      }
    }
    md.CallItemAfterEdit(fi);
  }

  double Amount() {
    switch (D.Int(0, 3)) {
      case 0: return 0;
      case 1: return double(D.Int(1, 2000) * 1000);
      default: return double(D.Int(0, 200000));
    }
  }

  std::int32_t Year() {
    switch (D.Int(0, 3)) {
      case 0: return kFirstYear;
      case 1: return kLastYear;
      default: return std::int32_t(D.Int(kFirstYear, kLastYear));
    }
  }

  void Dates(TFinItem* i) {
    const std::int32_t start = Year();
    std::int32_t end = start;
    switch (D.Int(0, 2)) {
      case 0: end = start; break;
      case 1: end = kLastYear; break;
      default: end = std::int32_t(D.Int(start, kLastYear)); break;
    }
    i->SetdtStart(EncodeDate(start, 1, 1));
    i->SetdtEnd(EncodeDate(end, 12, 31));
    Step("  dates " + std::to_string(i->ItemID()) + " " + std::to_string(start) + "-" + std::to_string(end));
  }

  void Pays(TFinItem* i, std::int32_t Who) {
    const std::int32_t first = Year();
    const std::int32_t last = D.Chance(30) ? first : std::int32_t(D.Int(first, kLastYear));
    const double value = Amount();
    std::vector<TParticipant*> payers;
    if (TParticipant* p = md.GetParticipantByID(Who)) payers.push_back(p);
    else payers = fPrincipals;
    if (payers.empty()) return;
    // An item whose family works out its amounts (a payroll contribution from the salaries) takes
    // typed ones once its automatic amounts are switched off, as its screen does.
    i->EncodeSpecProps();
    if (i->SpecProps().Values("Auto") == "1") {
      i->SpecProps().SetValue("Auto", "0");
      i->DecodeSpecProps();
    }
    for (std::int32_t y = first; y <= last; ++y) {
      if (i->PayByYear(y)) continue;
      auto pay = std::make_unique<TPay>(y);
      pay->SetNomVal(value);
      const double share = 100.0 / double(payers.size());
      for (TParticipant* p : payers) pay->AddShare(p, share);
      i->AddPay(std::move(pay));
    }
    Step("  pays " + std::to_string(i->ItemID()) + " " + std::to_string(first) + "-" + std::to_string(last) + " " +
         FloatToStrDot(value));
  }

  // A plain number's new value of the same kind, at the edges a screen offers.
  std::string Redraw(const std::string& v) {
    char* end = nullptr;
    const double x = std::strtod(v.c_str(), &end);
    const bool integral = v.find_first_of(".eE") == std::string::npos;
    if (integral) {
      const long long n = std::atoll(v.c_str());
      if (n == 0 || n == 1) return D.Chance(50) ? "0" : "1";
      if (n >= 1900 && n <= 2200) return std::to_string(D.Chance(50) ? (D.Chance(50) ? kFirstYear : kLastYear) : Year());
      if (n > 0 && n <= 100) return std::to_string(D.Chance(30) ? 100 : (D.Chance(30) ? 0 : D.Int(0, 100)));
      if (n < 0) return v;
      // A day number (1982 to 2118) is a date: 1 January of the first projection year, or a day of
      // the projection years.
      if (n >= 30000 && n <= 80000) {
        const long long first = std::llround(EncodeDate(kFirstYear, 1, 1));
        const long long last = std::llround(EncodeDate(kLastYear, 12, 31));
        if (D.Chance(30)) return std::to_string(first);
        return std::to_string(first + D.Int(0, 2 * n) % (last - first + 1));
      }
      return std::to_string(D.Chance(30) ? 0 : D.Int(0, 2 * n));
    }
    if (x < 0 || !std::isfinite(x)) return v;
    if (x <= 100 && D.Chance(30)) return "100";
    if (D.Chance(30)) return "0";
    return FloatToStrDot(std::round(x * double(D.Int(0, 200))) / 100);
  }

  // A number no screen types: at the edge of the range of doubles, beyond it, beyond what a plan
  // stores, or such a number in a list with the value drawn.
  std::string EdgeNumber(const std::string& v) {
    static const std::vector<std::string> edges = {"1e308", "-1e308", "1e200", "1.7976931348623157e308",
                                                   "1e400", "99999999999999999999", "1000000000001", "-5e15"};
    const std::string& e = D.Pick(edges);
    return D.Chance(50) ? e : v + "," + e;
  }

  static bool PlainNumber(const std::string& v) {
    if (v.empty() || v.size() > 15) return false;
    std::size_t i = v[0] == '-' ? 1 : 0;
    bool digits = false, dot = false;
    for (; i < v.size(); ++i) {
      if (std::isdigit(static_cast<unsigned char>(v[i]))) digits = true;
      else if (v[i] == '.' && !dot) dot = true;
      else return false;
    }
    return digits;
  }

  void Settings(TFinItem* i) {
    TFinItemSplecProps& s = i->SpecProps();
    bool changed = false;
    for (int k = 0; k < s.Count(); ++k) {
      const std::string v = s.ValueFromIndex(k);
      if (!PlainNumber(v) || !D.Chance(50)) continue;
      const std::string n = fEdge && D.Chance(20) ? EdgeNumber(v) : Redraw(v);
      if (n == v) continue;
      Step("  setting " + std::to_string(i->ItemID()) + " " + s.Names(k) + " " + v + " -> " + n);
      s.SetValueFromIndex(k, n);
      changed = true;
    }
    if (changed) {
      i->DecodeSpecProps();
      i->AfterLoaded();
    }
  }
};

}  // namespace

std::unique_ptr<TRandomPlan> MakeRandomPlan(TProduct Product, TDraw& Draw, bool EdgeNumbers) {
  auto plan = std::make_unique<TRandomPlan>();
  plan->Product = Product;
  // A plan edited before: the recalculation stamps its balance with this time.
  plan->Info.LastEdit = 45000.5;
  plan->F = std::make_unique<PlanFixture>(Product, "", nullptr, &plan->Info);
  // What the library draws while a plan is made (the items' UIDs, a new loan's hash: both mix the
  // clock with its random generator) comes from one fixed time and seed, so that the plan is made
  // the same each time; the clock is the system's again afterwards, on every path.
  struct TClockGuard {
    TClockGuard() {
      SetFixedNow(EncodeDate(kFirstYear, 1, 1));
      RandSeed(87);
    }
    ~TClockGuard() { SetNowSource(nullptr); }
  } clock;
  TMaker(*plan, Draw, EdgeNumbers).Make();
  // The program saves a plan as its edits end (a participant's edit saves the model, and so does
  // the withdrawal solver of a recalculation that saves). The save brings the items that follow
  // the edited ones up to date (an employer's payroll contributions follow the salaries typed
  // after them) and leaves the items clean, so a plan is recalculated here as the program has it:
  // saved once.
  TempDir dir;
  if (plan->md().Save(dir.Str() + "/FinItems.dat") != TModelData::TSaveResult::Saved)
    throw std::runtime_error("the plan made was not saved");
  return plan;
}

}  // namespace zqtest::random
