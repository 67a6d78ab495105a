// The effect of a corporation's Part IV option on its net worth, from a recalculated copy of the
// plan without the option.
#include <array>
#include <memory>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "projection/corporate/ZQFnRJRDTOH.h"

namespace zq {

double CalcRJPartIVImpact(TModelData& md, std::int32_t CorpID, std::int32_t Year) {
  TModels* models = CurrentModels;
  if (!models || models->Index < 0 || models->Index >= models->Count())
    throw Exception("There is no current model to compare the Part IV option with");
  const int index = models->Index;
  TModelInfoRec* rec = models->Find(index);
  // Reading and recalculating the copy must not change its record (a log that does not read
  // clears the record's data).
  struct TRestore {
    TModelInfoRec* r;
    decltype(TModelInfoRec::Data) d;
    ~TRestore() {
      if (r) r->Data = d;
    }
  } restore{rec, rec ? rec->Data : decltype(TModelInfoRec::Data){}};

  // The copy is made with the plan's own product: a corporate file has the block layout only
  // under its own product's signature.
  auto copy = std::make_unique<TModelData>(md.Product(), rec, models, CurrentMainModels, CurrentNeedsModels,
                                           models->Path(index) + "FinItems.dat",
                                           CurEntries ? CurEntries : md.Entries());
  copy->Load(false);
  auto* corp = dynamic_cast<TCorporation*>(copy->GetParticipantByID(CorpID));
  if (!corp) return 0;
  corp->UseNonCapLossesToReduceTaxableDividends = false;
  corp->UseFarmLossesToReduceTaxableDividends = false;
  copy->CalcBalance(-1, false, false, false, -1, false, false);
  const double own = md.Balance ? md.Balance->FindVal("NW", Year, CorpID, 0) : 0;
  const double without = copy->Balance ? copy->Balance->FindVal("NW", Year, CorpID, 0) : 0;
  return own - without;
}

}  // namespace zq
