#pragma once
// The library-wide current values that the host sets and the plan engine reads: the model being
// edited, the model lists of the open plan database, the open plan database's header, the party
// the host works on, the quick-plan values and the switches that hold a model save back.
//
// Each value has a scope guard (TCurrentGuard) that sets it for a scope and gives the previous
// value back when the scope ends, on every path; tests use the guards so that no test leaves a
// current value behind. The chart of entries (CurEntries), the French switch (IsFrenchLanguage,
// read here as FrenchLanguage), the cleared names and the current date live with the foundation's
// declarations and are the same objects.
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_AlcCls.h"  // StochasticRun
#include "foundation/ZQFnEntries.h"
#include "platform/ZQStrings.h"

namespace zq {

class TModelData;
class TModels;
class TProjHdr;

// The plan model the host is editing; nil when none.
extern TModelData* CurrentModel;
// The model list of the open plan database (its Index is the current model).
extern TModels* CurrentModels;
// The main and the needs model lists of the open plan database.
extern TModels* CurrentMainModels;
extern TModels* CurrentNeedsModels;
// The main plan's model while a needs copy of the plan is worked on; nil otherwise.
extern TModelData* MainPlanModel;
// The header of the open plan database; nil while none is open.
extern TProjHdr* CurrentProjHdr;
// The ID of the party the host works on.
extern std::int32_t CurPeopleID;
// The quick-plan switch (set from a loaded model's setting) and the name a new quick plan of kind
// RA or REA gives the current model.
extern bool QuickPlanMode;
extern std::string QuickPlanModelName;
// French interface texts as Name=Value lines, read by key; nil until the host loads them.
extern TStringList* FrenchTexts;
// The switches that a model save tests: while any is on (or AppModeCode is 28) a save does nothing.
// StochasticRun, the first of them, is declared with the asset-allocation classes.
extern bool SavingDisabled;
extern bool CalculatingTaxableYearBalance;
extern bool TaxSavingsRun;
extern bool PreparingForImport;
extern std::uint8_t AppModeCode;  // 7 after start-up
// While on, every owner check for the joint party passes (set by a hosting application).
extern bool AllItemsJoint;
// The small-business deduction limit.
extern std::int32_t SBDLimitDefault;
// On while a corporate or trust recalculation runs its first pass with the plan date moved to
// 1 January of the current year (the corporate and trust engines read it); only the
// recalculation raises it.
extern bool FullYearPass;
// The program-wide stop request: long calculations test it between steps and stop when it is on.
extern bool StopRequested;

// True while a plan database is open (CurrentProjHdr) and keeps its plans confidential.
bool OpenPlanDatabaseIsConfidential();

// The French switch under the name the plan engine uses.
inline bool& FrenchLanguage = IsFrenchLanguage;

// Sets a library-wide value for a scope and restores the previous one when the scope ends.
template <class T>
class TCurrentGuard {
public:
  TCurrentGuard(T& var, T value) : fVar(var), fOld(std::move(var)) { fVar = std::move(value); }
  ~TCurrentGuard() { fVar = std::move(fOld); }
  TCurrentGuard(const TCurrentGuard&) = delete;
  TCurrentGuard& operator=(const TCurrentGuard&) = delete;

private:
  T& fVar;
  T fOld;
};

// Guards by name, one per current value.
struct TCurrentModelGuard : TCurrentGuard<TModelData*> {
  explicit TCurrentModelGuard(TModelData* v) : TCurrentGuard(CurrentModel, v) {}
};
struct TMainPlanModelGuard : TCurrentGuard<TModelData*> {
  explicit TMainPlanModelGuard(TModelData* v) : TCurrentGuard(MainPlanModel, v) {}
};
struct TCurrentModelsGuard : TCurrentGuard<TModels*> {
  explicit TCurrentModelsGuard(TModels* v) : TCurrentGuard(CurrentModels, v) {}
};
struct TCurrentMainModelsGuard : TCurrentGuard<TModels*> {
  explicit TCurrentMainModelsGuard(TModels* v) : TCurrentGuard(CurrentMainModels, v) {}
};
struct TCurrentNeedsModelsGuard : TCurrentGuard<TModels*> {
  explicit TCurrentNeedsModelsGuard(TModels* v) : TCurrentGuard(CurrentNeedsModels, v) {}
};
struct TCurrentProjHdrGuard : TCurrentGuard<TProjHdr*> {
  explicit TCurrentProjHdrGuard(TProjHdr* v) : TCurrentGuard(CurrentProjHdr, v) {}
};
struct TCurEntriesGuard : TCurrentGuard<TEntries*> {
  explicit TCurEntriesGuard(TEntries* v) : TCurrentGuard(CurEntries, v) {}
};
struct TCurPeopleIDGuard : TCurrentGuard<std::int32_t> {
  explicit TCurPeopleIDGuard(std::int32_t v) : TCurrentGuard(CurPeopleID, v) {}
};
struct TFrenchLanguageGuard : TCurrentGuard<bool> {
  explicit TFrenchLanguageGuard(bool v) : TCurrentGuard(IsFrenchLanguage, v) {}
};
struct TQuickPlanModeGuard : TCurrentGuard<bool> {
  explicit TQuickPlanModeGuard(bool v) : TCurrentGuard(QuickPlanMode, v) {}
};
struct TFrenchTextsGuard : TCurrentGuard<TStringList*> {
  explicit TFrenchTextsGuard(TStringList* v) : TCurrentGuard(FrenchTexts, v) {}
};
// Sets one of the save switches (StochasticRun, SavingDisabled, ...) for a scope.
struct TSwitchGuard : TCurrentGuard<bool> {
  TSwitchGuard(bool& sw, bool v) : TCurrentGuard(sw, v) {}
};
struct TAllItemsJointGuard : TCurrentGuard<bool> {
  explicit TAllItemsJointGuard(bool v) : TCurrentGuard(AllItemsJoint, v) {}
};
struct TFullYearPassGuard : TCurrentGuard<bool> {
  explicit TFullYearPassGuard(bool v) : TCurrentGuard(FullYearPass, v) {}
};
struct TStopRequestedGuard : TCurrentGuard<bool> {
  explicit TStopRequestedGuard(bool v) : TCurrentGuard(StopRequested, v) {}
};
struct TAppModeCodeGuard : TCurrentGuard<std::uint8_t> {
  explicit TAppModeCodeGuard(std::uint8_t v) : TCurrentGuard(AppModeCode, v) {}
};

}  // namespace zq
