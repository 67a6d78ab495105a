/*
 * Holds the one definition and the start value of each shared current value the header declares;
 * the pointers start as nil and are plain references, so whoever sets one keeps the object alive.
 */
#include "model/ZQFnCurrent.h"

#include "model/ZQProjHdr.h"

namespace zq {

TModelData* CurrentModel = nullptr;
TModels* CurrentModels = nullptr;
TModels* CurrentMainModels = nullptr;
TModels* CurrentNeedsModels = nullptr;
TModelData* MainPlanModel = nullptr;
TProjHdr* CurrentProjHdr = nullptr;
std::int32_t CurPeopleID = 0;
bool QuickPlanMode = false;
std::string QuickPlanModelName;
TStringList* FrenchTexts = nullptr;
bool SavingDisabled = false;
bool CalculatingTaxableYearBalance = false;
bool TaxSavingsRun = false;
bool PreparingForImport = false;
std::uint8_t AppModeCode = 7;
bool AllItemsJoint = false;
std::int32_t SBDLimitDefault = 500000;
bool FullYearPass = false;
bool StopRequested = false;

// Without an open header the answer is false.
bool OpenPlanDatabaseIsConfidential() { return CurrentProjHdr && CurrentProjHdr->isKeepConfidential; }

}  // namespace zq
