#pragma once
// The year accounts of the Canadian personal engine: every balance account the engine reaches
// through a bound slot instead of a lookup by name.
//
// X(Slot, "Name", Side, Mode) for each account:
//   Side  Own    an engine-owned account: the engine posts into it; a full run empties it (or adds
//                it to the balance) before the first year, in the order of this list
//         Plan   a plan-side account: the plan's items post into it, the engine reads it; bound
//                when the balance holds it, nil otherwise
//         Always found or created in every run, whatever its side
//   Mode  how the slot's date of the year is bound at the start of each year:
//         Find   the date of the year, nil when the account or the year is missing
//         Add    the date of the year, inserted when missing
//         Plain  the account's own FindOrAdd of the year (AMTCredit: of the plan date's year)
//         Reset  the date of the year, inserted when missing, emptied
//         Next   I1_PTC: the date of the next year, inserted when missing, emptied
//         This   I1_FTC: the date of the year, inserted when missing, emptied
//         None   no date bound (the account is read through the account slot only)

#include <cstdint>

// clang-format off
#define ZQ_KX_ACCOUNTS(X) \
  /* engine-owned: balance-sheet and flow totals */ \
  X(A1, "A1", Own, Reset) X(NW, "NW", Own, Reset) X(A1_PF, "A1_PF", Own, Reset) \
  X(FA1, "FA1", Own, Reset) X(FA1_PF, "FA1_PF", Own, Reset) X(I1, "I1", Own, Reset) \
  X(CF, "CF", Own, Reset) \
  /* refunds and refundable credits */ \
  X(I1_PTC, "I1_PTC", Own, Next) X(I1_FTC, "I1_FTC", Own, This) X(I1_RFND, "I1_RFND", Own, Reset) \
  X(I1_RFND_TR, "I1_RFND_TR", Own, Reset) X(I1_RFND_CL, "I1_RFND_CL", Own, Reset) \
  /* family-benefit totals and the benefit calculation accounts */ \
  X(I1_FM, "I1_FM", Own, Reset) X(I1_FM_GP, "I1_FM_GP", Own, Reset) \
  X(I1_FM_GP_CDB, "I1_FM_GP_CDB", Own, Reset) X(I1_FM_GP_CNDB, "I1_FM_GP_CNDB", Own, Reset) \
  X(I1FMGPCTBCalc, "I1FMGPCTBCalc", Own, None) X(I1FTCCWBCalc, "I1FTCCWBCalc", Own, None) \
  X(I1FTCRMECalc, "I1FTCRMECalc", Own, None) \
  /* capital-loss carry-forward of share sales */ \
  X(SharesSellCGLossCarriedForward, "SharesSellCGLossCarriedForward", Own, None) \
  /* family and work benefits, one per program */ \
  X(I1_FM_GP_AFETC, "I1_FM_GP_AFETC", Own, Reset) X(I1_FM_GP_ACFB, "I1_FM_GP_ACFB", Own, Reset) \
  X(I1_FM_GP_AWFS, "I1_FM_GP_AWFS", Own, Reset) X(I1_FM_GP_BCFB, "I1_FM_GP_BCFB", Own, Reset) \
  X(I1_FM_GP_BCCOB, "I1_FM_GP_BCCOB", Own, Reset) X(I1_FM_GP_NBCTB, "I1_FM_GP_NBCTB", Own, Reset) \
  X(I1_FM_GP_NLCB, "I1_FM_GP_NLCB", Own, Reset) X(I1_FM_GP_NWTCB, "I1_FM_GP_NWTCB", Own, Reset) \
  X(I1_FM_GP_NSCB, "I1_FM_GP_NSCB", Own, Reset) X(I1_FM_GP_NUCB, "I1_FM_GP_NUCB", Own, Reset) \
  X(I1_FM_GP_OCB, "I1_FM_GP_OCB", Own, Reset) X(I1_FM_GP_YCB, "I1_FM_GP_YCB", Own, Reset) \
  X(I1_FM_GP_QCAP, "I1_FM_GP_QCAP", Own, Reset) X(I1_FM_GP_CCB, "I1_FM_GP_CCB", Own, Reset) \
  X(I1_FM_GP_CWB, "I1_FM_GP_CWB", Own, Reset) X(I1_FM_GP_WITB, "I1_FM_GP_WITB", Own, Reset) \
  /* portfolio income by kind */ \
  X(I1_PF, "I1_PF", Own, Reset) X(I1_PF_I, "I1_PF_I", Own, Reset) X(I1_PF_I_C, "I1_PF_I_C", Own, Reset) \
  X(I1_PF_I_D, "I1_PF_I_D", Own, Reset) X(I1_PF_I_I, "I1_PF_I_I", Own, Reset) \
  X(I1_PF_I_R, "I1_PF_I_R", Own, Reset) \
  /* portfolio year-end value, minimum-tax credit, inheritance */ \
  X(PF2321, "-2321", Own, Plain) X(POWNXTTSH, "POWNXTTSH", Own, Plain) \
  X(AMTCredit, "AMTCredit", Own, Plain) X(INH, "INH", Own, Plain) X(INHACB, "INHACB", Own, Plain) \
  /* transfers at death, engine side */ \
  X(JTWROSxS1, "JTWROSxS1", Own, Reset) X(JTWROSxB1, "JTWROSxB1", Own, Reset) \
  X(WILLxS1, "WILLxS1", Own, Reset) X(WILLxB1, "WILLxB1", Own, Reset) \
  /* taxable income computed by the engine */ \
  X(TI1, "TI1", Own, Reset) X(TI1_XX, "TI1_XX", Own, Reset) X(CHINC1, "CHINC1", Own, Reset) \
  X(TI1_D, "TI1_D", Own, Reset) X(TI1_D_G, "TI1_D_G", Own, Reset) X(TI1_CGL, "TI1_CGL", Own, Add) \
  X(TI1_CGPR, "TI1_CGPR", Own, Add) X(TI1_CGLE, "TI1_CGLE", Own, Add) X(TI1_NI, "TI1_NI", Own, Reset) \
  /* expenses and employee contributions */ \
  X(E1, "E1", Own, Reset) X(E1_CA, "E1_CA", Own, Reset) X(E1_CA_EMPI, "E1_CA_EMPI", Own, Reset) \
  X(E1_CA_CPP, "E1_CA_CPP", Own, Reset) \
  /* income taxes as expenses */ \
  X(E1_IT, "E1_IT", Own, Reset) X(E1ITFULL, "E1ITFULL", Own, Reset) X(E1_IT_T1, "E1_IT_T1", Own, Reset) \
  X(E1_IT_T1_F, "E1_IT_T1_F", Own, Reset) X(E1_IT_T1_P, "E1_IT_T1_P", Own, Reset) \
  /* lump-sum expenses */ \
  X(E1_LS, "E1_LS", Own, Reset) X(E1_LS_GN, "E1_LS_GN", Own, Reset) X(E1_LS_DN, "E1_LS_DN", Own, Reset) \
  /* estate settlement at death */ \
  X(PROB, "PROB", Own, Reset) X(APROB1, "APROB1", Own, Reset) X(USEST, "USEST", Own, Reset) \
  X(SPSPREF, "SPSPREF", Own, Reset) \
  /* OAS recovery */ \
  X(OASCLBCK, "OASCLBCK", Own, Reset) \
  /* education amounts transferred */ \
  X(TC_ED_F, "TC_ED_F", Own, Find) X(TC_ED_FP, "TC_ED_FP", Own, Find) X(TC_EDL_F, "TC_EDL_F", Own, Find) \
  /* business-loss carry-forward */ \
  X(TD_BL, "TD_BL", Own, Find) \
  /* charitable gifts of the year by kind, federal and provincial */ \
  X(TC_CH_F, "TC_CH_F", Own, Find) X(TC_CH_FPR, "TC_CH_FPR", Own, Find) \
  X(TC_CH1_F, "TC_CH1_F", Own, Find) X(TC_CH1_FPR, "TC_CH1_FPR", Own, Find) \
  X(TC_CH2_F, "TC_CH2_F", Own, Find) X(TC_CH2_FPR, "TC_CH2_FPR", Own, Find) \
  X(TC_CH3_F, "TC_CH3_F", Own, Find) X(TC_CH4_F, "TC_CH4_F", Own, Find) \
  X(TC_CH5_F, "TC_CH5_F", Own, Find) X(TC_CH5_FPR, "TC_CH5_FPR", Own, Find) \
  /* donation carry-forward and limits: regular */ \
  X(TC1_CH_AVR, "TC1_CH_AVR", Own, Add) X(TC1_CH_AVRPR, "TC1_CH_AVRPR", Own, Add) \
  X(TC1_CH_REX, "TC1_CH_REX", Own, Add) X(TC1_CH_REXPR, "TC1_CH_REXPR", Own, Add) \
  X(TC1_CH_RM, "TC1_CH_RM", Own, Add) X(TC1_CH_R, "TC1_CH_R", Own, Add) \
  X(TC1_CH_RPR, "TC1_CH_RPR", Own, Add) X(TC1_CH_RA, "TC1_CH_RA", Own, Add) \
  X(TC1_CH_RAPR, "TC1_CH_RAPR", Own, Add) \
  /* ecological */ \
  X(TC1_CH_AVE, "TC1_CH_AVE", Own, Add) X(TC1_CH_AVEPR, "TC1_CH_AVEPR", Own, Add) \
  X(TC1_CH_EEX, "TC1_CH_EEX", Own, Add) X(TC1_CH_EEXPR, "TC1_CH_EEXPR", Own, Add) \
  X(TC1_CH_EM, "TC1_CH_EM", Own, Add) X(TC1_CH_E, "TC1_CH_E", Own, Add) \
  X(TC1_CH_EPR, "TC1_CH_EPR", Own, Add) X(TC1_CH_EA, "TC1_CH_EA", Own, Add) \
  X(TC1_CH_EAPR, "TC1_CH_EAPR", Own, Add) \
  /* cultural */ \
  X(TC1_CH_AVC, "TC1_CH_AVC", Own, Add) X(TC1_CH_AVCPR, "TC1_CH_AVCPR", Own, Add) \
  X(TC1_CH_CEX, "TC1_CH_CEX", Own, Add) X(TC1_CH_CEXPR, "TC1_CH_CEXPR", Own, Add) \
  X(TC1_CH_CM, "TC1_CH_CM", Own, Add) X(TC1_CH_C, "TC1_CH_C", Own, Add) \
  X(TC1_CH_CPR, "TC1_CH_CPR", Own, Add) X(TC1_CH_CA, "TC1_CH_CA", Own, Add) \
  X(TC1_CH_CAPR, "TC1_CH_CAPR", Own, Add) \
  /* shares */ \
  X(TC1_CH_AVS, "TC1_CH_AVS", Own, Add) X(TC1_CH_AVSPR, "TC1_CH_AVSPR", Own, Add) \
  X(TC1_CH_SEX, "TC1_CH_SEX", Own, Add) X(TC1_CH_SEXPR, "TC1_CH_SEXPR", Own, Add) \
  X(TC1_CH_SM, "TC1_CH_SM", Own, Add) X(TC1_CH_S, "TC1_CH_S", Own, Add) \
  X(TC1_CH_SPR, "TC1_CH_SPR", Own, Add) X(TC1_CH_SA, "TC1_CH_SA", Own, Add) \
  X(TC1_CH_SAPR, "TC1_CH_SAPR", Own, Add) \
  /* charitable gifts of the year, second set */ \
  X(TC_CHC_F, "TC_CHC_F", Own, Add) X(TC_CHC1_F, "TC_CHC1_F", Own, Add) \
  X(TC_CHC2_F, "TC_CHC2_F", Own, Add) X(TC_CHC3_F, "TC_CHC3_F", Own, Add) \
  X(TC_CHC4_F, "TC_CHC4_F", Own, Add) X(TC_CHC5_F, "TC_CHC5_F", Own, Add) \
  /* donation and medical totals */ \
  X(TC1_CH, "TC1_CH", Own, Find) X(TC1_M, "TC1_M", Own, Find) \
  /* taxes */ \
  X(FTax, "FTax", Own, Reset) X(PTax, "PTax", Own, Reset) X(PTxCr, "PTxCr", Own, Reset) \
  /* pension income and the pension deduction */ \
  X(TI1_PEN, "TI1_PEN", Own, Reset) X(TI1_PEN1, "TI1_PEN1", Own, Reset) X(TD1_PE, "TD1_PE", Own, Reset) \
  /* always found or created */ \
  X(TI_CGLE, "TI_CGLE", Always, Find) X(FA1MBA, "FA1MBA", Always, Reset) \
  X(FA1MBAL, "FA1MBAL", Always, Reset) \
  /* plan side: totals and the driving account */ \
  X(A, "A", Plan, Find) X(A_PF, "A_PF", Plan, Find) X(L, "L", Plan, Plain) X(L_PF, "L_PF", Plan, Plain) \
  X(LPF, "LPF", Plan, Plain) X(E, "E", Plan, Find) X(FA, "FA", Plan, Find) X(FA_PF, "FA_PF", Plan, Find) \
  X(I, "I", Plan, Find) X(Driving2136, "2136", Plan, None) \
  /* portfolio income of the items */ \
  X(I_PF, "I_PF", Plan, Find) X(I_PF_I, "I_PF_I", Plan, Find) X(I_PF_I_C, "I_PF_I_C", Plan, Find) \
  X(I_PF_I_D, "I_PF_I_D", Plan, Find) X(I_PF_I_I, "I_PF_I_I", Plan, Find) \
  /* transfers at death, item side */ \
  X(JTWROSxS, "JTWROSxS", Plan, Find) X(JTWROSxB, "JTWROSxB", Plan, Find) \
  X(WILLxS, "WILLxS", Plan, Find) X(WILLxB, "WILLxB", Plan, Find) X(PEWILLxS, "PEWILLxS", Plan, Find) \
  /* taxable income of the items */ \
  X(TI_XX, "TI_XX", Plan, Find) X(TI_CG, "TI_CG", Plan, Find) X(TI_CG50, "TI_CG50", Plan, Find) \
  X(TI_D, "TI_D", Plan, Find) X(TI_R, "TI_R", Plan, Find) X(TI_D_G, "TI_D_G", Plan, Find) \
  X(TI_D_L, "TI_D_L", Plan, Find) X(TI_D_L1206, "TI_D_L1206", Plan, Find) \
  X(TI_D_L_8511, "TI_D_L_8511", Plan, Find) X(TI_D_O, "TI_D_O", Plan, Find) \
  X(TI_CGL, "TI_CGL", Plan, Find) X(TI_CGL50, "TI_CGL50", Plan, Find) X(TI_CGD, "TI_CGD", Plan, Find) \
  X(TI_CGD50, "TI_CGD50", Plan, Find) X(TI_CGSHD, "TI_CGSHD", Plan, Find) \
  X(TI_CGSHD50, "TI_CGSHD50", Plan, Find) X(TI_CGSHDD, "TI_CGSHDD", Plan, Find) \
  X(TI_CGCEI, "TI_CGCEI", Plan, Find) X(TI_SCL, "TI_SCL", Plan, Find) X(TI_SCL_CH, "TI_SCL_CH", Plan, Find) \
  X(TI_RDSP, "TI_RDSP", Plan, Find) X(TI_TR, "TI_TR", Plan, Find) X(TI1_NE, "TI1_NE", Plan, Find) \
  X(TI1_GE, "TI1_GE", Plan, Find) X(TI_D_G1206, "TI_D_G1206", Plan, Find) \
  X(TI_D_G_8511, "TI_D_G_8511", Plan, Find) \
  /* credits of the items */ \
  X(TC_XX, "TC_XX", Plan, Find) X(TC_CH, "TC_CH", Plan, Find) X(TC_CH1, "TC_CH1", Plan, Find) \
  X(TC_CH2, "TC_CH2", Plan, Find) X(TC_CH3, "TC_CH3", Plan, Find) X(TC_CH4, "TC_CH4", Plan, Find) \
  X(TC_CH5, "TC_CH5", Plan, Find) X(TC_FP, "TC_FP", Plan, Find) X(TC_PP, "TC_PP", Plan, Find) \
  X(TC_M, "TC_M", Plan, Find) X(TC_ED, "TC_ED", Plan, Find) X(TC_EDP, "TC_EDP", Plan, Find) \
  X(TC_EDL, "TC_EDL", Plan, Find) X(TC_HSTC, "TC_HSTC", Plan, Find) \
  /* deductions of the items */ \
  X(TD_CPP1, "TD_CPP1", Plan, Find) X(TD_CPPADD, "TD_CPPADD", Plan, Find) X(TD_EI, "TD_EI", Plan, Find) \
  X(TD_EI50, "TD_EI50", Plan, Find) X(D605, "605", Plan, Find) X(D606, "606", Plan, Find) \
  X(TD_NI, "TD_NI", Plan, Find) X(TD_NI_CH, "TD_NI_CH", Plan, Find) X(TD_NI_CHV, "TD_NI_CHV", Plan, Find) \
  X(TD_NI_BIL, "TD_NI_BIL", Plan, Find) X(TD_TI, "TD_TI", Plan, Find) \
  /* expenses of the items, the management fee percent, other plan-side accounts */ \
  X(E_CA, "E_CA", Plan, Find) X(E1_XX, "E1_XX", Plan, Find) X(PMF, "PMF", Plan, Find) \
  X(APROB, "APROB", Plan, Find) X(SBQST, "SBQST", Plan, Find)
// clang-format on

namespace zq {

// The slot of each year account (kaA1, kaTI_XX, kaPF2321 for "-2321", ...).
enum TKXAcc : int {
#define ZQ_KX_ACC_ENUM(Slot, Name, Side, Mode) ka##Slot,
  ZQ_KX_ACCOUNTS(ZQ_KX_ACC_ENUM)
#undef ZQ_KX_ACC_ENUM
  kKXAccCount
};

enum class TKXAccSide : std::uint8_t { Own, Always, Plan };
enum class TKXAccMode : std::uint8_t { Find, Add, Plain, Reset, Next, This, None };

struct TKXAccDef {
  const char* Name;
  TKXAccSide Side;
  TKXAccMode Mode;
};

// The accounts in slot order (engine-owned first, in the order a full run prepares them).
inline constexpr TKXAccDef KXAccDefs[kKXAccCount] = {
#define ZQ_KX_ACC_DEF(Slot, Name, Side, Mode) {Name, TKXAccSide::Side, TKXAccMode::Mode},
    ZQ_KX_ACCOUNTS(ZQ_KX_ACC_DEF)
#undef ZQ_KX_ACC_DEF
};

}  // namespace zq
