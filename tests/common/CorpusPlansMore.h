#pragma once
// The corpus plans of the US edition, the corporate product and the trust product (the Canadian
// couple is in CorpusPlans.h). Each maker fills a fixture of its product with the plan.
#include <cstdint>

#include "tests/common/CorpusPlans.h"

namespace zqtest::corpus {

// The US household (folder "us_household"): Paul (born 1970) and Mary (born 1972) Walker, married
// and filing jointly, with their daughter Ava (born 2010, a dependant); each principal with a main
// bank account earning nothing; nothing the household holds grows, and the plan's inflation is 2 %.
//   Paul: wages of 110,000 to 2034, social security of 30,000 a year from 2035; the residence bought
//         in 2020 for 450,000 and its mortgage of 300,000 taken in 2020 and paid off over 15 years
//         at 3.5 % (its last payment in 2034).
//   Mary: wages of 75,000 to 2036, social security of 22,000 a year from 2037; the investment
//         account of 250,000, a source of the automatic withdrawals.
//   Living expenses, shared half and half: 130,000 a year while either works; from 2037, their
//         social security plus kUSShortfall.
inline constexpr double kUSShortfall = 25000;
inline constexpr std::int32_t kUSRetired = 2037, kUSPaulRetired = 2035, kUSMortgageLastYear = 2034;
void MakeUSHousehold(PlanFixture& F);

}  // namespace zqtest::corpus

namespace zqtest::corpus {

// The family trust (folder "family_trust"): the Leblanc Family Trust (the fixture's trust, ID 301),
// an inter vivos family trust of Ontario settled by Paul (born 1970) in 2020, its income
// beneficiaries his wife Mary (born 1972) and their children Emma (born 2008) and Louis (born 2010).
// The trust holds a main bank account of 100,000 at the start, earning nothing, which its
// distributions are paid from; it earns Canadian
// interest of 40,000 a year and pays trustee fees of 2,500 a year; its automatic distributions
// (on for the trust, of its income, every year from 2024, the income allocations of the trust's
// distributions and of each beneficiary taking their amounts from them) give half to Mary and a
// quarter to each child.
inline constexpr std::int32_t kTrustID = 301;
inline constexpr double kTrustOpeningCash = 100000;
void MakeFamilyTrust(PlanFixture& F);

}  // namespace zqtest::corpus

namespace zqtest::corpus {

// The corporations (folder "corporations"): Opco (the fixture's corporation, ID 300), an operating
// Canadian-controlled private corporation of Ontario claiming the small-business deduction, and
// Holdco (ID 303), a Canadian-controlled private corporation holding all 100 of Opco's common
// shares, itself held 60/40 by the shareholders Paul and Mary. Nothing either holds grows.
//   Opco: sales of 300,000 a year; non-eligible dividends of 120,000 a year on its common shares;
//         retained earnings of 200,000 and non-eligible refundable dividend tax of 8,000 on hand at
//         the start; a loan of 150,000 taken on 1 January 2020 and paid off over 10 years at 5 %
//         (its last payment in 2029).
//   Holdco: non-eligible dividends of 40,000 a year on its common shares.
// Each corporation keeps its cash in its main bank account, empty at the start and earning nothing,
// the source of its withdrawals.
inline constexpr std::int32_t kOpcoID = 300, kHoldcoID = 303;
inline constexpr double kOpcoSales = 300000, kOpcoDividends = 120000, kHoldcoDividends = 40000,
                        kOpcoRetainedEarnings = 200000, kOpcoNonEligibleRDTOH = 8000;
inline constexpr std::int32_t kOpcoLoanLastYear = 2029;
void MakeCorporations(PlanFixture& F);

}  // namespace zqtest::corpus
