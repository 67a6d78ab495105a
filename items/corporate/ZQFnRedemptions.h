#pragma once
// The redemptions of a corporation's shares (TRedemptionsList): one record per share class and
// shareholder with the amounts declared, the cash paid, the cash paid on the promissory note and
// the note balance outstanding, year by year. The records are rebuilt from the share classes and
// holdings; payments the user typed per record are kept as a saved list in the settings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty_Codes.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCDiv.h"

namespace zq {

class TRedemInfo {
public:
  TRedemInfo(TCrpShrType ShareType, TCrpShrCls ShareClass, std::int32_t ShareholderID, std::int32_t YearEnd)
      : fShareType(ShareType), fShareClass(ShareClass), fShareholderID(ShareholderID), fYearEnd(YearEnd) {}

  TCrpShrType ShareType() const { return fShareType; }
  TCrpShrCls ShareClass() const { return fShareClass; }
  std::int32_t ShareholderID() const { return fShareholderID; }
  std::int32_t YearEnd() const { return fYearEnd; }

  double GetDeclaredValue(std::int32_t Year) const { return fDeclaredValue.GetVal(Year); }
  double GetCashPaid(std::int32_t Year) const { return fCashPaid.GetVal(Year); }
  double GetPNCashPaid(std::int32_t Year) const { return fPNCashPaid.GetVal(Year); }
  double GetOutstandingValue(std::int32_t Year) const { return fOutstanding.GetVal(Year); }
  // Each keeps the note balance outstanding from its year on.
  void SetDeclaredValue(std::int32_t Year, double Value);
  void SetCashPaid(std::int32_t Year, double Value);
  // A note payment reduces the balance from the following year on.
  void SetPNCashPaid(std::int32_t Year, double Value);
  const TIndDblList& CashPaid() const { return fCashPaid; }
  const TIndDblList& PNCashPaid() const { return fPNCashPaid; }

private:
  void AddOutstanding(std::int32_t From, double Delta);

  TCrpShrType fShareType;
  TCrpShrCls fShareClass;
  std::int32_t fShareholderID;
  TIndDblList fDeclaredValue, fCashPaid, fPNCashPaid, fOutstanding;
  std::int32_t fYearEnd;
};

// A payment the user typed for one record.
struct TSaveRedemInfo {
  TCrpShrType fShareType = SHRTYPE_NONE;
  TCrpShrCls fShareClass = SHRCLS_NONE;
  std::int32_t fShareholderID = 0;
  std::int32_t fYear = 0;
  double fCashPaid = 0;
  double fPNCashPaid = 0;

  TSaveRedemInfo() = default;
  TSaveRedemInfo(TCrpShrType t, TCrpShrCls c, std::int32_t id, std::int32_t y, double cash, double pn)
      : fShareType(t), fShareClass(c), fShareholderID(id), fYear(y), fCashPaid(cash), fPNCashPaid(pn) {}
  explicit TSaveRedemInfo(const std::string& Str) { SetAsString(Str); }
  // The six fields joined by ","; numbers with ".".
  std::string AsString() const;
  void SetAsString(const std::string& Str);
};

class TRedemptionsList : public TFinItem {
public:
  TRedemptionsList(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TRedemptionsList() override;
  static TItemClass ClassInfo();

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;

  TCDivInpType InpTypeCash() const { return fInpTypeCash; }
  TCDivInpType InpTypePNCash() const { return fInpTypePNCash; }
  void SetInpTypeCash(TCDivInpType v) { fInpTypeCash = v; }
  void SetInpTypePNCash(TCDivInpType v) { fInpTypePNCash = v; }
  int Count() const { return static_cast<int>(fList.size()); }
  TRedemInfo* GetItem(int Ind) const;
  // The corporation's redemption-cash (entry -6371) and note-cash (entry -9302) dividend items.
  TCDiv* CDivRdmCash();
  TCDiv* CDivRdmPNCash();
  std::string SavedListAsString() const;
  void SetSavedListAsString(const std::string& Value);
  const std::vector<TSaveRedemInfo>& SavedList() const { return fSavedList; }

  TRedemInfo* FindRedemInfo(TCrpShrType ShareType, TCrpShrCls ShareClass, std::int32_t ShareholderID) const;
  std::string GetItemName(const TRedemInfo* Item) const;
  // Rebuilds the records from the share classes and holdings, then applies the year's cash from
  // the clock's current year on.
  void PopulateList();
  void SaveList();
  // Spreads a year's cash over the records that declared something in it.
  void SetCashPaid(std::int32_t Year, double Value);
  void SetPNCashPaid(std::int32_t Year, double Value);
  void SetCashPaidForItem(TRedemInfo* Item, std::int32_t Year, double Value);
  void SetPNCashPaidForItem(TRedemInfo* Item, std::int32_t Year, double Value);

private:
  void AddDeclaredValue(TCrpShrType ShareType, TCrpShrCls ShareClass, std::int32_t ShareholderID, std::int32_t Year,
                        double Value);
  TCDiv* FindDiv(std::int32_t EntryID);

  std::vector<std::unique_ptr<TRedemInfo>> fList;
  std::vector<TSaveRedemInfo> fSavedList;
  TCDiv* fCDivRdmCash = nullptr;
  TCDiv* fCDivRdmPNCash = nullptr;
  TCDivInpType fInpTypeCash = CDivINP_DCLR;
  TCDivInpType fInpTypePNCash = CDivINP_DCLR;
};

}  // namespace zq
