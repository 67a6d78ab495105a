// The rows of the investment policy statement: each investment account and owner compared on its
// current and recommended allocation (fees, values, returns, asset classes, regions, sectors),
// with totals per party, combined over the linked corporate and trust solutions, and the stored
// simulation results of each row.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// Builds five lists of text rows with fields split by "|": accounts, returns, asset classes,
// regions and sectors. PopulateIPS fills them through one TIpsRun, which writes the rows of each
// account and owner, adds stored rows of linked solutions, and forms totals by parsing the rows
// already in the lists. The field positions are therefore a contract between the code that writes
// a row and the code that sums it. Order matters too: combined totals need the imported rows, and
// unwanted rows are deleted only after the totals have read them.
std::vector<std::string> IpsFields(const std::string& Row) {
  std::vector<std::string> f;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = Row.find('|', at);
    f.push_back(Row.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return f;
}

std::string IpsJoin(const std::vector<std::string>& f) {
  std::string s;
  for (std::size_t i = 0; i < f.size(); ++i) s += (i ? "|" : "") + f[i];
  return s;
}

// Field n (1-based) of a row; empty when the row is shorter.
std::string IpsField(const std::string& Row, int n) {
  const auto f = IpsFields(Row);
  return n >= 1 && std::size_t(n) <= f.size() ? f[std::size_t(n - 1)] : std::string();
}

// A number of a stored row; older rows may hold "," as the decimal separator.
double IpsNum(const std::string& Text) {
  std::string t = Text;
  std::replace(t.begin(), t.end(), ',', '.');
  return StrToFloatDefDot(t, 0);
}

bool IpsIn(const std::vector<std::int32_t>& v, std::int32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

std::string D(double v) { return FloatToStrDot(v); }

// Total finds the region rows by these exact names, and kIpsRegionColors runs parallel to them by
// index.
const char* const kIpsRegions[] = {"Canada", "U.S.", "Global", "Emerging Markets"};
const TColor kIpsRegionColors[] = {7097545, 16734731, 11915640, 10197915};
const char* const kIpsClassOrder[] = {"GIC/MB", "Short-Term", "Mid/Long-Term", "Equities", "Other"};

std::vector<std::int32_t> IpsAccountEntries(TProduct p) {
  switch (p) {
    case PROD_RJ: return {948, 2232, 1063, 1062};
    case PROD_GQ: return {948, 2232};
    default:
      return {948, 2232, 1239, 1132, 1307, 5098, 1375, 2333, 1068, 6105, 6180, 1070, 6213, 6245};
  }
}

// One run of PopulateIPS.
class TIpsRun {
public:
  TIpsRun(TModelData& md, TStringList& Items, TStringList& RA, TStringList& ACls, TStringList& Geo,
          TStringList& Sec)
      : md(md), Items(Items), RA(RA), ACls(ACls), Geo(Geo), Sec(Sec) {}

  void Account(TFinItem* a, std::int32_t Y, TParticipant* Princ2, std::int32_t ForKXImpPartyID,
               std::uint32_t ForKXImpPartyUID, TParticipant* ToImpParty);
  void Total(std::int32_t K, bool Imported, bool Combined, const std::vector<std::int32_t>& TtlPrincIDs);
  void ImportSolution(TParticipant* P, const char* Prefix, std::int32_t SortIndex);

private:
  TModelData& md;
  TStringList &Items, &RA, &ACls, &Geo, &Sec;

  void OwnerRows(TFinItem* a, TParticipant* Owner, TPortAllocation* Cur, TPortAllocation* Rec, double V,
                 double N, std::int32_t Y, TParticipant* Princ2);
};

// Works out the value and the two allocations of one account, then hands them to OwnerRows for
// each owner. V weights the account in the averages; N is the amount shown in the account row.
void TIpsRun::Account(TFinItem* a, std::int32_t Y, TParticipant* Princ2, std::int32_t ForKXImpPartyID,
                      std::uint32_t ForKXImpPartyUID, TParticipant* ToImpParty) {
  double V = a->Value();
  double N = StrToFloatDefDot(a->SpecProps().Values("NOWVAL"), 0);
  TPortfolio* account = ItemAs<TPortfolio>(a);
  const TGMWP* gmwb = account ? ItemAs<TGMWP>(account->GMWB) : nullptr;
  TFinItem* market = gmwb ? gmwb->MarketValue : nullptr;
  if (market) {
    const double cv = StrToFloatDefDot(market->SpecProps().Values("CurVal"), 0);
    V += cv;
    N += cv;
  }
  if (ToImpParty) {
    // The RJ share is a factor and multiplies V as it stands, while the GQ share is a percentage:
    // 25 turns a V of 1000 into 250.
    if (md.Product() == PROD_RJ)
      V *= md.GetProcCommonSharesOwned(a->PartyId(), ForKXImpPartyID);
    else if (md.Product() == PROD_GQ)
      V *= md.SeamTrustBenefCapitalPercent(ForKXImpPartyUID, a->PartyId()) / 100.0;
  }
  if ((account && account->IsBankingAccount) || V <= 0) return;

  TAllocOfRef cur = GetAllocOfRef(account ? account->CURHOLD : std::string());
  TAllocOfRef rec = GetAllocOfRef(a->Ownership ? a->Ownership->PropByYear(Y) : std::string());
  if (a->Value() == 0 && market && market->Pays() && !market->Pays()->Empty()) {
    cur = GetAllocOfRef(market->PropByYear(Y));
    rec = GetAllocOfRef(market->PropByYear(Y));
  }
  std::vector<TParticipant*> owners;
  // An RESP gets rows for each of its owners, all with the full V and N; another account gets one
  // set, under party -1 when no single participant is found.
  if (a->ItemClass() && a->ItemClass()->InheritsFrom(ItemClassOf(icl::TRESP))) {
    if (const TSharesList* o = TFinItem::FindItemOwners(a))
      for (int i = 0; i < o->Count(); ++i) owners.push_back(dynamic_cast<TParticipant*>(o->Get(i)->Party));
  } else {
    owners.push_back(md.GetParticipantByID(a->PartyId()));  // nil: jointly owned
  }
  for (TParticipant* owner : owners) OwnerRows(a, owner, cur.Alloc, rec.Alloc, V, N, Y, Princ2);
}

// Writes the rows of one account and owner, or nothing when the ownership has no entry for Y. A
// null Owner stands for joint ownership and is written as party -1, the same K with which
// PopulateIPS asks for the joint total.
void TIpsRun::OwnerRows(TFinItem* a, TParticipant* Owner, TPortAllocation* Cur, TPortAllocation* Rec,
                        double V, double N, std::int32_t Y, TParticipant* Princ2) {
  const TPay* own = a->Ownership ? a->Ownership->PayByYear(Y) : nullptr;
  if (!own || own->Count() == 0) return;
  const std::int32_t partyID = Owner ? Owner->ID : -1;
  const std::string id = std::to_string(a->ItemID());
  const std::string pid = std::to_string(partyID);

  AddReturnsComparisonLines(a->ItemID(), RA, Cur, Rec, partyID, V);
  TPortfolio* port = ItemAs<TPortfolio>(a);
  TPortfolioBase* account = ItemAs<TPortfolioBase>(a);
  // The mark wttl in field 5 keeps this row out of the averages that Total builds.
  RA.Add(id + "|All Years Weighted Return|" + D(port ? port->GetAllYearsWeightedReturn(partyID) : 0) + "||wttl|" + pid +
         "|" + D(V));

  // The account row.
  const int sortIndex = Owner ? md.Participants.IndexOf(Owner)
                              : 10 * (Princ2 ? md.Participants.IndexOf(Princ2) : 0);
  const TEntry* e = a->oEntry;
  const double f10 = account ? account->GetAddFees(Y, a->Value()) : 0;
  TFinItem* portFees = port ? port->PortFees : nullptr;
  const double f11 = portFees ? portFees->NomValByYear(Y) : 0;
  TFinItem* mgmt = port ? port->FindManagementFeeChild() : nullptr;
  const TPay* mgmtPay = mgmt ? mgmt->PayByYear(Y) : nullptr;
  const double f13 = (port ? port->GetAggrFeeInYear(Y) : 0) + (mgmtPay ? mgmtPay->FullVal() : 0);
  const double f14 = f13;
  const bool same = (port ? port->CURHOLD : std::string()) == (a->Ownership ? a->Ownership->PropByYear(Y) : std::string());
  // Total skips rows with fewer than 20 fields and relies on these positions. Field 4 joins two
  // entry numbers, so 2 and 15 give 2015. Field 20 marks the kind of row: 0 for an account, 1 for
  // a total, 2 for an imported one.
  Items.Add(IpsJoin({std::to_string(sortIndex), pid, Owner ? Owner->FirstName() : std::string("Joint"),
                     std::to_string((e ? e->I_T : 0) * 1000 + (e ? e->I_A : 0)), id, a->Name(), D(N),
                     Cur ? Cur->GetFullName() : std::string(), Rec ? Rec->GetFullName() : std::string(), D(f10),
                     D(f11), D(f11 - f10), D(f13), D(f14), D(f14 - f13), D(f10 + f13), D(f11 + f14),
                     D(f11 - f10 + f14 - f13), same ? "1" : "0", "0"}));

  // Asset classes.
  std::vector<std::unique_ptr<TAllocBy>> cc, rc;
  if (Cur) Cur->GetAllocBy(cc, true);
  if (Rec) Rec->GetAllocBy(rc, true);
  const bool convert = account && account->ConvertOnImport;
  double usRate = convert && account ? account->USCNDRate() : 0;
  if (convert && usRate == 0) usRate = md.USRate;
  // With conversion on, the US part of the amount is divided by the rate and the rest stays. For V
  // 1000, Proc 50, US 40 and a rate of 0.8, 500 is multiplied by 0.4 / 0.8 + 0.6 = 1.1 and gives
  // 550. A rate still 0 after the fallback leaves the amount alone.
  auto amount = [&](const TAllocBy& r) {
    double x = V * r.Proc / 100;
    if (convert && usRate != 0) x *= r.US / 100 / usRate + (1 - r.US / 100);
    return x;
  };
  double curSum = 0, recSum = 0;
  int rows = 0;
  // A missing side leaves its two fields empty, so the row keeps its eight fields and the party ID
  // stays in the last, where Total looks for it.
  auto classRow = [&](const TAllocBy* c, const TAllocBy* r) {
    const TAllocBy* named = c ? c : r;
    ACls.Add(id + "|" + named->Name + "|" + (c ? D(amount(*c)) + "|" + D(c->Proc) : std::string("|")) + "|" +
             (r ? D(amount(*r)) + "|" + D(r->Proc) : std::string("|")) + "|" + std::to_string(named->Color) +
             "|" + pid);
    if (c) curSum += c->Proc;
    if (r) recSum += r->Proc;
    ++rows;
  };
  if (Cur && Rec && Cur->AllocType == Rec->AllocType) {
    // Marking matches as used pairs a recommended class with at most one current class. Current A,
    // B against recommended B, C gives three rows: A alone, B paired, C alone.
    std::vector<bool> used(rc.size(), false);
    for (const auto& c : cc) {
      const TAllocBy* match = nullptr;
      for (std::size_t i = 0; i < rc.size() && !match; ++i)
        if (!used[i] && rc[i]->Name == c->Name) {
          used[i] = true;
          match = rc[i].get();
        }
      classRow(c.get(), match);
    }
    for (std::size_t i = 0; i < rc.size(); ++i)
      if (!used[i]) classRow(nullptr, rc[i].get());
  } else {
    for (const auto& c : cc) classRow(c.get(), nullptr);
    for (const auto& r : rc) classRow(nullptr, r.get());
  }
  // This row comes to seven fields, which together with its name keeps it out of the class sums in
  // Total.
  if (rows > 0)
    ACls.Add(id + "|Total|" + D(N * curSum / 100) + "|" + D(curSum) + "|" + D(N * recSum / 100) + "|" + D(recSum) +
             "|");

  // Regions, paired by position.
  std::vector<std::unique_ptr<TAllocBy>> cg, rg;
  if (Cur) Cur->GetAllocBy(cg, false);
  if (Rec) Rec->GetAllocBy(rg, false);
  for (std::size_t i = 0; i < std::max(cg.size(), rg.size()); ++i) {
    const TAllocBy* c = i < cg.size() ? cg[i].get() : nullptr;
    const TAllocBy* r = i < rg.size() ? rg[i].get() : nullptr;
    const TAllocBy* named = c ? c : r;
    Geo.Add(id + "|" + named->Name + "|" + D(c ? c->Proc : 0) + "|" + D(r ? r->Proc : 0) + "|" +
            std::to_string(named->Color) + "|" + pid + "|" + D(V));
  }

  // Sectors, when one side is a detailed portfolio.
  if ((Cur && Cur->AllocType == PAT_Dtl) || (Rec && Rec->AllocType == PAT_Dtl)) {
    TIndDblList cs, rs;
    if (Cur) Cur->PopulateSectorsList(cs);
    if (Rec) Rec->PopulateSectorsList(rs);
    // A side counts when it has sectors and is not wholly in sector 0; if neither side does, no
    // sector rows are written.
    const bool show = (cs.Count() > 0 && cs.GetVal(0) != 100) || (rs.Count() > 0 && rs.GetVal(0) != 100);
    if (show)
      for (int s = 0; s < int(SectorRows.size()); ++s)
        if (cs.GetVal(s) > 0 || rs.GetVal(s) > 0)
          Sec.Add(id + "|" + GetNthToken(SectorRows[std::size_t(s)], ",", 3) + "|" + D(cs.GetVal(s)) + "|" +
                  D(rs.GetVal(s)) + "|" + GetNthToken(SectorRows[std::size_t(s)], ",", 4) + "|" + std::to_string(s) +
                  "|" + pid + "|" + D(V));
  }
}

// Sums the rows that belong to K and appends the results under a key of their own. K is a party
// ID, multiplied up in an import run, or -1 for joint accounts and the grand total. The account
// list gets a total row only if K is in TtlPrincIDs or Combined is set; the other lists do not
// depend on that.
void TIpsRun::Total(std::int32_t K, bool Imported, bool Combined, const std::vector<std::int32_t>& TtlPrincIDs) {
  const std::int32_t sumKey = Combined ? K * 100 : K;
  // Negative keys keep totals apart from item IDs: party 7 gives -7, and -700 when combined. An
  // imported total keeps the sign of K, and the grand total, K -1 combined, comes to -100.
  const std::int32_t key = Imported ? sumKey : -std::abs(sumKey);
  const bool grand = sumKey == -100;
  const std::string sk = std::to_string(key);
  const std::string kText = std::to_string(K);

  std::vector<std::string> keys;  // field 5 of the summed rows
  double s[21] = {};
  bool allSame = true;
  std::vector<std::string> tmpl;
  for (int i = Items.Count() - 1; i >= 0; --i) {
    const auto f = IpsFields(Items[i]);
    if (f.size() < 20) continue;
    // The grand total adds up total rows already written, so it has to run after them; the other
    // totals leave such rows out to avoid counting an account twice.
    const bool take = grand ? f[19] == "1" : f[19] != "1" && (Imported || f[1] == kText);
    if (!take) continue;
    keys.push_back(f[4]);
    for (int n : {7, 10, 11, 13, 14, 16, 17}) s[n] += IpsNum(f[std::size_t(n - 1)]);
    if (f[18] == "0") allSame = false;
    // The loop runs backwards, so tmpl ends as the first matching row of the list and lends its
    // first three fields to the total.
    tmpl = f;
  }
  if (!keys.empty() && (IpsIn(TtlPrincIDs, K) || Combined)) {
    std::string caption = "Total";
    if (Imported && md.Product() == PROD_RJ) caption = "Renholt Portfolios";
    else if (Imported && md.Product() == PROD_GQ) caption = "Gavrell Portfolios";
    if (Combined) caption = "Total (KX, RJ, GQ)";
    std::vector<std::string> t(tmpl.begin(), tmpl.begin() + 3);
    for (const std::string& x : {std::string("0000"), sk, caption, D(s[7]), std::string(), std::string(), D(s[10]),
                                 D(s[11]), D(s[11] - s[10]), D(s[13]), D(s[14]), D(s[14] - s[13]), D(s[16]),
                                 D(s[17]), D(s[17] - s[16]), std::string(allSame ? "1" : "0"), std::string("1")})
      t.push_back(x);
    Items.Add(IpsJoin(t));
  }
  const double S = s[7];
  // S divides the sums below, so a total of zero or less stops here.
  if (S <= 0) return;

  // Whether a row of the other lists is selected: by its party-ID field, or by its first field
  // among the summed keys for the grand total.
  auto selected = [&](const std::vector<std::string>& f, int partyField) {
    if (grand) return std::find(keys.begin(), keys.end(), f[0]) != keys.end();
    if (Imported) return true;
    return std::size_t(partyField) <= f.size() && f[std::size_t(partyField - 1)] == kText;
  };

  // Regions.
  for (int g = 0; g < 4; ++g) {
    double c = 0, r = 0;
    for (int i = 0; i < Geo.Count(); ++i) {
      const auto f = IpsFields(Geo[i]);
      if (f.size() < 7 || f[1] != kIpsRegions[g] || !selected(f, 6)) continue;
      // The percentage becomes an amount and then a share of S: 60% of 1000 and 20% of 3000 make
      // 1200, which is 30% of 4000.
      c += IpsNum(f[2]) * IpsNum(f[6]) / 100;
      r += IpsNum(f[3]) * IpsNum(f[6]) / 100;
    }
    Geo.Add(sk + "|" + kIpsRegions[g] + "|" + D(c * 100 / S) + "|" + D(r * 100 / S) + "|" +
            std::to_string(kIpsRegionColors[g]) + "||" + D(S));
  }

  // Return kinds, in the order the account rows give them.
  std::vector<std::string> kinds;
  // The count is taken before rows are appended, so that the new totals are not read as input for
  // the next kind.
  const int raCount = RA.Count();
  for (int i = 0; i < raCount; ++i) {
    const auto f = IpsFields(RA[i]);
    if (f.size() < 7 || f[4] == "wttl" || !selected(f, 6)) continue;
    // Earlier totals in this list carry the party ID too and would be counted again; their keys
    // are negative, which this test drops.
    if (!grand && StrToIntDef(f[0], 0) <= 0) continue;
    if (std::find(kinds.begin(), kinds.end(), f[1]) == kinds.end()) kinds.push_back(f[1]);
  }
  for (const std::string& kind : kinds) {
    double c = 0, r = 0;
    std::string marker;
    for (int i = 0; i < raCount; ++i) {
      const auto f = IpsFields(RA[i]);
      if (f.size() < 7 || f[1] != kind || f[4] == "wttl" || !selected(f, 6)) continue;
      if (!grand && StrToIntDef(f[0], 0) <= 0) continue;
      c += IpsNum(f[2]) * IpsNum(f[6]);
      r += IpsNum(f[3]) * IpsNum(f[6]);
      marker = f[4];
    }
    RA.Add(sk + "|" + kind + "|" + D(c / S) + "|" + D(r / S) + "|" + marker + "|" + kText + "|" + D(S));
  }
  if (!Imported) {
    double sum = 0;
    const double w = md.GetAllYearsTotalPortfoliosWeightedReturn(K, Combined, -1, sum);
    RA.Add(sk + "|Weighted Total Return|" + D(w) + "||wttl|" + kText + "|" + D(S));
  }

  // Asset classes: the five kinds first, then every other class in the order met.
  std::vector<std::string> classes(std::begin(kIpsClassOrder), std::end(kIpsClassOrder));
  const int clsCount = ACls.Count();
  for (int i = 0; i < clsCount; ++i) {
    const auto f = IpsFields(ACls[i]);
    if (f.size() >= 8 && f[1] != "Total" && std::find(classes.begin(), classes.end(), f[1]) == classes.end())
      classes.push_back(f[1]);
  }
  double cTotal = 0, rTotal = 0;
  for (const std::string& cls : classes) {
    double c = 0, r = 0;
    std::string colour;
    for (int i = 0; i < clsCount; ++i) {
      const auto f = IpsFields(ACls[i]);
      if (f.size() < 8 || f[1] != cls || !selected(f, 8)) continue;
      // Class rows already hold amounts, so they are added as they are, without the weight used
      // for regions.
      c += IpsNum(f[2]);
      r += IpsNum(f[4]);
      colour = f[6];
    }
    if (c > 0 || r > 0) {
      ACls.Add(sk + "|" + cls + "|" + D(c) + "|" + D(c * 100 / S) + "|" + D(r) + "|" + D(r * 100 / S) + "|" + colour +
               "|");
      cTotal += c;
      rTotal += r;
    }
  }
  if (cTotal > 0 || rTotal > 0)
    ACls.Add(sk + "|Total|" + D(cTotal) + "|" + D(cTotal * 100 / S) + "|" + D(rTotal) + "|" + D(rTotal * 100 / S) +
             "|");

  // Sectors present among the selected accounts.
  const int secCount = Sec.Count();
  for (int s2 = 0; s2 < int(SectorRows.size()); ++s2) {
    double c = 0, r = 0;
    bool present = false;
    for (int i = 0; i < secCount; ++i) {
      const auto f = IpsFields(Sec[i]);
      // Sectors are matched by the index in field 6, and asking for a positive key shuts out
      // earlier totals. The grand total therefore reads the account and imported rows directly
      // here instead of going through the keys.
      if (f.size() < 8 || StrToIntDef(f[5], -1) != s2 || StrToIntDef(f[0], 0) <= 0) continue;
      if (!grand && !Imported && f[6] != kText) continue;
      present = true;
      c += IpsNum(f[2]) * IpsNum(f[7]) / S;
      r += IpsNum(f[3]) * IpsNum(f[7]) / S;
    }
    if (present)
      Sec.Add(sk + "|" + GetNthToken(SectorRows[std::size_t(s2)], ",", 3) + "|" + D(c) + "|" + D(r) + "|" +
              GetNthToken(SectorRows[std::size_t(s2)], ",", 4) + "|");
  }
}

// Adds the rows stored on this model for P, found under names such as RJIPSItems12 for prefix RJ
// and ID 12. The party fields are rewritten to P's ID, so that totals by party pick the rows up.
void TIpsRun::ImportSolution(TParticipant* P, const char* Prefix, std::int32_t SortIndex) {
  const std::string id = std::to_string(P->ID);
  auto lines = [&](const char* name) {
    std::vector<std::string> out;
    const std::string text = md.SpecProps.Values(std::string(Prefix) + name + id);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos) end = text.size();
      if (end > at) out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  for (const std::string& row : lines("IPSItems")) {
    auto f = IpsFields(row);
    // Padded because Total ignores rows with fewer than 20 fields.
    if (f.size() < 20) f.resize(20);
    f[0] = std::to_string(SortIndex);
    f[1] = id;
    f[2] = P->FirstName();
    f[3] = "9999";
    f[19] = "2";
    Items.Add(IpsJoin(f));
  }
  // partyField has to match the position by which Total selects a party in the same list.
  auto withParty = [&](TStringList& list, const char* name, int partyField) {
    for (const std::string& row : lines(name)) {
      auto f = IpsFields(row);
      if (f.size() < std::size_t(partyField)) f.resize(std::size_t(partyField));
      f[std::size_t(partyField - 1)] = id;
      list.Add(IpsJoin(f));
    }
  };
  withParty(RA, "IPSRA", 6);
  withParty(ACls, "IPSACls", 8);
  withParty(Geo, "IPSGeo", 6);
  withParty(Sec, "IPSSec", 7);
}

}  // namespace

// Clears the five lists and fills them again. PrincIDs picks the account rows that are kept and
// PrincRJGQIDs the imported ones; TtlPrincIDs names the parties that get a total row, and
// TtlKXRJGQPrincIDs those that get a combined one, where -1 asks for the grand total. A non-null
// ToImpParty makes it an import run, with values scaled to that party's share.
void TModelData::PopulateIPS(TStringList& ssIPSItems, TStringList& ssIPSRA, TStringList& ssIPSACls,
                             TStringList& ssIPSGeo, TStringList& ssIPSSec, TParticipant* Princ1,
                             TParticipant* Princ2, const std::vector<std::int32_t>& PrincIDs,
                             const std::vector<std::int32_t>& TtlPrincIDs,
                             const std::vector<std::int32_t>& PrincRJGQIDs,
                             const std::vector<std::int32_t>& TtlKXRJGQPrincIDs, std::int32_t ForKXImpPartyID,
                             std::uint32_t ForKXImpPartyUID, TParticipant* ToImpParty) {
  for (TStringList* l : {&ssIPSItems, &ssIPSRA, &ssIPSACls, &ssIPSGeo, &ssIPSSec}) l->Clear();
  TIpsRun run(*this, ssIPSItems, ssIPSRA, ssIPSACls, ssIPSGeo, ssIPSSec);
  const std::int32_t Y =
      Princ1 ? std::max<std::int32_t>(Princ1->GetCurrentYear(), YearOf(Princ1->Birthday())) : std::int32_t(CurYear);

  TFinItemList accounts;
  FindByEntryID(&accounts, IpsAccountEntries(FProduct), false);
  for (TFinItem* a : accounts) run.Account(a, Y, Princ2, ForKXImpPartyID, ForKXImpPartyUID, ToImpParty);

  if (ToImpParty) {
    // Party 3 becomes key 30000, or 300000 under PROD_GQ, and the total covers all account rows
    // rather than those of one party.
    run.Total(ToImpParty->ID * (FProduct == PROD_GQ ? 100000 : 10000), true, false, TtlPrincIDs);
  } else {
    for (int i = 0; i < Participants.Count(); ++i)
      if (Participants.Get(i)->ID > 0) run.Total(Participants.Get(i)->ID, false, false, TtlPrincIDs);
    run.Total(-1, false, false, TtlPrincIDs);
  }

  const bool grand = IpsIn(TtlKXRJGQPrincIDs, -1);
  // Imported rows are also brought in when only a combined total needs them; those not asked for
  // are removed again below.
  for (TParticipant* P : {Princ1, Princ2}) {
    if (!P || !(IpsIn(PrincRJGQIDs, P->ID) || IpsIn(TtlKXRJGQPrincIDs, P->ID) || grand)) continue;
    const std::int32_t sortIndex = Participants.IndexOf(P);
    if (FindByEntryIDOwned(std::vector<std::int32_t>{1879}, P->ID)) run.ImportSolution(P, "RJ", sortIndex);
    if (FindByEntryIDOwned(std::vector<std::int32_t>{5869}, P->ID)) run.ImportSolution(P, "GQ", sortIndex);
  }
  // These need the imported rows, and the grand total in turn needs the total rows written up to
  // here.
  for (TParticipant* P : {Princ1, Princ2})
    if (P && (IpsIn(TtlKXRJGQPrincIDs, P->ID) || grand)) run.Total(P->ID, false, true, TtlPrincIDs);
  if (grand) run.Total(-1, true, true, TtlPrincIDs);

  // Rows go after the totals have used them, and from the end so that the indexes still to visit
  // do not shift. Total rows stay.
  for (int i = ssIPSItems.Count() - 1; i >= 0; --i)
    if (IpsField(ssIPSItems[i], 20) == "0" && !IpsIn(PrincIDs, StrToIntDef(IpsField(ssIPSItems[i], 2), 0)))
      ssIPSItems.Delete(i);
  for (int i = ssIPSItems.Count() - 1; i >= 0; --i)
    if (IpsField(ssIPSItems[i], 20) == "2" && !IpsIn(PrincRJGQIDs, StrToIntDef(IpsField(ssIPSItems[i], 2), 0)))
      ssIPSItems.Delete(i);
  ssIPSItems.Sort();

  // In an import run PrincIDs is compared with the first field, the key of the row, and not with
  // the party ID.
  if (ToImpParty)
    for (TStringList* l : {&ssIPSRA, &ssIPSACls, &ssIPSGeo, &ssIPSSec})
      for (int i = l->Count() - 1; i >= 0; --i)
        if (!IpsIn(PrincIDs, StrToIntDef(IpsField((*l)[i], 1), 0))) l->Delete(i);

  // The stored simulation results of each row.
  for (int i = 0; i < ssIPSItems.Count(); ++i) {
    // The separator is added to each row, so the results field exists and is empty where nothing
    // is stored.
    std::string row = ssIPSItems[i] + "|";
    const std::int32_t key = StrToIntDef(IpsField(ssIPSItems[i], 5), 0);
    // Results of an account are properties of its item; those of a total are properties of the
    // model, named with the key's absolute value in front: -700 reads 700MCFinalYear. The key -1
    // keeps its sign.
    auto value = [&](const std::string& name) -> std::string {
      if (key < 1) return SpecProps.Values((key == -1 ? std::string("-1") : std::to_string(std::abs(key))) + name);
      const TFinItem* item = FindByID(key);
      return item ? item->SpecProps().Values(name) : std::string();
    };
    const std::string finalYear = value("MCFinalYear");
    if (!finalYear.empty()) {
      const char* names[] = {"CurVals10", "CurVals50", "CurVals90", "ProVals10", "ProVals50", "ProVals90"};
      std::string texts[6];
      // lo and hi span all six series and give them one common range. hi starts at the smallest
      // positive normal double, so it stays there when no value is greater.
      double lo = DBL_MAX, hi = 2.2250738585072014e-308;
      for (int n = 0; n < 6; ++n) {
        texts[n] = value(names[n]);
        TIndDblList l;
        l.SetAsString(texts[n]);
        for (int j = 0; j < l.Count(); ++j) {
          lo = std::min(lo, l.Items(j)->Val);
          hi = std::max(hi, l.Items(j)->Val);
        }
      }
      const TParticipant* p = GetParticipantByID(StrToIntDef(IpsField(ssIPSItems[i], 2), 0));
      row += D(lo) + "~" + D(hi) + "~" + std::to_string(p ? p->GetCurrentYear() : int(CurYear)) + "~" + finalYear +
             "~" + texts[0] + "=" + texts[1] + "=" + texts[2] + "~" + texts[3] + "=" + texts[4] + "=" + texts[5];
    }
    ssIPSItems.SetString(i, row);
  }
}

}  // namespace zq
