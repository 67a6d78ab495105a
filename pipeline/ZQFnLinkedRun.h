#pragma once
// Scope guards of the linked runs (pipeline/ZQFnModelData_LinkedWD.cpp): each puts back, when the
// scope ends on any path, what a linked run changes on the plans and in the library.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModelData.h"

namespace zq::linked {

// Sets a re-entrancy record's Act for the scope and gives the previous value back.
class TActScope {
public:
  TActScope(TDoingRec& Rec, bool Value) : fRec(Rec), fOld(Rec.Act) { fRec.Act = Value; }
  ~TActScope() { fRec.Act = fOld; }
  TActScope(const TActScope&) = delete;
  TActScope& operator=(const TActScope&) = delete;

private:
  TDoingRec& fRec;
  bool fOld;
};

// Copies whole re-entrancy records aside and copies them back (the last given first).
class TRecordScope {
public:
  explicit TRecordScope(std::initializer_list<TDoingRec*> Recs) {
    for (TDoingRec* r : Recs) fSaved.emplace_back(r, *r);
  }
  ~TRecordScope() {
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) *it->first = it->second;
  }
  TRecordScope(const TRecordScope&) = delete;
  TRecordScope& operator=(const TRecordScope&) = delete;

private:
  std::vector<std::pair<TDoingRec*, TDoingRec>> fSaved;
};

// Runs a finishing step once: at Run, or when the scope ends without it. A finishing that raises
// while an earlier error unwinds is dropped so that the first error reaches the caller.
class TFinishScope {
public:
  explicit TFinishScope(std::function<void()> Finish) : fFinish(std::move(Finish)) {}
  ~TFinishScope() {
    if (fDone) return;
    try {
      fDone = true;
      fFinish();
    } catch (...) {
    }
  }
  void Run() {
    if (fDone) return;
    fDone = true;
    fFinish();
  }
  TFinishScope(const TFinishScope&) = delete;
  TFinishScope& operator=(const TFinishScope&) = delete;

private:
  std::function<void()> fFinish;
  bool fDone = false;
};

// The four portfolio-fee defaults: kept, then loaded from the product's key; put back at the end.
class TFeeDefaultsScope {
public:
  explicit TFeeDefaultsScope(TProduct Product);
  ~TFeeDefaultsScope();
  TFeeDefaultsScope(const TFeeDefaultsScope&) = delete;
  TFeeDefaultsScope& operator=(const TFeeDefaultsScope&) = delete;

private:
  std::string fBrackets;
  bool fApplyAll, fTaxDed, fFlat;
};

// Marks the participants of those IDs as calculated from a linked corporate plan (or, with
// TrustMark, trust plan) and gives each its previous mark back.
class TMarksScope {
public:
  TMarksScope(TModelData& P, const std::vector<std::int32_t>& IDs, bool TrustMark);
  ~TMarksScope();
  TMarksScope(const TMarksScope&) = delete;
  TMarksScope& operator=(const TMarksScope&) = delete;

private:
  bool fTrust;
  std::vector<std::pair<TParticipant*, bool>> fSaved;
};

// The redemption-tax children of the plan's imported shares post to "TI_D_L_8511" and
// "TI_D_G_8511" in place of "TI_D_L" and "TI_D_G" for the scope.
class TAccountCodesScope {
public:
  explicit TAccountCodesScope(TModelData& P);
  ~TAccountCodesScope();
  TAccountCodesScope(const TAccountCodesScope&) = delete;
  TAccountCodesScope& operator=(const TAccountCodesScope&) = delete;
  // The expressions of Accounts with the two codes renamed (whole codes only).
  static std::string RenameAccounts(const std::string& Accounts);

private:
  std::vector<std::pair<TFinItem*, std::string>> fSaved;
};

}  // namespace zq::linked
