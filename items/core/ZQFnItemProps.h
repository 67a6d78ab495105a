#pragma once
// Settings holders: small objects that keep a group of an item's settings as fields and persist
// them into a borrowed Name=Value list (TSpecProps), and the bank-account holder (TSPBankAccount).
#include <string>

#include "platform/ZQStrings.h"

namespace zq {

class TSpecProps {
public:
  explicit TSpecProps(TStringList* specProps) : SpecProps(specProps) {}
  virtual ~TSpecProps() = default;
  TSpecProps(const TSpecProps&) = delete;
  TSpecProps& operator=(const TSpecProps&) = delete;

  TStringList* SpecProps;  // borrowed

  // Copies through the text form: Src encodes into a temporary list, this holder decodes from
  // it; both holders get their own list back on every path.
  virtual void Assign(const TSpecProps* Src);
  virtual void DecodeSpecProps() = 0;
  virtual void EncodeSpecProps(bool ClearPersonlaInformation) = 0;
};

class TSPBankAccount : public TSpecProps {
public:
  using TSpecProps::TSpecProps;

  std::string BankName;
  std::string fAccNo;

  // The account number; twelve asterisks while the open plan database keeps its plans
  // confidential, when writing is ignored too.
  std::string AccNo() const;
  void SetAccNo(const std::string& Value);

  void DecodeSpecProps() override;
  void EncodeSpecProps(bool ClearPersonlaInformation) override;
};

}  // namespace zq
