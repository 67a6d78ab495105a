// Transfers between accounts: a transfer between accounts of one kind recorded on both sides by a
// "TFSE" record so that each side can check the other and a stale half goes, the transfers into
// tax-free savings accounts, the lines "entryID,itemID"=amount an account writes into receiving
// pays, transfers to trusts with the shares they sell, and the manual values kept for a rerun.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Carries money between accounts by noting each move as text in a yearly pay, then capping and
// settling it when the year is projected. Records end with "|" and their fields are divided by
// ":"; a "TFSE" record holds its kind, the other account's item ID, the amount asked, the month
// and the amount that really moved. The two sides find each other through md, so their texts must
// keep naming each other. What one run adds to a pay is found again in that text and subtracted by
// ClearTransOut, so value and text have to change together.
std::vector<std::string> TrRecords(const std::string& Props) {
  std::vector<std::string> out;
  std::string rest = Props;
  while (!rest.empty()) {
    std::string r = ExtractToken(rest, "|");
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

std::string TrJoin(const std::vector<std::string>& Recs) {
  std::string s;
  for (const std::string& r : Recs) s += r + "|";
  return s;
}

// The month of a record (field 4), 12 when missing or unreadable.
int TrMonth(const std::string& Rec) {
  const int m = StrToIntDef(GetNthToken(Rec, ":", 4), 12);
  return m >= 1 && m <= 12 ? m : 12;
}

bool TrInHalf(int Month, bool FirstHalf) { return FirstHalf ? Month <= 6 : Month > 6; }

double TrNum(const std::string& Text) {
  const double v = StrToFloatDefDot(Text, 0);
  return std::isfinite(v) ? v : 0;
}

// The "TFSE" record of a transfer-out pay naming Receiver; empty when none.
std::string TrRecordFor(const TPay* P, std::int32_t Receiver) {
  for (const std::string& r : TrRecords(P->Props()))
    if (GetNthToken(r, ":", 1) == "TFSE" && GetNthToken(r, ":", 2) == std::to_string(Receiver)) return r;
  return "";
}

std::string TrFirstTFSE(const TPay* P) {
  for (const std::string& r : TrRecords(P->Props()))
    if (GetNthToken(r, ":", 1) == "TFSE") return r;
  return "";
}

}  // namespace

// Writes the transfer into both pays of the year. For 5000 in March from account 3 to account 7,
// the giver gets "TFSE:7:5000:3|" in front of its other records and the receiver "TFSE:3:5000:3".
// An older record for the same receiver is replaced.
void TPortfolio::SetTranfterInFromSelfKindEntry(std::int32_t Year, std::int32_t Month, TPortfolio* From,
                                                double Amount) {
  if (!TransIn || !From) return;
  // Stays -1 when the giver has no transfer-out item to write on; the receiving check then keeps
  // the pay although no counterpart exists.
  std::int32_t giving = -1;
  TFinItemList* outs = From->TransOut();
  const std::string a = FloatToStrDot(Amount), m = std::to_string(Month);
  if (outs->Count() > 0) {
    TPay* op = outs->Get(0)->PayByYearEx(Year);
    std::vector<std::string> recs = TrRecords(op->Props());
    std::erase_if(recs, [&](const std::string& r) {
      return GetNthToken(r, ":", 1) == "TFSE" && GetNthToken(r, ":", 2) == std::to_string(ItemID());
    });
    op->SetProps("TFSE:" + std::to_string(ItemID()) + ":" + a + ":" + m + "|" + TrJoin(recs));
    giving = From->ItemID();
  }
  TPay* p = TransIn->PayByYearEx(Year);
  p->SetNomVal(Amount);
  p->SetProps("TFSE:" + std::to_string(giving) + ":" + a + ":" + m);
  p->SetNode(true);
  // For a primary account the "TFSE" text gives way to the giver's item and entry IDs. Without
  // that prefix CheckTranfterInFromSelfKindEntry asks for no counterpart and counts the whole pay
  // in the second half.
  if (From->IsPrimaryAccount()) {
    p->SetProps(std::to_string(From->ItemID()) + "," + std::to_string(From->Entry() ? From->Entry()->EntryID : 0));
    if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) {
      p->Clear();
      for (int k = 0; k < own->Count(); ++k) p->AddShare(own->Get(k)->Party, own->Get(k)->Share);
    }
    for (int k = 0; k < p->Count(); ++k) p->Get(k)->Props = p->Props();
  }
}

// Returns what the pay brings into this half-year. If the named giver has no record for this
// account in that year, the pay is deleted from T and 0 comes back, so a caller must not rely on P
// afterwards.
double TPortfolio::CheckTranfterInFromSelfKindEntry(TPay* P, TFinItem* T, bool FirstHalf) {
  if (!P) return 0;
  if (P->Props().rfind("TFSE", 0) != 0) return FirstHalf ? 0 : P->Val();
  const std::string rec = TrRecords(P->Props()).empty() ? P->Props() : TrRecords(P->Props())[0];
  const std::int32_t givingID = StrToIntDef(GetNthToken(rec, ":", 2), -1);
  bool confirmed = false;
  if (auto* giving = md ? ItemAs<TPortfolio>(md->FindByID(givingID)) : nullptr) {
    TFinItemList* outs = giving->TransOut();
    for (int i = 0; i < outs->Count() && !confirmed; ++i)
      if (const TPay* op = outs->Get(i)->PayByYear(P->Year())) confirmed = !TrRecordFor(op, ItemID()).empty();
  }
  if (!confirmed && givingID != -1) {
    if (T && T->Pays()) {
      const int at = T->Pays()->IndexOf(P);
      if (at >= 0) T->DeletePay(at);
    }
    return 0;
  }
  return TrInHalf(TrMonth(rec), FirstHalf) ? P->Val() : 0;
}

double TPortfolio::GetTransferIntoEntryValue(std::int32_t Year, bool FirstHalf) {
  TPay* p = TransIn ? TransIn->PayByYear(Year) : nullptr;
  return CheckTranfterInFromSelfKindEntry(p, TransIn, FirstHalf);
}

// Settles the records of one transfer-out pay and returns the sum moved in this half. A record is
// confirmed when the receiver's pay of the same year names this account back. MaxValue shrinks
// with each one, so earlier records are served first.
double TPortfolio::CheckTranfterOutToSelfKindEntry(TPay* P, bool FirstHalf, double MaxValue) {
  if (!P || P->Props().find("TFSE") == std::string::npos) return 0;
  double result = 0;
  std::vector<std::string> recs = TrRecords(P->Props());
  const std::string own = TrRecordFor(P, ItemID());
  const int month = own.empty() ? 12 : TrMonth(own);
  std::vector<std::string> kept;
  for (std::string r : recs) {
    if (GetNthToken(r, ":", 1) != "TFSE") {
      kept.push_back(r);
      continue;
    }
    const std::int32_t rid = StrToIntDef(GetNthToken(r, ":", 2), -1);
    auto* R = md ? ItemAs<TPortfolio>(md->FindByID(rid)) : nullptr;
    TPay* rp = R && R->TransIn ? R->TransIn->PayByYear(P->Year()) : nullptr;
    double m = 0;
    const bool confirmed = rp && GetNthToken(rp->Props(), ":", 2) == std::to_string(ItemID());
    if (confirmed) {
      m = std::min<double>(StrToIntDef(GetNthToken(rp->Props(), ":", 3), 0), MaxValue);
      if (TrInHalf(month, FirstHalf)) rp->SetNomVal(m);
    } else {
      // A record without its counterpart is left out of kept, and its amount comes off the pay,
      // down to 0 at the lowest.
      P->SetNomVal(std::max(0.0, P->NomVal() - StrToIntDef(GetNthToken(r, ":", 3), 0)));
      continue;
    }
    if (TrInHalf(month, FirstHalf)) {
      // Field 5 keeps the earlier amount while calculated pays are being cleared, and in a balance
      // calculation from its year on. Otherwise it takes what moved now.
      const bool keep = md && (md->ClearingAutoCalculatedPays ||
                               (md->DoingBalanceCalc.Act && P->Year() >= md->DoingBalanceCalc.Year));
      if (!keep) SetNthToken(r, ":", FloatToStrDot(m), 5);
      result += m;
      MaxValue -= m;
    }
    kept.push_back(r);
  }
  P->SetProps(TrJoin(kept));
  return result;
}

// Returns what leaves this account in the half-year, within MaxValue: in the second half first the
// account's own transfer-out pays, then in both halves the tax-free accounts that name it as their
// source. The tax-free total and field 5 of the first "TFSE" record are also added to the first
// transfer-out pay. ClearTransOut must take them off before the year is run again, or they pile
// up.
double TPortfolio::GetTransferOutEntryValue(std::int32_t Year, bool FirstHalf, TFinItemList* TFSAs,
                                            double MaxValue) {
  double result = 0;
  TFinItemList* outs = TransOut();
  if (!FirstHalf)
    for (int i = 0; i < outs->Count(); ++i) {
      TPay* p = outs->Get(i)->PayByYear(Year);
      if (!p) continue;
      p->SetNomVal(std::min(p->NomVal(), MaxValue));
      const double t = CheckTranfterOutToSelfKindEntry(p, FirstHalf, MaxValue);
      const double took = t > 0 ? t : p->NomVal();
      result += took;
      MaxValue -= took;
    }
  double tfsaTotal = 0;
  if (TFSAs)
    for (int i = 0; i < TFSAs->Count(); ++i) {
      auto* tfsa = ItemAs<TTFSA>(TFSAs->Get(i));
      if (!tfsa || !tfsa->TransIn || !tfsa->Ownership) continue;
      if (StrToIntDef(tfsa->TransIn->SpecProps().Values("TransIntoFrom"), 0) != ItemID()) continue;
      const TPay* own = tfsa->Ownership->PayByYear(Year);
      if (!own) continue;
      const bool maximize = tfsa->TransIn->SpecProps().Values("Maximize") == "1";
      TPay* q = tfsa->TransIn->PayByYear(Year);
      // Maximize takes all that is left and creates a missing pay with the owners' shares.
      // Otherwise the value is first raised to ManualVal, since an earlier run may have cut it,
      // and then capped.
      if (maximize && MaxValue > 0) {
        if (!q) {
          q = tfsa->TransIn->PayByYearEx(Year);
          q->Clear();
          for (int k = 0; k < own->Count(); ++k) q->AddShare(own->Get(k)->Party, own->Get(k)->Share);
        }
        q->SetNomVal(MaxValue);
        q->SetNode(true);
      } else if (q) {
        if (q->NomVal() < q->ManualVal) q->SetNomVal(q->ManualVal);
        q->SetNomVal(std::min(q->NomVal(), MaxValue));
      }
      if (!q) continue;
      q->SetNomVal(std::min(q->NomVal(), std::max(0.0, tfsa->GetMaxTransIntoForYear(Year))));
      tfsaTotal += q->NomVal();
      result += q->NomVal();
      MaxValue -= q->NomVal();
      // The amount in the first text line goes on top after the sums, because it does not leave
      // this account. With 10000 left, room for 6000 and a line of 500, the pay ends at 6500 while
      // result grows by 6000.
      if (maximize && !q->Props().empty()) {
        const std::string first = GetNthToken(q->Props(), "\n", 1);
        const std::size_t eq = first.find('=');
        if (eq != std::string::npos) q->SetNomVal(q->NomVal() + TrNum(first.substr(eq + 1)));
      }
    }
  if (outs->Count() == 0) return result;
  TFinItem* out = outs->Get(0);
  TPay* p = out->PayByYearEx(Year);
  if (p->NomVal() <= 0 && !FirstHalf && tfsaTotal <= 0 && TrNum(GetNthToken(TrFirstTFSE(p), ":", 5)) <= 0) {
    out->DeletePayByYear(Year);
    p = nullptr;
  }
  // One "TransferOutToTFSA" record notes the total. It is overwritten if present, so that
  // ClearTransOut later subtracts exactly what was added here.
  if (tfsaTotal > 0) {
    if (!p) p = out->PayByYearEx(Year);
    p->SetNomVal(p->NomVal() + tfsaTotal);
    std::vector<std::string> recs = TrRecords(p->Props());
    bool set = false;
    for (std::string& r : recs)
      if (GetNthToken(r, ":", 1) == "TransferOutToTFSA") {
        SetNthToken(r, ":", FloatToStrDot(tfsaTotal), 2);
        set = true;
      }
    if (!set) recs.push_back("TransferOutToTFSA:" + FloatToStrDot(tfsaTotal));
    p->SetProps(TrJoin(recs));
    p->SetNode(true);
  }
  if (!FirstHalf && p) p->SetNomVal(p->NomVal() + TrNum(GetNthToken(TrFirstTFSE(p), ":", 5)));
  return result;
}

// Tells how much could go to ReceivingID. After June the amount already moved there is added back
// to the year's balance: 30000 left after sending 5000 gives 35000. Up to June the opening value
// counts, which is fValue in the current year and the previous year's balance otherwise.
double TPortfolio::GetPossibleTransferOutValue(std::int32_t Year, std::int32_t Month, std::int32_t ReceivingID) {
  ApplyRate();
  double base = 0;
  if (Month > 6) {
    base = Ownership ? Ownership->NomValByYear(Year) : 0;
    TFinItemList* outs = TransOut();
    for (int i = 0; i < outs->Count(); ++i)
      if (const TPay* p = outs->Get(i)->PayByYear(Year)) {
        const std::string r = TrRecordFor(p, ReceivingID);
        if (!r.empty()) base += TrNum(GetNthToken(r, ":", 5));
      }
  } else {
    base = Year == YearOf(CurDate) ? fValue : (Ownership ? Ownership->NomValByYear(Year - 1) : 0);
  }
  return base;
}

// Undoes the additions of GetTransferOutEntryValue for one year. The tax-free record goes together
// with its amount. Of the "TFSE" records the first alone is subtracted, as it alone was added, and
// it stays so that the transfer can be settled again.
void TPortfolio::ClearTransOut(std::int32_t Year) {
  TFinItemList* outs = TransOut();
  for (int i = 0; i < outs->Count(); ++i) {
    TPay* p = outs->Get(i)->PayByYear(Year);
    if (!p) continue;
    std::vector<std::string> recs = TrRecords(p->Props());
    std::vector<std::string> kept;
    bool firstTFSE = true;
    for (std::string& r : recs) {
      const std::string kind = GetNthToken(r, ":", 1);
      if (kind == "TransferOutToTFSA") {
        p->SetNomVal(std::max(0.0, p->NomVal() - TrNum(GetNthToken(r, ":", 2))));
        continue;
      }
      if (kind == "TFSE" && firstTFSE) {
        firstTFSE = false;
        p->SetNomVal(std::max(0.0, p->NomVal() - TrNum(GetNthToken(r, ":", 5))));
      }
      kept.push_back(r);
    }
    p->SetProps(TrJoin(kept));
  }
}

// Takes back what this account put into the pays of Item under the name "entryID,itemID". A pay
// left with neither text nor value is deleted, so the loop runs from the end to keep the remaining
// indexes valid.
bool TPortfolio::ClearTransPayVal(TFinItem* Item) {
  if (!Item || !Item->Pays()) return false;
  const std::string key = std::to_string(oEntry ? oEntry->EntryID : 0) + "," + std::to_string(ItemID());
  bool removed = false;
  for (int i = Item->Pays()->Count() - 1; i >= 0; --i) {
    TPay* p = Item->Pays()->Get(i);
    TStringList lines;
    lines.SetText(p->Props());
    const int at = lines.IndexOfName(key);
    if (at < 0) continue;
    p->SetNomVal(std::max(0.0, p->NomVal() - TrNum(lines.ValueFromIndex(at))));
    lines.Delete(at);
    p->SetProps(lines.Count() > 0 ? lines.Text() : std::string());
    removed = true;
    if (p->Props().empty() && p->Val() == 0) Item->DeletePay(i);
  }
  return removed;
}

// Moves money into the trust children and sells shares to pay for it. The four text fields are a
// switch, where "0" counts no gain, then the gain of the sale, the cost and gain passed on, and a
// chosen gain that may replace the computed one.
double TPortfolio::GetTransferOutToTrust(std::int32_t Year, double& Gain, double MaxValue) {
  Gain = 0;
  double result = 0;
  for (TFinItem* c : Children) {
    if (!c->Entry() || c->Entry()->ItemClassNo != -60 || c->isExclude()) continue;
    TPay* P = c->PayByYear(Year);
    if (!P) continue;
    P->SetNomVal(std::min(P->NomVal(), MaxValue));
    // A balance calculation starts again from the saved ManualVal, so that a cut made by an
    // earlier pass does not stick.
    if (md && md->DoingBalanceCalc.Act) P->SetNomVal(std::min(P->ManualVal, MaxValue));
    const double n = P->NomVal();
    result += n;
    std::string acbText;
    // The cost has to be read before AdjustShares lowers it. Taking 20000 out of 100000 that cost
    // 60000 passes on 12000 of cost; with a gain of 8000 the third field becomes 20000.
    double moved = MaxValue > 1 ? n * GetACB(acbText) / MaxValue : 0;
    MaxValue = std::max(0.0, MaxValue - n);
    const double g = AdjustShares(Year, -n, false, false, -1, false);
    std::string props = P->Props();
    std::string f[4];
    for (int k = 0; k < 4; ++k) f[k] = GetNthToken(props, "|", k + 1);
    double childGain = 0;
    if (f[0] != "0") {
      double u = g;
      if (!f[3].empty()) {
        const double v = StrToFloatDefDot(f[3], NAN);
        if (std::isfinite(v)) u = v;
      }
      if (u == 0) u = Gain;
      // A chosen gain above the one the sale made is cut to it, and the rounded result is written
      // back.
      if (g < u) {
        u = g;
        f[3] = FloatToStrDot(std::round(g));
      }
      moved += u;
      f[1] = FloatToStrDot(std::round(g));
      childGain = u;
    } else {
      f[1] = "0";
    }
    f[2] = FloatToStrDot(std::round(moved));
    P->SetProps(f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3]);
    Gain += childGain;
  }
  return result;
}

void TPortfolio::SetPaidValuesManualValues(std::int32_t Year) {
  if (TPay* p = PaidValues ? PaidValues->PayByYear(Year) : nullptr) p->ManualVal = p->NomVal();
}

void TPortfolio::SetTransferOutToTrustManualValues() {
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -60 && !c->isExclude() && c->Pays())
      for (TPay* p : *c->Pays()) p->ManualVal = p->NomVal();
}

// Automatic withdrawals get -1, which sets them apart from amounts to be kept.
void TPortfolio::SetWithdrawalsManualValues() {
  if (!Withdraw || !Withdraw->Pays()) return;
  for (TPay* p : *Withdraw->Pays()) p->ManualVal = p->Props() == "AUTOWD" ? -1 : p->NomVal();
}

// Adds up what pension commutes of that year pay into this account. One commute counts twice over,
// with PortValue and LIRAValue, when both of its targets are this account.
double TPortfolio::GetTransferFromDBPCommuteValue(std::int32_t Year, const TFinItemList* Commutes) {
  if (!md) return 0;
  TFinItemList found;
  if (!Commutes) {
    md->FindByClass(&found, {TDBPCommute::ClassInfo()}, false);
    Commutes = &found;
  }
  double result = 0;
  for (TFinItem* i : *Commutes) {
    const auto* c = ItemAs<TDBPCommute>(i);
    if (!c || YearOf(c->TransferDate) != Year) continue;
    if (c->PortID == ItemID()) result += c->PortValue;
    if (c->LIRAID == ItemID()) result += c->LIRAValue;
  }
  return result;
}

}  // namespace zq
