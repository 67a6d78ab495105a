// The conditions a trust's type puts on its settlors, beneficiaries, creation date and year end,
// checked for the screens on which a trust is entered: the whole trust against a class and type,
// one person before becoming a beneficiary, and who is offered on the beneficiary lists.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQText.h"

namespace zq {

using namespace literals;

namespace {

bool TrOneOf(std::uint8_t Code, std::initializer_list<std::uint8_t> Codes) {
  return std::find(Codes.begin(), Codes.end(), Code) != Codes.end();
}

// The beneficiary names one of the settlor items with one of the relation codes.
bool NamesSettlorAs(const TTrBeneficiary* b, const std::vector<TTrSettlor*>& settlors,
                    std::initializer_list<std::uint8_t> Codes) {
  if (!TrOneOf(b->RelToSettlor, Codes)) return false;
  // SettlorUID is matched with the UID of the settlor item, not with the person's ParticipantUID
  // that other checks in this namespace compare.
  return std::any_of(settlors.begin(), settlors.end(), [&](const TTrSettlor* s) { return b->SettlorUID == s->UID(); });
}

// The pointers lead to items held by the model, so the lists are for use within one check and must
// not outlive a deletion. The order of Benefs matters to JointBenefsHold.
struct TTrustParties {
  std::vector<TTrSettlor*> Settlors;       // class TTrSettlor exactly
  std::vector<TTrBeneficiary*> Benefs;     // TTrBeneficiary and descendants
};

TTrustParties PartiesOf(TModelData& md, const TParticipant* Trust) {
  return {md.OwnedItemsAs<TTrSettlor>(icl::TTrSettlor, Trust->ID, false),
          md.OwnedItemsAs<TTrBeneficiary>(icl::TTrBeneficiary, Trust->ID, true)};
}

// Every settlor person whose participant is found is at least 65 whole years old on the date.
bool SettlorsAre65(TModelData& md, const std::vector<TTrSettlor*>& settlors, TDateTime Created) {
  // With no settlors, or with none whose participant is found, nothing fails and the answer is
  // true; callers that need a settlor have to test for one separately.
  for (const TTrSettlor* s : settlors) {
    const TParticipant* p = md.GetParticipantByUID(s->ParticipantUID);
    if (!p) continue;
    // A birthday after the creation date fails before any years are counted. Someone born on June
    // 15, 1950 fails for a trust created on June 14, 2015 (64 whole years) and passes a day later.
    if (p->fBirthday > Created || CompletedYearsBetween(p->fBirthday, Created) < 65) return false;
  }
  return true;
}

// The joint types: exactly two beneficiaries, the first naming a settlor with one of the codes,
// the second with one of the codes while the trust has a settlor.
bool JointBenefsHold(const TTrustParties& t, std::initializer_list<std::uint8_t> Codes) {
  // The size is tested first because the two beneficiaries are then read by index. Only the first
  // has to point to a settlor item of this trust; for the second the relation code is enough.
  return t.Benefs.size() == 2 && NamesSettlorAs(t.Benefs[0], t.Settlors, Codes) && !t.Settlors.empty() &&
         TrOneOf(t.Benefs[1]->RelToSettlor, Codes);
}

// Returns false so that a caller can set the message and leave in one statement.
bool TrFail(std::string& Message, std::string_view Text) {
  Message = std::string(Text);
  return false;
}

// Either mark is enough: the status or the relation status.
bool TrIsCharity(const TParticipant* P) { return P->fStatus == 20 || P->fRelStatus == 171; }

}  // namespace

// Checks a class and type that may not be stored yet, while the creation date, year end, settlors
// and beneficiaries come from the trust as it stands. The first broken rule ends the check with
// its message; on success the message is empty. A participant that is not a trust passes.
bool TModelData::TrTypePossibility(TParticipant* aParticipant, TTrustClass aTrClass, TTrustType aTrType,
                                   std::string& aErrMessage) {
  aErrMessage.clear();
  auto* trust = dynamic_cast<TTrust*>(aParticipant);
  if (!trust) return true;
  const TTrustParties t = PartiesOf(*this, trust);
  const TDateTime created = trust->fBirthday;
  const bool createdFrom2000 = YearOf(created) >= 2000;
  switch (aTrType) {
    case TRTYPE_SPOUSAL:
      // Tested first because without a settlor the beneficiary test would fail too, and the user
      // would get the message about the wrong list.
      if (t.Settlors.empty()) return TrFail(aErrMessage, "Please setup the Settlor on the About page.");
      // The count is checked before Benefs[0] is read; an empty list would otherwise be indexed.
      if (t.Benefs.size() != 1 || !NamesSettlorAs(t.Benefs[0], t.Settlors, {3, 10, 11}))
        return TrFail(aErrMessage, "For a Spouse trust, there can be only\rone beneficiary - the spouse.");
      break;
    case TRTYPE_COMMONLAWPARTNER:
      if (t.Benefs.size() != 1 || !NamesSettlorAs(t.Benefs[0], t.Settlors, {2}))
        return TrFail(aErrMessage,
                    "For a Common-Law Partner trust, there can be only\rone beneficiary - the common-law partner.");
      break;
    case TRTYPE_FAMILY:
    case TRTYPE_DISABILITY: {
      // The stored class decides here, not the one being checked.
      if (trust->fTrClass == TRCLS_TESTAMENTARY) break;
      // Persons are compared by ParticipantUID, each settlor with each beneficiary, and one match
      // is enough to refuse the type.
      for (const TTrSettlor* s : t.Settlors)
        for (const TTrBeneficiary* b : t.Benefs)
          if (s->ParticipantUID == b->ParticipantUID) {
            const std::string n = aTrType == TRTYPE_DISABILITY ? "Disability" : "Family";
            return TrFail(aErrMessage, "For a " + n + " trust, the Settlor should NOT be a beneficiary.\r" +
                                         std::string("For ease of entry, the settlor may be “Non Party.” Enter any"_cp) +
                                         "\rdate of birth in the past.");
          }
      break;
    }
    case TRTYPE_JOINTSPOUSAL:
      if (!createdFrom2000) return TrFail(aErrMessage, "For a Joint Spousal trust,\rCreation Date must be 2000 or later.");
      if (!SettlorsAre65(*this, t.Settlors, created))
        return TrFail(aErrMessage, "For a Joint Spousal trust,\rthe Settlor(s) must be 65 years old.");
      // Code 1 is the settlor as beneficiary and the others stand for the spouse, so the pair may
      // be entered in either order.
      if (!JointBenefsHold(t, {1, 3, 10, 11}))
        return TrFail(aErrMessage,
                    "For a Joint Spousal trust, there must be only\rtwo beneficiaries - the Settlor and the spouse.");
      break;
    case TRTYPE_JOINTCOMMONLAWPARTNER:
      if (!createdFrom2000)
        return TrFail(aErrMessage, "For a Joint Common-Law Partner trust,\rCreation Date must be 2000 or later.");
      if (!SettlorsAre65(*this, t.Settlors, created))
        return TrFail(aErrMessage, "For a Joint Common-Law Partner trust,\rthe Settlor(s) must be 65 years old.");
      if (!JointBenefsHold(t, {1, 2}))
        return TrFail(aErrMessage, "For a Joint Common-Law Partner trust, there must be only\rtwo beneficiaries - "
                                 "the Settlor and the common-law partner.");
      break;
    case TRTYPE_ALTEREGO:
      if (!createdFrom2000) return TrFail(aErrMessage, "For an Alter Ego trust,\rCreation Date must be 2000 or later.");
      if (!SettlorsAre65(*this, t.Settlors, created))
        return TrFail(aErrMessage, "For an Alter Ego trust,\rthe Settlor must be 65 years old.");
      if (t.Benefs.size() != 1 || !NamesSettlorAs(t.Benefs[0], t.Settlors, {1}))
        return TrFail(aErrMessage, "For an Alter Ego trust, there can be only\rone beneficiary, the Settlor.");
      break;
    // Types without a rule of their own still go on to the class checks below, as do those that
    // left the switch with a break.
    default:
      break;
  }
  // From here on the class passed in counts, not the stored one. Testamentary trusts are exempt
  // from comparing the creation date with the settlors' life expectancy.
  if (aTrClass != TRCLS_TESTAMENTARY)
    for (const TTrSettlor* s : t.Settlors) {
      const TParticipant* p = GetParticipantByUID(s->ParticipantUID);
      // A settlor without a life-expectancy date (0) sets no limit.
      if (p && p->LifeExp != 0 && created > p->LifeExp)
        return TrFail(aErrMessage, "Creation date of the Inter Vivos Trust\rshould be before life expectancy of all Settlors.");
    }
  // Month and day must both match, and the rule holds for this one class only.
  if (aTrClass == TRCLS_INTERVIVOSIRREVOCABLE && (trust->fFinYearEndMonth != 12 || trust->fFinYearEndDay != 31))
    return TrFail(aErrMessage, "Year end date of the Inter Vivos Trust\rshould be December 31.");
  return true;
}

// Tests a person who is not yet a beneficiary item, so relation and disability come as arguments;
// the type is the stored one. The message is cleared first and stays empty when the person is
// accepted.
bool TModelData::CanPersonBeBenef(std::uint8_t RelToSettlor, bool Disabled, std::uint32_t PersonUID,
                                  TParticipant* Trust, std::string& Message) {
  Message.clear();
  auto* trust = dynamic_cast<TTrust*>(Trust);
  if (!trust) return true;
  // Kept as a lambda so that the settlor items are gathered only for the two types that ask for
  // it.
  auto isSettlor = [&] {
    for (const TTrSettlor* s : OwnedItemsAs<TTrSettlor>(icl::TTrSettlor, trust->ID, true))
      if (s->ParticipantUID == PersonUID) return true;
    return false;
  };
  constexpr std::string_view settlorMessage =
      "The settlor of a trust should not be a beneficiary.\rIf this person is a beneficiary, you should change the Settlor.";
  switch (trust->fTrType) {
    case TRTYPE_SPOUSAL:
      if (RelToSettlor != 3)
        return TrFail(Message, "For a Spousal trust, the beneficiary must be\rthe spouse of the Settlor.");
      break;
    case TRTYPE_COMMONLAWPARTNER:
      if (RelToSettlor != 2)
        return TrFail(Message, "For a Common-Law Partner trust, the beneficiary must be\rthe common-law partner of the Settlor.");
      break;
    case TRTYPE_DISABILITY:
      // Disability is checked before the settlor rule, so a settlor who is not disabled gets this
      // message.
      if (!Disabled) return TrFail(Message, "For a Disability trust, the beneficiary must be disabled.");
      if (isSettlor()) return TrFail(Message, settlorMessage);
      break;
    case TRTYPE_FAMILY:
      if (isSettlor()) return TrFail(Message, settlorMessage);
      break;
    case TRTYPE_JOINTSPOUSAL:
      if (RelToSettlor != 3 && RelToSettlor != 1)
        return TrFail(Message, "For a Joint Spousal trust, the beneficiary must be\rthe Settlor or the spouse of the Settlor.");
      break;
    case TRTYPE_JOINTCOMMONLAWPARTNER:
      if (RelToSettlor != 2 && RelToSettlor != 1)
        return TrFail(Message, "For a Joint Common-Law Partner trust, the beneficiary must be\rthe Settlor or the "
                             "common-law partner of the Settlor.");
      break;
    case TRTYPE_ALTEREGO:
      if (RelToSettlor != 1) return TrFail(Message, "For an Alter Ego trust, the beneficiary must be the Settlor.");
      break;
    default:
      break;
  }
  return true;
}

// Decides whether P is offered on a beneficiary list. Distribution selects between two lists with
// different rules, and without a trust or a person nothing is filtered out.
bool TModelData::CanShowOnBenefList(TParticipant* Trust, TParticipant* P, bool Distribution) {
  auto* trust = dynamic_cast<TTrust*>(Trust);
  if (!trust || !P) return true;
  const bool settlor = IsPartyTrustSettlor(P->UID, trust->ID);
  const bool benef = IsPartyTrustBenef(P->UID, trust->ID);
  const TTrustType type = trust->fTrType;
  const bool charityType = type == TRTYPE_CHARITABLE || type == TRTYPE_CHARITABLEREM;
  switch (trust->fTrClass) {
    case TRCLS_TESTAMENTARY:
      if (settlor) return false;
      // On the distribution list these types leave out a person who is already a beneficiary.
      if (Distribution && benef &&
          (type == TRTYPE_SPOUSAL || type == TRTYPE_COMMONLAWPARTNER || type == TRTYPE_JOINTSPOUSAL ||
           type == TRTYPE_ALTEREGO))
        return false;
      // The charitable types offer only charities; for other types whoever got this far is shown.
      return !(charityType && !TrIsCharity(P));
    case TRCLS_INTERVIVOSIRREVOCABLE: {
      const bool settlorTypes = type == TRTYPE_SPOUSAL || type == TRTYPE_COMMONLAWPARTNER ||
                                type == TRTYPE_JOINTSPOUSAL || type == TRTYPE_JOINTCOMMONLAWPARTNER ||
                                type == TRTYPE_ALTEREGO;
      // For these types the list without Distribution offers the settlors and nobody else.
      // Returning here means the tests below meet such a type only when Distribution is set.
      if (!Distribution && settlorTypes) return settlor;
      // Alter ego is excepted here, but its beneficiary is still left out further down if that
      // person is the settlor.
      if (Distribution && benef && settlorTypes && type != TRTYPE_ALTEREGO) return false;
      if (charityType && !TrIsCharity(P)) return false;
      if (settlorTypes && settlor) return false;
      return true;
    }
    default:
      return true;
  }
}

}  // namespace zq
