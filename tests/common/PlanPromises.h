#pragma once
// What a recalculation promises on every plan, checked on a generated plan (RandomPlan.h) by the
// replay test, the random_plans command and the fuzz target alike.
//
// The recalculation is the planner's: forced, the adjusting steps and the automatic-withdrawal
// solver on, over every projection year (CalcBalance(-1, true, false, true)). The promises, in
// the order they are checked (the first one broken is the answer):
//   "ends"      it returns, or raises the library's own error (zq::Exception) refusing the plan
//               with a message; an error of the library's plumbing (a list index, a range, a
//               conversion: EListError, ERangeError, EConvertError), an empty message, another
//               exception or none of the library's breaks it. (A crash or a hang ends the process
//               or the fuzzer's time limit, and the seed or input names the plan.)
//   "finite"    every value of the balance is a finite number, and so is every pay of the items
//               and every number of their settings: a run writes only finite values.
//   "identities" the balance's identities hold (BrokenIdentity): net worth is what is held less
//               what is owed, and each party's cash moves by its cash flow.
//   "settled"   no year of a plan ends short of cash beside an automatic contribution or
//               pay-down of the year (ShortOfCash).
//   "unchanged" the model's items, participants and settings are as they were before the
//               recalculation, and the library's state is restored (PlanStructure(md, false)).
//   "twice"     recalculating again gives the same balance, account for account, and leaves
//               the model as the first recalculation left it (PlanStructure(md, true)).
//   "saved"     the plan saved, read again into a new model over the same chart and
//               recalculated gives the same balance, account for account.
// A plan the recalculation refuses keeps the promises when the refusal is the library's error
// with a message; the message is returned (Refused) so that a run can show what was refused.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/RandomPlan.h"

namespace zqtest::random {

struct TPromiseResult {
  std::string Broken;   // the promise broken; empty when every promise is kept
  std::string Why;      // what broke it
  std::string Refused;  // the library's message when it refused the plan
  // The two structures (PlanStructure) compared when "unchanged" or "twice" broke; the plan's and
  // the plan's read again (the full form) when "saved" broke.
  std::string Before, After;
  bool Kept() const { return Broken.empty(); }
};

// The model as the recalculation must leave it, as text, one line a thing. A run must restore what
// the engine seam's contract names (pipeline/ZQFnEngineSeam.h): the plan date, the library-wide
// switches (the full-year pass, the stop request, the save and tax-saving switches, the taxable
// years, the current model) and the model's re-entrancy records; and it must leave what the
// planner made: the participants with their property rows (but the incomes of the years, which
// the preparatory balance writes), the model's settings, and the item tree (each item's entry, ID
// and name, its owners of flags 2 and 4, its children). The families work out the rest: the
// dates (a role child spans its parent's, a plan ends with its beneficiary's age) and the owners of
// later years (flag 1: an heir, the spouse a plan rolls over to). Those are the lines of the short
// form (Full false). What a run works out and writes into the items (their values, settings lines
// such as a portfolio's current value, pays of the automatic contributions, withdrawals and
// pay-downs, accounts of a transfer) and the solver's record of its settings ("AutoWD") are in the
// full form only (Full true): the first run of a plan made may write them; a second run must then
// write them the same, so that the full form after two runs is the full form after one. Neither
// form holds the model's LastRecalc, which every run stamps, nor an ownership's text of its
// beneficiaries ("Benef"), which follows the item's owners one edit late.
std::string PlanStructure(const zq::TModelData& md, bool Full);

// The identities of a recalculated balance, as the corpus plans' tests check them; empty when they
// hold, else the first one broken (and every one broken into All when given). Within 0.01 for
// every million of the sums' size (0.01 below a million):
// - each party's net worth "NW" of every year is its assets "A1" less its liabilities ("L" in the
//   personal products, which holds a negative cash position too; "L1" in the corporate and trust
//   products);
// - from the balance's second year, each party's cash (the main bank account, "-2268") moves by
//   its cash flow "CF" in every year before the last of its life, the year its estate is settled
//   (a party without a main bank account of the year, as a relative outside the household may be,
//   keeps no cash: it is not checked that year). In a personal plan a person is checked in the
//   years that project the person (the person is among the persons of the year, account "2136"),
//   from the cash of the last year before that projected the person (not in the first): a year
//   that does not project a person moves none of its cash, so that nothing its items post for it
//   that year counts in a flow, and its cash waits for the next year that projects it.
//   The engines' own moves besides the cash flow count with it: a personal plan's non-registered
//   portion ("NR_PT") goes from the cash into its account unless it is the year's expense
//   ("E1_PT"), and a body's transfers into accounts ("E_PT") leave its cash. A couple holding the
//   joint main account (TJointPortfolio) share their cash, each holding a part: while both live,
//   the cash of the members the year projects moves by the sum of their cash flows; the
//   survivor's alone from the year after the other's estate is settled.
std::string BrokenIdentity(const zq::TModelData& md, std::vector<std::string>* All = nullptr);

// In every product, a year that makes an automatic contribution or pay-down (into an
// investment account, "NR_PTAUTO" of a party; into the unused room of a tax-free or registered
// plan; a transfer into a bank account; an automatic pay-down of a liability or prepayment of a
// mortgage, a pay "AUTOPD" of its child) ends with the payer's cash position ("-2268") of at
// least minus a cent for every million the year contributed (a cent below a million, as the
// identities measure sums of their size): a year never contributes more than it has. A couple holding the joint main
// account, or the principals of a joint-primary-account plan, hold the cash together while both
// live; a party's cash is not checked in the year it dies, when its estate takes it. Empty when
// it holds, else the first year and party where it does not.
std::string ShortOfCash(const zq::TModelData& md);

// Checks every promise on the plan (it is recalculated, saved into a temporary folder and read
// again).
TPromiseResult CheckPromises(TRandomPlan& Plan);

// Makes the plan of the draw and checks it; a plan whose making raises breaks "make". Items
// receives the plan's item count.
TPromiseResult CheckDraw(zq::TProduct Product, TDraw& Draw, int* Items = nullptr, bool EdgeNumbers = false);

}  // namespace zqtest::random
