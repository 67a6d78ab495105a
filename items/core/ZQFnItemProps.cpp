/*
 * Settings travel as text between a holder's fields and a Name=Value list it borrows. To copy, the
 * source encodes into a temporary list and the target decodes from it. A new kind of holder
 * therefore needs only its own encode and decode pair.
 */
#include "items/core/ZQFnItemProps.h"

#include "model/ZQFnCurrent.h"

namespace zq {

namespace {

// Points a holder at another list for a scope.
class TListSwap {
public:
  TListSwap(TStringList*& slot, TStringList* tmp) : fSlot(slot), fOld(slot) { fSlot = tmp; }
  ~TListSwap() { fSlot = fOld; }
  TListSwap(const TListSwap&) = delete;
  TListSwap& operator=(const TListSwap&) = delete;

private:
  TStringList*& fSlot;
  TStringList* fOld;
};

}  // namespace

void TSpecProps::Assign(const TSpecProps* Src) {
  if (!Src) return;
  TStringList tmp;
  {
    // Encoding is not const because it writes through SpecProps; with the pointer swapped it
    // reaches only tmp.
    auto* src = const_cast<TSpecProps*>(Src);
    TListSwap swap(src->SpecProps, &tmp);
    src->EncodeSpecProps(false);
  }
  TListSwap swap(SpecProps, &tmp);
  DecodeSpecProps();
}

std::string TSPBankAccount::AccNo() const {
  if (OpenPlanDatabaseIsConfidential()) return "************";
  return fAccNo;
}

void TSPBankAccount::SetAccNo(const std::string& Value) {
  if (OpenPlanDatabaseIsConfidential()) return;
  fAccNo = Value;
}

void TSPBankAccount::DecodeSpecProps() {
  BankName = SpecProps->Values("BName");
  fAccNo = SpecProps->Values("AccNo");
}

void TSPBankAccount::EncodeSpecProps(bool ClearPersonlaInformation) {
  if (ClearPersonlaInformation) {
    SpecProps->SetValue("BName", "");
    SpecProps->SetValue("AccNo", "");
  } else {
    SpecProps->SetValue("BName", BankName);
    // The raw field is written, since AccNo() could put asterisks into the list.
    SpecProps->SetValue("AccNo", fAccNo);
  }
}

}  // namespace zq
