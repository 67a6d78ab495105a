#include "tests/common/PlanPromises.h"

#include <cmath>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <algorithm>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnAutoPayItems.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "tests/common/TestUtil.h"

namespace zqtest::random {

using namespace zq;

namespace {

using TKey = std::tuple<std::string, std::int32_t, std::int32_t>;
using TValues = std::map<TKey, double>;

TValues Values(const TBalance& B) {
  TValues s;
  for (int i = 0; i < B.Count(); ++i) {
    const TAccount* a = B.GetAccount(i);
    for (int j = 0; a && j < a->Count(); ++j) {
      const TAccountDate* d = a->AccountDate(j);
      for (const TAccountVal* v : *d) s[{B.Strings(i), d->Year, v->PeopleID}] = v->Val();
    }
  }
  return s;
}

std::string Where(const TKey& k) {
  return std::get<0>(k) + " " + std::to_string(std::get<1>(k)) + " " + std::to_string(std::get<2>(k));
}

std::string Num(double v) {
  std::ostringstream o;
  o.precision(17);
  o << v;
  return o.str();
}

// The first difference of two balances ("" when they are the same). Two values are the same
// within a millionth of a unit (and of a millionth of their size): a balance read again from its
// file holds the same numbers, and the engines' sums are exact to far better than that.
std::string Differs(const TValues& A, const TValues& B) {
  auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); };
  std::string first;
  int n = 0;
  auto note = [&](const std::string& d) {
    if (n++ < 3) first += (first.empty() ? "" : "; ") + d;
  };
  for (const auto& [k, v] : A) {
    auto it = B.find(k);
    if (it == B.end()) {
      if (v != 0) note(Where(k) + ": " + Num(v) + " then no value");
      continue;
    }
    if (!same(v, it->second)) note(Where(k) + ": " + Num(v) + " then " + Num(it->second));
  }
  for (const auto& [k, v] : B)
    if (!A.count(k) && v != 0) note(Where(k) + ": no value then " + Num(v));
  if (n > 3) first += "; " + std::to_string(n) + " values differ in all";
  return first;
}

// The first line where two texts differ.
std::string FirstDifference(const std::string& A, const std::string& B) {
  std::istringstream a(A), b(B);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    if (!ga && !gb) return "";
    if (!ga) la = "(nothing)";
    if (!gb) lb = "(nothing)";
    if (la != lb || !ga || !gb) return "line " + std::to_string(n) + ": [" + la + "] then [" + lb + "]";
  }
}

// What a projection wrote into the items that is not a finite number: a pay's amount, or a field
// of a setting that reads as a number ("" when there is none). (A finite number beyond what a
// planner enters is no fault of the run: rates typed at their screens' edges grow an asset past
// it.)
std::string NotFinite(const TModelData& md) {
  std::string why;
  md.ForEachItem([&](TFinItem* i) {
    if (!why.empty()) return;
    const std::string item = "item " + std::to_string(i->ItemID()) + " (entry " +
                             std::to_string(i->Entry() ? i->Entry()->EntryID : 0) + ")";
    if (i->Pays())
      for (const TPay* p : *i->Pays())
        if (!std::isfinite(p->NomVal())) {
          why = item + " pay " + std::to_string(p->Year()) + " is " + Num(p->NomVal());
          return;
        }
    const TFinItemSplecProps& s = i->SpecProps();
    for (int k = 0; k < s.Count(); ++k) {
      const std::string value = s.ValueFromIndex(k);
      for (std::size_t from = 0, to = 0; from <= value.size(); from = to + 1) {
        to = std::min(value.find_first_of(",|:;= \t", from), value.size());
        const std::string field = value.substr(from, to - from);
        double x = 0;
        if (field.find_first_of("0123456789") != std::string::npos && TryStrToFloat(field, x, DotFormatSettings) &&
            !std::isfinite(x)) {
          why = item + " setting " + s.Names(k) + " is " + s.ValueFromIndex(k);
          return;
        }
      }
    }
  });
  return why;
}

void Recalc(TModelData& md) { md.CalcBalance(-1, true, false, true); }

// Runs the recalculation; "" when it ended, else why the promise "ends" broke (Refused gets the
// message of a refusal, which keeps it).
std::string Ends(TModelData& md, std::string& Refused) {
  try {
    Recalc(md);
    return "";
  } catch (const EListError& e) {
    return std::string("a list error: ") + e.what();
  } catch (const ERangeError& e) {
    return std::string("a range error: ") + e.what();
  } catch (const EConvertError& e) {
    return std::string("a conversion error: ") + e.what();
  } catch (const Exception& e) {
    if (std::string(e.what()).empty()) return "the library's error without a message";
    Refused = e.what();
    return "";
  } catch (const std::exception& e) {
    return std::string("an exception not the library's: ") + typeid(e).name() + ": " + e.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}

}  // namespace

std::string BrokenIdentity(const TModelData& md, std::vector<std::string>* All) {
  const TValues v = Values(*md.Balance);
  auto get = [&](const char* Account, std::int32_t Year, std::int32_t ID) {
    auto it = v.find({Account, Year, ID});
    return it == v.end() ? 0.0 : it->second;
  };
  // Two sums are the same within 0.01 for every million of their size (and 0.01 below a million).
  auto same = [](double a, double b, double size) {
    return std::fabs(a - b) <= 0.01 * std::max(1.0, std::fabs(size) / 1e6);
  };
  const bool personal = md.Product() == PROD_KX || md.Product() == PROD_KXUS;
  const char* liabilities = personal ? "L" : "L1";
  std::string first;
  auto note = [&](const std::string& d) {
    if (first.empty()) first = d;
    if (All) All->push_back(d);
    return !All;
  };
  // Net worth is what is held less what is owed.
  for (const auto& [k, nw] : v) {
    if (std::get<0>(k) != "NW") continue;
    const auto& [acc, y, id] = k;
    const double a = get("A1", y, id), l = get(liabilities, y, id);
    if (!same(nw, a - l, std::max({std::fabs(nw), std::fabs(a), std::fabs(l)})) &&
        note("net worth " + std::to_string(y) + " " + std::to_string(id) + ": NW " + Num(nw) + ", A1 " + Num(a) +
             " less " + liabilities + " " + Num(l)))
      return first;
  }
  // The change of a party's cash is its cash flow, before the year its estate is settled (its
  // life's last year, when what it leaves is sold into its estate: "SLEST"). What the engine
  // moves besides the cash flow: a personal plan's non-registered portion ("NR_PT") leaves the
  // cash for its account unless it is an expense of the year ("E1_PT"); a body's transfers into
  // accounts ("E_PT") leave it. A couple holding the joint main account share their cash: each holds a
  // part of it, so that the couple's cash moves by the couple's cash flow while both live.
  std::int32_t firstYear = 0;
  for (const auto& [k, x] : v)
    if (std::get<0>(k) == "NW" && (firstYear == 0 || std::get<1>(k) < firstYear)) firstYear = std::get<1>(k);
  // The personal engines project each person in the years the person is among the persons of the
  // year (account "2136"): the cash of such a year follows the cash of the last year before it
  // that projected the person, and is not checked in the first. A person the year does not
  // project moves no cash in it: what its items post for it that year (its part of a
  // contribution, "NR_PT", among them) stays outside the projection, and its cash waits for the
  // next year that projects it.
  std::map<std::int32_t, std::set<std::int32_t>> personYears;
  if (personal)
    for (const auto& [k, x] : v)
      if (std::get<0>(k) == "2136") personYears[std::get<2>(k)].insert(std::get<1>(k));
  auto projects = [&](std::int32_t y, std::int32_t id) {
    auto it = personYears.find(id);
    return it != personYears.end() && it->second.count(y) > 0;
  };
  auto yearBefore = [&](std::int32_t y, std::int32_t id) -> std::int32_t {
    if (!personal) return y - 1;
    auto it = personYears.find(id);
    if (it == personYears.end()) return 0;
    auto at = it->second.lower_bound(y);
    return at == it->second.begin() ? 0 : *std::prev(at);
  };
  // The corporate and trust engines project a body in the years it is among the bodies of the
  // year (account "PF") and carry its value from its last projected year to its next one: its
  // cash follows the year before only when the body is projected in both.
  std::map<std::pair<std::int32_t, std::int32_t>, bool> bodyYears;
  if (!personal)
    for (const auto& [k, x] : v)
      if (std::get<0>(k) == "PF") bodyYears[{std::get<1>(k), std::get<2>(k)}] = true;
  bool joint = false;
  if (personal) md.ForEachItem([&](TFinItem* i) { joint = joint || ItemAs<TJointPortfolio>(i); });
  std::vector<const TParticipant*> couple;
  for (int i = 0; joint && i < md.Participants.Count(); ++i)
    if (const TParticipant* p = md.Participants.Get(i); p->fStatus == 1) couple.push_back(p);
  if (couple.size() != 2) couple.clear();
  // A trust's automatic contributions from its spare cash into its accounts ("NR_PT") leave its
  // cash as its transfers do.
  const bool trust = md.Product() == PROD_GQ;
  auto flow = [&](std::int32_t y, std::int32_t id) {
    if (personal && !projects(y, id)) return 0.0;
    return get("CF", y, id) + (personal ? -(get("NR_PT", y, id) - get("E1_PT", y, id))
                                        : -get("E_PT", y, id) - (trust ? get("NR_PT", y, id) : 0));
  };
  auto check = [&](std::int32_t y, const std::vector<std::int32_t>& ids) {
    double now = 0, before = 0, cf = 0, size = 0;
    for (std::int32_t id : ids) {
      const std::int32_t b = yearBefore(y, id);
      if (b < firstYear) return false;
      now += get("-2268", y, id);
      before += get("-2268", b, id);
      cf += flow(y, id);
      size = std::max({size, std::fabs(get("-2268", y, id)), std::fabs(get("-2268", b, id)), std::fabs(get("CF", y, id))});
    }
    if (same(now - before, cf, size)) return false;
    std::string who;
    for (std::int32_t id : ids) who += (who.empty() ? "" : "+") + std::to_string(id);
    return note("cash " + std::to_string(y) + " " + who + ": " + Num(before) + " then " + Num(now) + ", cash flow " +
                Num(cf) + ", off " + Num(now - before - cf));
  };
  std::map<std::pair<std::int32_t, std::int32_t>, bool> seen;
  for (const auto& [k, x] : v) {
    const auto& [acc, y, id] = k;
    if ((acc != "CF" && acc != "-2268") || y <= firstYear || !seen.emplace(std::pair{id, y}, true).second) continue;
    if (personal && !projects(y, id)) continue;
    if (!personal && (!bodyYears.count({y, id}) || !bodyYears.count({y - 1, id}))) continue;
    const TParticipant* p = md.GetParticipantByID(id);
    if (!p || y >= p->LifeExpYear()) continue;
    // A party without a main bank account of the year keeps no cash (its cash flow is a sum of
    // the return, not a move of money the balance records).
    if (!v.count({"-2268", y, id})) continue;
    const bool member = std::find(couple.begin(), couple.end(), p) != couple.end();
    if (!member) {
      if (check(y, {id})) return first;
      continue;
    }
    // The couple's sum of the members the year projects, once a year (from the first of them);
    // the survivor alone from the year after the year the other's estate is settled.
    const TParticipant* other = couple[0] == p ? couple[1] : couple[0];
    if (y < other->LifeExpYear()) {
      std::vector<std::int32_t> ids;
      for (const TParticipant* m : couple)
        if (!personal || projects(y, m->ID)) ids.push_back(m->ID);
      if (ids.empty() || ids[0] != id) continue;
      if (check(y, ids)) return first;
    } else if (y > other->LifeExpYear()) {
      if (check(y, {id})) return first;
    }
  }
  return first;
}

std::string PlanStructure(const TModelData& md, bool Full) {
  std::ostringstream o;
  o << "date " << Num(CurDate) << " pass " << FullYearPass << " stop " << StopRequested << " saving "
    << SavingDisabled << TaxSavingsRun << CalculatingTaxableYearBalance << PreparingForImport << " taxable years "
    << CalcByTaxableYears << " current " << (CurrentModel == &md) << "\n";
  int n = 0;
  TModelData& m = const_cast<TModelData&>(md);
  for (const TDoingRec* d : m.DoingRecords())
    // The engines write the year they project into the record of the recalculation.
    o << "doing " << n++ << " " << d->Act << " " << d->PartyID << " " << (d == &m.DoingBalanceCalc ? 0 : d->Year) << " " << d->FirstCalcForYear << " "
      << d->ProvID << " " << d->ImpPartyID << " " << d->YearFrom << " " << d->YearTo << " " << Num(d->AutoWDValue)
      << "\n";
  std::istringstream in(DumpModel(md));
  std::string line;
  int props = 0;
  while (std::getline(in, line)) {
    const std::size_t p = line.find_first_not_of(' ');
    const std::string body = p == std::string::npos ? line : line.substr(p);
    if (body.rfind("block1 ", 0) == 0) {
      // The last field is LastOpenDate, the one before it LastRecalc, which a run stamps.
      const std::size_t last = line.rfind(' ');
      const std::size_t before = line.rfind(' ', last - 1);
      line = line.substr(0, before) + line.substr(last);
    }
    // An ownership re-encodes its beneficiaries before its item's owners are rebuilt from its pays
    // (SaveOwnership), so that its text ("Benef") follows the owners one edit late: a run that
    // rebuilds the owners leaves it to the next to write the text of the owners it left.
    if (body.rfind("line Benef=", 0) == 0) continue;
    if (!Full) {
      // What a run works out and writes into the items: their values, settings lines, pays and
      // accounts; and the solver's record of its settings.
      if (body.rfind("pay ", 0) == 0 || body.rfind("line ", 0) == 0 || body.rfind("setting AutoWD=", 0) == 0)
        continue;
      // An owner of flag 1 is one of a later year of the ownership (an heir, the spouse a plan
      // rolls over to), which the family works out from the owner's life; the planner's owners
      // carry 2 or 4.
      if (body.rfind("owner ", 0) == 0 && body.size() > 2 && body.compare(body.size() - 2, 2, " 1") == 0) continue;
      if (body.rfind("item ", 0) == 0) {
        // "item <entry> <ID> [<name>] <start> <end> <value> <status> [<accounts>]": the entry, the
        // ID and the name (the families derive the dates: a role child spans its parent's, a
        // plan ends with its beneficiary's age).
        const std::size_t close = body.find("] ");
        line = line.substr(0, p) + (close == std::string::npos ? body : body.substr(0, close + 1));
      }
      if (body.rfind("party ", 0) == 0) props = 0;
      if (body.rfind("props ", 0) == 0 && props++ == 0) {
        // The first property row's columns 15 and 35 are the incomes of the years (IncomeVals,
        // NetIncomeVals), which the preparatory balance writes.
        std::string out;
        int col = -1;
        bool skip = false;
        for (char c : line) {
          if (c == '[' && !skip) {
            ++col;
            skip = col == 15 || col == 35;
            out += skip ? "[derived" : "[";
            continue;
          }
          if (skip && c == ']') skip = false;
          if (!skip) out += c;
        }
        line = out;
      }
    }
    o << line << '\n';
  }
  return o.str();
}

std::string ShortOfCash(const TModelData& md) {
  const TValues v = Values(*md.Balance);
  auto get = [&](const char* Account, std::int32_t Year, std::int32_t ID) {
    auto it = v.find({Account, Year, ID});
    return it == v.end() ? 0.0 : it->second;
  };
  // The year's automatic contributions and pay-downs of each party: into the investment accounts
  // (the party's "NR_PTAUTO"), into the unused room of the tax-free and registered plans, the
  // transfers into the bank accounts and the automatic pay-downs of the liabilities.
  std::map<std::pair<std::int32_t, std::int32_t>, std::pair<double, std::string>> made;
  auto add = [&](std::int32_t y, std::int32_t id, double x, const std::string& what) {
    if (!(x > 0.005)) return;
    auto& m = made[{y, id}];
    if (m.second.empty()) m.second = what;
    m.first += x;
  };
  for (const auto& [k, x] : v)
    if (std::get<0>(k) == "NR_PTAUTO") add(std::get<1>(k), std::get<2>(k), x, "an investment account");
  auto addPays = [&](TFinItem* c, const TFinItem* owner, bool onlyAuto, const char* what) {
    if (!c || !c->Pays()) return;
    for (const TPay* q : *c->Pays()) {
      // What the passes added onto a pay-down the planner typed is recorded apart.
      if (onlyAuto && q->Props() != "AUTOPD") {
        for (int i = 0; i < q->Count(); ++i)
          if (const TPayer* payer = q->Get(i); payer->Party)
            add(q->Year(), payer->Party->ID, AutoPayDownPart(c, q->Year(), payer->Party->ID),
                what + (" " + owner->Name()));
        continue;
      }
      for (int i = 0; i < q->Count(); ++i)
        if (const TPayer* payer = q->Get(i); payer->Party && payer->Share > 0)
          add(q->Year(), payer->Party->ID, q->NomVal() * payer->Share / 100, what + (" " + owner->Name()));
    }
  };
  md.ForEachItem([&](TFinItem* i) {
    if (ItemAs<TRetPlan>(i)) addPays(autopay::RoleChild(i, TAutoPayChild::ContribUnusedLimit), i, false, "the plan");
    // A bank account's transfer in: the parts the passes put in, recorded apart from what the
    // planner typed there.
    if (auto* b = ItemAs<TBankAccount>(i); b && b->TransferInto && b->TransferInto->Pays())
      for (const TPay* q : *b->TransferInto->Pays())
        for (int k = 0; k < md.Participants.Count(); ++k)
          if (const TParticipant* p = md.Participants.Get(k))
            add(q->Year(), p->ID, b->AutoContribPart(q->Year(), p), "the bank account " + b->Name());
    // A liability's automatic pay-downs and a mortgage's automatic prepayments: the pays its
    // pay-down children hold marked "AUTOPD".
    if (i->Parent()) addPays(i, i->Parent(), true, "the pay-down of");
  });
  // A couple holding the joint main account, or a plan of a joint primary account, hold the cash
  // together while both live.
  bool joint = false;
  md.ForEachItem([&](TFinItem* i) { joint = joint || ItemAs<TJointPortfolio>(i); });
  std::vector<const TParticipant*> couple;
  for (int i = 0; (joint || md.JointPrimaryAccountPlan) && i < md.Participants.Count(); ++i)
    if (const TParticipant* p = md.Participants.Get(i); p->fStatus == 1) couple.push_back(p);
  if (couple.size() != 2) couple.clear();
  // The year a party dies its cash goes to its estate: it is not checked then.
  for (const auto& [k, m] : made) {
    const auto& [y, id] = k;
    if (!v.count({"-2268", y, id})) continue;
    double cash = get("-2268", y, id);
    const TParticipant* p = md.GetParticipantByID(id);
    if (!p || y >= p->LifeExpYear()) continue;
    if (std::find(couple.begin(), couple.end(), p) != couple.end()) {
      const TParticipant* other = couple[0] == p ? couple[1] : couple[0];
      if (y < other->LifeExpYear()) cash += get("-2268", y, other->ID);
    }
    // Within 0.01 for every million the year contributed (0.01 below a million), as the
    // identities are: the cash and the contributions settled against it are sums of their size.
    if (cash < -0.01 * std::max(1.0, m.first / 1e6))
      return "cash " + std::to_string(y) + " " + std::to_string(id) + ": " + Num(cash) +
             " beside automatic contributions and pay-downs of " + Num(m.first) + " (" + m.second + ")";
  }
  return "";
}

TPromiseResult CheckPromises(TRandomPlan& Plan) {
  TPromiseResult r;
  TModelData& md = Plan.md();
  TCurrentModelGuard current(&md);
  auto broke = [&](const char* Promise, const std::string& Why) {
    r.Broken = Promise;
    r.Why = Why;
    return r;
  };
  const std::string before = PlanStructure(md, false);
  if (std::string why = Ends(md, r.Refused); !why.empty()) return broke("ends", why);
  if (!r.Refused.empty()) return r;
  const TValues first = Values(*md.Balance);
  for (const auto& [k, v] : first)
    if (!std::isfinite(v)) return broke("finite", Where(k) + " is " + Num(v));
  if (std::string why = NotFinite(md); !why.empty()) return broke("finite", why);
  if (std::string why = BrokenIdentity(md); !why.empty()) return broke("identities", why);
  if (std::string why = ShortOfCash(md); !why.empty()) return broke("settled", why);
  const std::string after = PlanStructure(md, false);
  const std::string full = PlanStructure(md, true);
  if (std::string d = FirstDifference(before, after); !d.empty()) {
    r.Before = before;
    r.After = after;
    return broke("unchanged", d);
  }

  std::string refused;
  if (std::string why = Ends(md, refused); !why.empty() || !refused.empty())
    return broke("twice", "the second recalculation: " + why + refused);
  const TValues second = Values(*md.Balance);
  if (std::string d = Differs(first, second); !d.empty()) return broke("twice", d);
  if (std::string again = PlanStructure(md, true), d = FirstDifference(full, again); !d.empty()) {
    r.Before = full;
    r.After = again;
    return broke("twice", "the model: " + d);
  }

  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  try {
    if (md.Save(file) != TModelData::TSaveResult::Saved) return broke("saved", "the plan was not saved");
  } catch (const std::exception& e) {
    return broke("saved", std::string("saving raised: ") + e.what());
  }
  TModelInfoRec info;
  info.LastEdit = Plan.Info.LastEdit;
  auto again = std::make_unique<TModelData>(Plan.Product, &info, nullptr, nullptr, nullptr, file, Plan.F->Chart.get());
  TCurrentModelGuard currentAgain(again.get());
  try {
    again->Load();
  } catch (const std::exception& e) {
    return broke("saved", std::string("reading the saved plan raised: ") + e.what());
  }
  if (std::string why = Ends(*again, refused); !why.empty() || !refused.empty())
    return broke("saved", "the plan read again: " + why + refused);
  if (std::string d = Differs(second, Values(*again->Balance)); !d.empty()) {
    r.Before = PlanStructure(md, true);
    r.After = PlanStructure(*again, true);
    return broke("saved", d);
  }
  return r;
}

TPromiseResult CheckDraw(TProduct Product, TDraw& Draw, int* Items, bool EdgeNumbers) {
  std::unique_ptr<TRandomPlan> plan;
  try {
    plan = MakeRandomPlan(Product, Draw, EdgeNumbers);
  } catch (const std::exception& e) {
    TPromiseResult r;
    r.Broken = "make";
    r.Why = std::string(typeid(e).name()) + ": " + e.what();
    return r;
  }
  if (Items) *Items = plan->Items;
  return CheckPromises(*plan);
}

}  // namespace zqtest::random
