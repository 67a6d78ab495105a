#pragma once
// The layouts that older releases saved the insurance needs in: the needs-age block at the start
// of a model record's data in the plan-database header, and the "Needs" text of a principal's
// primary account.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zq {

// The ages and medical expenses of the old needs-age block, [0] for the plan's first principal and
// [1] for any later one.
struct TOldNeedsAges {
  // The block's length: the first 82 bytes of a model record's data.
  static constexpr int kSize = 82;
  std::array<std::int32_t, 2> DisAge{}, DisMedExp{}, CIAge{}, CIMedExp{}, LTCAge{};
  std::array<std::int32_t, 2> LTCMedExp{};     // without a care facility
  std::array<std::int32_t, 2> LTCFacMedExp{};  // with a care facility
  std::array<bool, 2> LTCFac{};

  // Reads the block through the bounded reader; Data shorter than the block raises the reader's
  // error, which names "Models.dat" and the offset.
  static TOldNeedsAges Read(std::span<const std::uint8_t> Data);
};

// The 17 ","-separated fields of the old "Needs" text; a missing or unreadable number reads 0.
struct TOldNeedsText {
  std::uint8_t LifeValid = 0;
  double LifeCurVal = 0, LSCurVal = 0, EstCurVal = 0, LSNeed = 0, EstNeed = 0;
  double DisCurVal = 0, DisNeed = 0, CICurVal = 0, CINeed = 0, LTCCurVal = 0, LTCNeed = 0;
  std::uint8_t LifeCalculated = 0, EstCalculated = 0, DisCalculated = 0, CICalculated = 0,
               LTCCalculated = 0;

  static TOldNeedsText Decode(const std::string& Text);
};

}  // namespace zq
