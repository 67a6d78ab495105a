// Quick-plan settings (applying a quick plan's answers to the items and turning a quick plan into
// an ordinary plan) and the small plan-level settings the products call on the model: the
// retirement-expense figure of the header, primary accounts, estate beneficiaries, pension plans,
// the US social-security rate, wills and the principals' life expectancies.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnGovPension.h"
#include "model/ZQFnCurrent.h"
#include "items/loans/ZQFnEstate.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

constexpr std::int32_t kQpLSExp = -2337;
// Looked up with owner -1, while kQpLSExp is looked up with a principal's ID. The choice between
// the two decides whether a quick plan works on the shared expenses or on those of one person.
constexpr std::int32_t kQpJointLSExp = -2334;
constexpr std::int32_t kQpLSExpMarker = -2336;
constexpr std::int32_t kQpWill = -2483;
// DelQuickPlanSettings also spells this number out as text in the pay properties it writes, so a
// change here has to be made there too.
constexpr std::int32_t kQpPrimaryAccount = 948;
constexpr std::int32_t kQpJointPrimaryAccount = 6213;
constexpr std::int32_t kQpNonRegPortfolio = 2232;
constexpr std::int32_t kQpDBP = 1200;
// Compared through FindByEntryIT, not FindByEntryID as the other constants are, so it selects a
// group of entries and not a single one.
constexpr std::int32_t kQpExcludedForRAType = 9;
// The name the first model of a plan database carries.
constexpr const char kQpInitialModelName[] = "Initial Quorvel";
constexpr std::size_t kQpModelNameMax = 80;

// The pointers stay owned by the model and come in participant order. SameLifeExpMsg relies on
// that order when it takes the first one as its reference.
std::vector<TParticipant*> QpPrincipals(const TModelData& md) {
  std::vector<TParticipant*> r;
  for (int i = 0; i < md.Participants.Count(); ++i)
    if (TParticipant* p = md.Participants.Get(i); md.IsPrincipalParty(p)) r.push_back(p);
  return r;
}

// False when no project header is open, so callers then take the path that works from the
// principals' incomes.
bool QpPostRet() { return CurrentProjHdr && CurrentProjHdr->isPostRetPlan; }

// The record of the model in its model list: the model's own record, else the current record of
// the open plan database's list; nil when there is neither.
TModelInfoRec* QpOwnRecord(const TModelData& md) {
  if (md.PModelInfo()) return md.PModelInfo();
  // The index is checked against the list first because the current position may point at no
  // record.
  if (CurrentModels && CurrentModels->Index >= 0 && CurrentModels->Index < CurrentModels->Count())
    return CurrentModels->Get(CurrentModels->Index);
  return nullptr;
}

void QpRename(TModelInfoRec* rec, const std::string& name) {
  if (rec) rec->Name = name.substr(0, std::min(name.size(), kQpModelNameMax));
}

// An account's transfer-in children; nil for an item that is no investment account or has none.
TFinItem* QpTransIn(TFinItem* account) {
  const auto* p = ItemAs<TPortfolio>(account);
  return p ? p->TransIn : nullptr;
}
TFinItem* QpTransInContrib(TFinItem* account) {
  const auto* p = ItemAs<TPortfolio>(account);
  return p ? p->TransInContrib : nullptr;
}

// The automatic-contribution flag of a transfer-in child; nothing for an item of another class.
void QpSetTransInAuto(TFinItem* transIn, bool value) {
  if (auto* t = ItemAs<TPortTransIn>(transIn)) t->isAutoContrib = value ? 1 : 0;
}

void QpSetAutoContrib(TFinItem* account, bool value) { QpSetTransInAuto(QpTransIn(account), value); }

}  // namespace

// The year in which the first principal stops earning: with last income years 2031 and 2028 the
// result is 2028. A post-retirement plan ignores incomes and gives the year before CurYear. A
// model without principals gives INT_MAX, which callers have to expect.
std::int32_t TModelData::GetLastIncYearForQuickPlan() {
  if (QpPostRet()) return CurYear - 1;
  std::int32_t r = INT_MAX;
  for (TParticipant* p : QpPrincipals(*this)) r = std::min(r, PartyIncomeLastYear(p->ID));
  return r;
}

std::uint32_t TModelData::GetLinkedSolutionUID(TProduct Product) const {
  std::uint32_t uid = 0, hdr = 0, imp = 0;
  GetLinkedSolutionUIDs(Product, uid, hdr, imp);
  return uid;
}

// Reads the link kept in SpecProps under a key per product. The value is a list separated by
// semicolons whose second token holds the encoded link. All three results are zero for a product
// without a key, for a missing property and for a value with a single token.
void TModelData::GetLinkedSolutionUIDs(TProduct Product, std::uint32_t& SolitionUID,
                                       std::uint32_t& ProjectHdrUID,
                                       std::uint32_t& SolitionIMPORTUID) const {
  SolitionUID = ProjectHdrUID = SolitionIMPORTUID = 0;
  const char* key = Product == PROD_RJ ? "FROMRJ"
                    : Product == PROD_GQ ? "FROMGQ"
                    : Product == PROD_KX ? "FROMKX"
                                         : nullptr;
  if (!key) return;
  std::string v = SpecProps.Values(key);
  // The first token is dropped; each ExtractToken call takes its token off the front of the
  // string, so the next call sees the link.
  ExtractToken(v, ";");
  if (v.empty()) return;
  TUIDLink link(UIDLINK_Case);
  link.Decode(ExtractToken(v, ";"));
  SolitionUID = link.Data[0];
  ProjectHdrUID = link.Data[1];
  // The import UID sits at index 3, not 2, so the three results are not consecutive elements of
  // the link.
  SolitionIMPORTUID = link.Data[3];
}

// Falls back to CurYear when the party has no living-expense item.
std::int32_t TModelData::FirstDoNoSpendAllCashYear(std::int32_t PartyID) {
  auto* exp = ItemAs<TLSExp>(FindByClassOwned({ItemClassOf(icl::TLSExp)}, PartyID, false));
  return exp ? exp->FirstDoNoSpendAllCashYear() : CurYear;
}

// ---- quick-plan settings ----

void TModelData::SetQuickPlanSettings(std::int32_t PeopleID, bool SetValue, bool ApplyRASettings,
                                      bool ConvertFromFP, bool NewFile, bool SetGE) {
  // Runs in a fixed order: category shares of the individual expense items, choice of the item to
  // adjust, retirement year, yearly amounts, pension plans, then the account and exclusion steps.
  // PeopleID -1 means the principals together, any other value one principal. DelQuickPlanSettings
  // undoes the category names, the transfer-in set-up and the exclusions, so a change here usually
  // needs its counterpart there.
  if (!CurrentProjHdr || !CurrentProjHdr->isQuickPlan || PreparingForImport) return;
  TProjHdr& hdr = *CurrentProjHdr;
  const std::vector<TParticipant*> princs = QpPrincipals(*this);

  // For a single principal the -1 is replaced by that person's ID, which sends the code below to
  // the individual expense item and not to the joint one.
  if (PeopleID == -1 && PrincipalCount() == 1) {
    for (TParticipant* p : princs)
      if (p->ID >= 2 || p->ID <= -1000) {
        PeopleID = p->ID;
        break;
      }
  }
  isQuickPlan = true;
  SpecProps.SetValue("ConvertedFromQPost", "0");

  // Every expense of the principals' own living-expense items goes into the eighth category.
  for (TParticipant* p : princs) {
    if (PeopleID != -1 && p->ID != PeopleID) continue;
    const std::int32_t cut = QpPostRet() ? CurYear - 1 : PartyIncomeLastYear(p->ID);
    TFinItem* exp = FindByEntryIDOwned({kQpLSExp}, p->ID, false);
    if (!exp) continue;
    // The property index counts from zero, so 7 names the eighth category, the one given 100 in
    // the strings below.
    exp->SpecProps().SetValue("PayPropName7", "~General Expenses");
    for (std::int32_t y = 2000; y <= p->LifeExpYear(); ++y) {
      TPay* pay = exp->PayByYear(y);
      if (!pay) continue;
      // With SetValue the amounts are cleared first. When this same item is the one adjusted
      // below, its zeros from the retirement year on are then filled with the chosen expense
      // figure.
      if (SetValue) pay->SetNomVal(0);
      // The two strings differ only in the leading -0. With a last income year of 2030, 2029 gets
      // the first string and 2030 the second.
      pay->SetProps(y < cut ? "-0,0,0,0,0,0,0,100,0,0,0,0" : "0,0,0,0,0,0,0,100,0,0,0,0");
    }
  }

  // Picks the item whose yearly amounts are adjusted. If it is not there the method ends here,
  // after the flags and category shares are set but before the pension, account and exclusion
  // steps.
  TFinItem* exp = nullptr;
  if (PeopleID == -1) {
    exp = FindByEntryIDOwned({kQpJointLSExp}, -1, false);
    if (!exp) return;
    exp->AfterChildEdit(nullptr);
  } else {
    if (!FindByEntryIDOwned({kQpLSExpMarker}, PeopleID, false)) return;
    exp = FindByEntryIDOwned({kQpLSExp}, PeopleID, false);
    if (!exp) return;
  }

  // The earliest retirement among all principals counts, even when PeopleID names one of them. A
  // retirement age above zero takes precedence over the last income year: income until 2031 with
  // the age reached in 2029 gives 2029.
  std::int32_t retYear = INT_MAX;
  if (QpPostRet()) {
    retYear = CurYear - 1;
  } else {
    for (TParticipant* p : princs) {
      std::int32_t y = PartyIncomeLastYear(p->ID);
      // A converted ordinary plan takes its retirement age from the last income year, and the next
      // line then reads that new age.
      if (ConvertFromFP) p->RetAge = p->AgeInYear(y);
      if (p->RetAge > 0) y = p->YearAtAge(p->RetAge);
      retYear = std::min(retYear, y);
    }
  }

  // The expense figure comes from the header unless the item already has a positive amount from
  // CurYear on and ApplyRASettings is off. With SetGE, the figure found that way becomes oldGE,
  // the value to be replaced, and the header supplies the new one.
  double ge = hdr.RetirementExpenses, oldGE = 0;
  TPaysList* pays = exp->Pays();
  if (!ApplyRASettings && pays)
    for (const TPay* pay : *pays)
      if (pay->NomVal() > 0 && pay->Year() >= CurYear) {
        ge = pay->NomVal();
        break;
      }
  if (SetGE) {
    oldGE = ge;
    ge = hdr.RetirementExpenses;
  }

  if (pays) {
    int nodes = 0;
    for (int i = 0; i < pays->Count(); ++i) {
      TPay* pay = pays->Get(i);
      const std::int32_t y = pay->Year();
      // Counts the change points passed since retirement. It must read the node flag before
      // SetNode below rewrites it for this entry.
      if (pay->Node() && y >= CurYear && y >= retYear) ++nodes;
      // Amounts before retirement become zero. From then on ApplyRASettings overwrites everything;
      // otherwise only gaps are filled, so moving retirement from 2030 to 2028 gives 2028 and 2029
      // the same expense figure.
      if (y < retYear) {
        pay->SetNomVal(0);
      } else if (ApplyRASettings || pay->NomVal() == 0) {
        pay->SetNomVal(ge);
      } else if (SetGE && pay->NomVal() == oldGE && nodes < 2) {
        pay->SetNomVal(ge);
      }
      // An entry is a node if it is the first, the last or differs from the year before. The
      // previous entry already has its final amount here, so the comparison uses new values on
      // both sides.
      pay->SetNode(i == 0 || i == pays->Count() - 1 || pay->NomVal() != pays->Get(i - 1)->NomVal());
      if (SetValue && pay->Count() > 0) {
        // Two sharers divide the expense as Share1 and the rest, for example 60 and 40. A lone
        // sharer gets 100 whatever Share1 says.
        pay->Get(0)->Share = Share1;
        if (pay->Count() > 1)
          pay->Get(1)->Share = 100 - Share1;
        else
          pay->Get(0)->Share = 100;
      }
    }
  }
  // Carries the header's annual or monthly choice to the item; SetRetirementExpenses reads the
  // same property back.
  if (ApplyRASettings) exp->SpecProps().SetValue("MONTHLY", hdr.RetirementExpensesAnn ? "0" : "1");
  exp->NotifyEdit();
  exp->FinishEdit();

  TFinItemList list;
  FindByEntryID(&list, {kQpDBP}, true);
  // The pension plans are projected without member contributions.
  for (TFinItem* item : list)
    if (auto* dbp = ItemAs<TDBP>(item)) {
      dbp->ConBSalRate = 0;
      dbp->ConESalRate = 0;
      dbp->ApplyRate();
    }

  if (ApplyRASettings) {
    if (NewFile && (hdr.QuickPlanType == PT_RA || hdr.QuickPlanType == PT_REA)) {
      // A host that set no name for new quick plans leaves a named model as it is; a model
      // that never had a name takes the name of a plan's first model.
      TModelInfoRec* rec = QpOwnRecord(*this);
      if (!QuickPlanModelName.empty())
        QpRename(rec, QuickPlanModelName);
      else if (rec && rec->Name.empty())
        QpRename(rec, kQpInitialModelName);
    }
    for (TParticipant* p : princs) {
      if (PeopleID != -1 && p->ID != PeopleID) continue;
      p->SetTaxVal(TAX_ASSETWDAUTO, 1);
      p->SetTaxVal(TAX_RETWDAUTO, 1);
    }
    FindByEntryID(&list, {kQpPrimaryAccount}, false);
    const std::vector<TFinItem*> accounts(list.begin(), list.end());
    for (TFinItem* account : accounts) {
      // The primary account contributes automatically, while the portfolio paired with it below
      // has the flag switched off.
      QpSetAutoContrib(account, true);
      if (auto* p = ItemAs<TPortfolio>(account)) p->ApplyBankingAllocation();
      if (!JointPrimaryAccountPlan) {
        // The joint account pairs with the joint portfolio; an account without an owner in the
        // plan pairs with none.
        const std::int32_t owner = account->GetPartyId();
        TParticipant* party = owner == -1 ? nullptr : GetParticipantByID(owner);
        if (owner != -1 && !party) continue;
        TFinItem* port = CreateNonRegPortForPrimaryAccount(party, false);
        if (port) QpSetAutoContrib(port, false);
      }
    }
    if (ConvertFromFP) {
      FindByEntryID(&list, {kQpNonRegPortfolio}, false);
      for (TFinItem* port : list) {
        const std::int32_t owner = port->GetPartyId();
        const std::string id = std::to_string(owner);
        TFinItem* transIn = QpTransIn(port);
        if (transIn) {
          // Asked before the contribution properties are reset below. When the answer is no, the
          // transfer-in payments are copied to the contribution child; this has to happen before
          // transIn is cleared further down. DelQuickPlanSettings copies them back the other way.
          if (port->ContribChecked(owner)) {
            transIn->ClearPays();
          } else if (TFinItem* contrib = QpTransInContrib(port)) {
            CopyPaysTo(transIn, contrib);
          }
        }
        port->SpecProps().SetValue("ContribChecked" + id, "0");
        port->SpecProps().SetValue("ContribPercent" + id, "0");
        port->SpecProps().SetValue("AUTOC", "");
        if (transIn) {
          QpSetTransInAuto(transIn, false);
          transIn->ClearPays();
        }
      }
    }
  }

  if (hdr.QuickPlanType == PT_RA) {
    FindByEntryIT(&list, {kQpExcludedForRAType}, false);
    const std::vector<TFinItem*> items(list.begin(), list.end());
    for (TFinItem* item : items) {
      // Items that were already excluded are skipped and get no mark. The mark lets
      // DelQuickPlanSettings bring back only what was excluded here and leave earlier exclusions
      // alone.
      if (item->isExclude()) continue;
      ExcludeFinItem(item);
      item->SpecProps().SetValue("ExcludedForRA", "1");
    }
  }
}

// True while the first positive node from CurYear on still equals the header's expense figure.
// With a header of 50000, a first node of 50000 gives true and one edited to 55000 gives false. A
// missing expense item, or one without such a node, also gives true.
bool TModelData::IsQuickPlanGESliderEnabled() {
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  TFinItem* exp = nullptr;
  if (p2) {
    exp = FindByEntryIDOwned({kQpJointLSExp}, -1, false);
    if (!exp) return true;
    exp->AfterChildEdit(nullptr);
  } else {
    if (!p1 || !FindByEntryIDOwned({kQpLSExpMarker}, p1->ID, false)) return true;
    exp = FindByEntryIDOwned({kQpLSExp}, p1->ID, false);
    if (!exp) return true;
  }
  if (!exp->Pays()) return true;
  for (const TPay* pay : *exp->Pays())
    if (pay->Node() && pay->Year() >= CurYear && pay->NomVal() > 0)
      return CurrentProjHdr && pay->NomVal() == CurrentProjHdr->RetirementExpenses;
  return true;
}

// Returns the model to an ordinary plan: spreads expenses over the categories again, switches
// automatic contributions off, moves contributions back to the transfer-in child and re-includes
// marked items.
void TModelData::DelQuickPlanSettings() {
  isQuickPlan = false;
  TFinItemList list;
  FindByEntryID(&list, {kQpLSExp}, false);
  for (TFinItem* exp : std::vector<TFinItem*>(list.begin(), list.end())) {
    exp->SpecProps().SetValue("PayPropName7", "~Other");
    if (exp->Pays())
      for (TPay* pay : *exp->Pays()) pay->SetProps("10,30,30,30,0,0,0,0");
    exp->FinishEdit();
    exp->NotifyEdit();
  }
  FindByClass(&list, {ItemClassOf(icl::TPortfolioX)}, false);
  for (TFinItem* port : list) QpSetAutoContrib(port, false);

  FindByEntryID(&list, {kQpPrimaryAccount, kQpNonRegPortfolio}, false);
  for (TFinItem* item : std::vector<TFinItem*>(list.begin(), list.end())) {
    const std::int32_t entryID = item->oEntry ? item->oEntry->EntryID : 0;
    if (entryID == kQpPrimaryAccount)
      item->SetName(IsBankingAccount(item) ? MainBankAccountName : MainBankInvestmentAccountName);
    TFinItem* transIn = QpTransIn(item);
    if (transIn) {
      QpSetTransInAuto(transIn, false);
      transIn->ClearPays();
    }
    TFinItem* contrib = QpTransInContrib(item);
    // Portfolios created automatically for a primary account keep an empty transfer-in. The others
    // get their contribution payments back, with the source set to the owner's default portfolio
    // and the primary account entry.
    if (entryID == kQpNonRegPortfolio && item->SpecProps().Values("AUTOCREATEDBYPRACC") != "1" &&
        transIn) {
      if (contrib) CopyPaysTo(contrib, transIn);
      const std::string props = std::to_string(FindDefaultPortfolioID(item->GetPartyId())) + ",948;";
      if (transIn->Pays())
        for (TPay* pay : *transIn->Pays()) pay->SetProps(props);
    }
    // Cleared only after the copy above, which reads from it.
    if (contrib) contrib->ClearPays();
  }
  SpecProps.SetValue("ConvertedFromQPost", QpPostRet() ? "1" : "0");

  FindByEntryIT(&list, {kQpExcludedForRAType}, true);
  for (TFinItem* item : std::vector<TFinItem*>(list.begin(), list.end())) {
    // Both conditions are needed: the item must still be excluded and must carry the mark. The
    // mark is then removed so that a later conversion starts afresh.
    if (!item->isExclude() || item->SpecProps().Values("ExcludedForRA") != "1") continue;
    IncludeFinItem(item);
    item->SpecProps().SetValue("ExcludedForRA", "");
  }
  // The model that became an ordinary plan is renamed, whichever place it has in its list.
  QpRename(QpOwnRecord(*this), kQpInitialModelName);
}

void TModelData::ChangeQuickPlanSettings() {
  const bool ra = CurrentProjHdr && CurrentProjHdr->QuickPlanType == PT_RA;
  // A PT_RA plan shows output until the year before the life expectancy year, so 2055 gives 2054;
  // other plans run to 2055 itself.
  for (TParticipant* p : QpPrincipals(*this)) p->OutputUntil = p->LifeExpYear() - (ra ? 1 : 0);
}

void TModelData::ChangeUSSSRate() {
  TFinItemList list;
  FindByClass(&list, {ItemClassOf(icl::TUSSocialSecurity)}, false);
  for (TFinItem* item : list)
    if (auto* us = ItemAs<TUSSocialSecurity>(item)) us->SUSRate = USRate;
}

// The reverse of SetQuickPlanSettings: takes the item's amount in the first retirement year into
// the header. The header keeps its old figure when the item has no payment for that year.
void TModelData::SetRetirementExpenses(TFinItem* FinItem) {
  if (!FinItem || !CurrentProjHdr) return;
  std::int32_t year = INT_MAX;
  for (TParticipant* p : QpPrincipals(*this)) {
    std::int32_t y = PartyIncomeLastYear(p->ID);
    // The earlier of last income year and retirement year counts. If that lies in the past, the
    // retirement year replaces it: with CurYear 2025, income ended in 2020 and the age reached in
    // 2030, the result is 2030.
    if (p->RetAge > 0 && p->YearAtAge(p->RetAge) < y) y = p->YearAtAge(p->RetAge);
    if (p->RetAge > 0 && y < CurYear) y = p->YearAtAge(p->RetAge);
    year = std::min(year, y);
  }
  // Covers both a model without principals and retirements already past.
  if (year == INT_MAX || year < CurYear) year = CurYear;
  if (const TPay* pay = FinItem->PayByYear(year)) {
    CurrentProjHdr->RetirementExpenses = pay->NomVal();
    CurrentProjHdr->RetirementExpensesAnn = FinItem->SpecProps().Values("MONTHLY") == "0";
  }
}

// ---- estates and pension plans ----

bool TModelData::isEstateChanged() {
  TFinItemList list;
  FindByClass(&list, {ItemClassOf(icl::TEstate)}, false);
  for (const TFinItem* item : list)
    if (item->fStatus.Contains(isChanged)) return true;
  return false;
}

void TModelData::AdjustEstateBenefs(bool reset) {
  TFinItemList list;
  FindByClass(&list, {ItemClassOf(icl::TEstate)}, false);
  for (TFinItem* estate : std::vector<TFinItem*>(list.begin(), list.end())) {
    // An empty or non-numeric property counts as no will, and the beneficiaries are then rebuilt
    // under intestacy on each call, whatever reset says.
    if (StrToIntDef(estate->SpecProps().Values("WILL"), 0) == 0) {
      if (auto* e = ItemAs<TEstate>(estate)) e->CreateIntestateBenefs();
    } else if (reset) {
      estate->SetDefBenef(nbAlways);
      TBenefList* benefs = estate->Benefs();
      // If the first beneficiary list is still empty after the defaults are set, participant 1
      // receives the whole 100 percent.
      if (benefs && benefs->Count() > 0 && benefs->Get(0)->Count() == 0)
        benefs->Get(0)->AddShare(GetParticipantByID(1), 100);
    }
    estate->BenefsToStr();
    estate->StrToBenefs(true, false);
    estate->NotifyEdit();
    estate->FinishEdit();
  }
}

void TModelData::AdjustIPPs() {
  TFinItemList list;
  FindByClass(&list, {ItemClassOf(icl::TRJIPPContrib)}, false);
  for (TFinItem* item : list)
    if (auto* ipp = ItemAs<TRJIPPContrib>(item)) ipp->ApplyRate();
}

// ---- primary accounts ----

double TModelData::SetJointPAForParty(TParticipant* Princ) {
  TFinItem* account = Princ ? FindByEntryIDOwned({kQpPrimaryAccount}, Princ->ID, false) : nullptr;
  if (!account) return 0;
  auto* port = ItemAs<TPortfolio>(account);
  if (port) port->IsBankingAccount = true;
  // Read before the account is reset below, as the returned amount is what SetIndOrJointPA adds to
  // the joint account.
  const double value = account->fValue;
  if (port) port->InitAllcoation();
  account->SetValue(0);
  account->SetVisible(false, false);
  DeleteNonRegPortForPrimaryAccount(Princ);
  return value;
}

void TModelData::SetIndividualPAForParty(TParticipant* Princ, TFinItem* JointPA) {
  TFinItem* account = Princ ? FindByEntryIDOwned({kQpPrimaryAccount}, Princ->ID, false) : nullptr;
  if (!account) return;
  account->SetVisible(true, false);
  account->SetName((account->oEntry ? account->oEntry->Hint() : std::string()) + " (" +
                   Princ->FirstName() + ")");
  auto* port = ItemAs<TPortfolio>(account);
  // Without a joint account there is nothing to copy, and the individual account keeps its own
  // portfolio properties.
  auto* from = ItemAs<TPortfolio>(JointPA);
  if (port && from) port->AssignPortfolioProps(from);
  CreateNonRegPortForPrimaryAccount(Princ, true);
}

void TModelData::SetIndOrJointPA(bool SetNonReg) {
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  if (p1) p1->ExpensProcByYear.clear();
  // Switching to joint empties and hides the individual accounts and puts their total in the joint
  // one. Switching back shows and renames them and removes the joint account.
  if (JointPrimaryAccountPlan) {
    TFinItem* joint = AddEntry(nullptr, kQpJointPrimaryAccount, -1);
    if (joint) {
      joint->SetName(joint->Name() + " (Joint)");
      if (auto* p = ItemAs<TPortfolio>(joint)) p->IsBankingAccount = true;
    }
    CreateNonRegPortForPrimaryAccount(nullptr, true);
    const double a = p1 ? SetJointPAForParty(p1) : 0;
    const double b = p2 ? SetJointPAForParty(p2) : 0;
    if (!joint) return;
    joint->SetValue(a + b);
    joint->SpecProps().SetValue("CV", FloatToStrDot(joint->Value()));
    if (joint->Value() > 0 && joint->Ownership) {
      TSharesList shares;
      // Ownership follows what each principal brought in: 30000 and 10000 give shares of 75 and
      // 25. The check for a positive value above keeps an empty account from being divided by
      // zero.
      shares.AddShare(p1, a * 100 / (a + b));
      if (p2) shares.AddShare(p2, b * 100 / (a + b));
      joint->Ownership->SpecProps().SetValue("CurrentOwnership", shares.AsString());
    }
  } else {
    TFinItem* joint = FindByEntryID({kQpJointPrimaryAccount}, true);
    if (p1) SetIndividualPAForParty(p1, joint);
    if (p2) SetIndividualPAForParty(p2, joint);
    // Deleted last, because both individual accounts copy their properties from it.
    if (joint) DeleteFinItemX(joint, true, true);
    if (SetNonReg) DeleteNonRegPortForPrimaryAccount(nullptr);
  }
}

// ---- wills and life expectancy ----

bool TModelData::HasWill(std::int32_t PartyID) {
  // Only the value 1 counts as a will here, while AdjustEstateBenefs treats any nonzero number on
  // the estate as one.
  TFinItem* will = FindByEntryIDOwned({kQpWill}, PartyID, false);
  return will && StrToIntDef(will->SpecProps().Values("WILL"), 0) == 1;
}

// Compares the principals' order by life expectancy before and after an edit. When it differs,
// Party1 and Party2 receive the first two of the new order; otherwise both are nil.
bool TModelData::isLifeExpOrderChanged(TParticipant*& Party1, TParticipant*& Party2) {
  Party1 = Party2 = nullptr;
  TStringList oldOrder, newOrder;
  for (TParticipant* p : QpPrincipals(*this)) {
    // A stored old value of zero means there is none, so that principal counts as unchanged.
    const TDateTime before = p->LifeExpOld != 0 ? p->LifeExpOld : p->LifeExp;
    // The ID follows the value so that it travels along in the sort and can be cut off again
    // behind the bar. It also decides the order when two values are equal.
    oldOrder.Add(FloatToStrDot(before) + "|" + std::to_string(p->ID));
    newOrder.Add(FloatToStrDot(p->LifeExp) + "|" + std::to_string(p->ID));
  }
  oldOrder.Sort();
  newOrder.Sort();
  auto ids = [](const TStringList& l) {
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i) {
      const std::string& s = l.Strings(i);
      r.push_back(s.substr(s.find('|') + 1));
    }
    return r;
  };
  const std::vector<std::string> before = ids(oldOrder), after = ids(newOrder);
  // Only the order matters: a life expectancy that moves without passing another principal's gives
  // false.
  if (before == after) return false;
  if (!after.empty()) Party1 = GetParticipantByID(StrToIntDef(after[0], 0));
  if (after.size() > 1) Party2 = GetParticipantByID(StrToIntDef(after[1], 0));
  return true;
}

// Gives an empty string when there is nothing to warn about, including for a single principal.
// Calendar years are compared, not exact dates, so two different days in 2050 count as the same.
std::string TModelData::SameLifeExpMsg() const {
  const std::vector<TParticipant*> princs = QpPrincipals(*this);
  if (princs.size() < 2) return {};
  const std::int32_t year1 = princs[0]->LifeExpYear();
  bool same = false;
  std::string name2;
  for (std::size_t i = 1; i < princs.size(); ++i) {
    same = princs[i]->LifeExpYear() == year1;
    name2 = princs[i]->FirstName();
  }
  if (!same) return {};
  return "The Life Expectancy assumption is the\rsame year for " + princs[0]->FirstName() + " and " +
         name2 + ".";
}

}  // namespace zq
