#pragma once
// The links of a participant (to a plan, a person of another model or an item), its relation
// records and its import data, with their one-line text forms.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQOwnedList.h"
#include "platform/ZQStrings.h"  // TObject

namespace zq {

// A link of a participant to a plan, to a person of another model or to an item.
class TUIDLink : public TObject {
public:
  explicit TUIDLink(TUIDLinkType linkType = UIDLINK_Case) : LinkType(linkType) {}

  TUIDLinkType LinkType;
  std::array<std::uint32_t, 4> Data{};

  std::uint32_t MdUid() const { return Data[0]; }
  void SetMdUid(std::uint32_t v) { Data[0] = v; }
  std::uint32_t PrjUid() const { return Data[1]; }
  void SetPrjUid(std::uint32_t v) { Data[1] = v; }
  std::uint32_t PartyUid() const { return Data[1]; }
  void SetPartyUid(std::uint32_t v) { Data[1] = v; }
  std::uint32_t ItemUid() const { return Data[1]; }
  void SetItemUid(std::uint32_t v) { Data[1] = v; }
  // Bit 0 of word 2; the other bits are kept.
  bool isSalLinked() const { return (Data[2] & 1u) != 0; }
  void SetisSalLinked(bool v) { Data[2] = v ? (Data[2] | 1u) : (Data[2] & ~1u); }
  std::uint32_t MdImportUid() const { return Data[3]; }
  void SetMdImportUid(std::uint32_t v) { Data[3] = v; }

  std::unique_ptr<TUIDLink> Clone() const;
  // The kinds and all four words are equal.
  bool Equals(const TUIDLink& UIDLink) const;
  // Delimiter, the kind's ordinal, then delimiter and each word in base 62: "|1|0|5|0|0".
  std::string Encode(char Dlmtr) const;
  // The words are cleared and refilled; missing tokens leave 0, tokens after word 3 are ignored.
  void Decode(const std::string& Str);

  class List;
  // The position of the first link in list order that matches, -1 when none.
  // Of that kind, and word 0 is MdUid (an MdUid of 0 matches any model).
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid);
  // As above, and word 1 is Data1.
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                         std::uint32_t Data1);
  // Of that kind with words 0, 1 and 2 equal to MdUid, Data1 and Data2 (0 is no wildcard here).
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType, std::uint32_t MdUid,
                         std::uint32_t Data1, std::uint32_t Data2);
  // The previous form with UIDLink's kind and words 0 to 2.
  static int IndexOfLink(const List& Links, const TUIDLink& UIDLink);
  // The first link of that kind.
  static int IndexOfLink(const List& Links, TUIDLinkType LinkType);
  // The first item link whose word 1 is DataItemUID.
  static int IndexOfLink(const List& Links, std::uint32_t DataItemUID);
  // Word 1 of IndexOfLink(Links, UIDLINK_Participant, MdUid); 0 when none.
  static std::uint32_t LinkedPartyUID(const List& Links, std::uint32_t MdUid);
};

// A list of links that owns them.
class TUIDLink::List : public TOwnedList<TUIDLink> {};
using TUIDLinkList = TUIDLink::List;

// A participant's relation to another party.
class TRelToParty : public TObject {
public:
  std::uint32_t PartyUID = 0;
  std::uint8_t RelStat = 0;

  // aDlmtr, PartyUID in base 62, aDlmtr, RelStat in decimal.
  std::string Encode(std::string_view aDlmtr) const;
  // Non-empty tokens set the fields; empty tokens (and an empty text) leave them as they were.
  void Decode(const std::string& aStr);
};

// The relation records of a participant; the list owns them.
class TRelList : public TOwnedList<TRelToParty> {
public:
  // The RelStat of the last record of that party; 0 when none.
  std::uint8_t FindRel(std::uint32_t PartyUID) const;
  // Sets RelStat on every record of that party; appends a record when there is none.
  void SetRel(std::uint32_t PartyUID, std::uint8_t RelStat);
};

// The trust type and class imported with a participant, as ordinals.
class TImpData : public TObject {
public:
  std::uint8_t TrType = 0;
  std::uint8_t TrClass = 0;
  // "TrType,TrClass" in decimal.
  std::string AsString() const;
  // The text before the first "," is TrType, the rest TrClass (0 when unreadable).
  void SetAsString(const std::string& Value);
};

}  // namespace zq
