#include "tests/common/PlanPromises.h"

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <algorithm>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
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

TPromiseResult CheckDraw(TProduct Product, TDraw& Draw, int* Items) {
  std::unique_ptr<TRandomPlan> plan;
  try {
    plan = MakeRandomPlan(Product, Draw);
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
