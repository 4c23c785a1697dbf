#pragma once
// Formula token ids (ptgs). Operand tokens carry their class in bits 5 and 6; the
// base id is the low five bits (ptgNameX to ptgAreaErr3d use 0x19 to 0x1D).
#include <cstdint>

#include "engine/biff/xls_types.h"

namespace xls {

constexpr uint8_t ptgExp = 0x01, ptgTbl = 0x02, ptgAdd = 0x03, ptgSub = 0x04, ptgMul = 0x05,
                  ptgDiv = 0x06, ptgPower = 0x07, ptgConcat = 0x08, ptgLT = 0x09, ptgLE = 0x0A,
                  ptgEQ = 0x0B, ptgGE = 0x0C, ptgGT = 0x0D, ptgNE = 0x0E, ptgIsect = 0x0F,
                  ptgUnion = 0x10, ptgRange = 0x11, ptgUplus = 0x12, ptgUminus = 0x13,
                  ptgPercent = 0x14, ptgParen = 0x15, ptgMissArg = 0x16, ptgStr = 0x17,
                  ptgExtended = 0x18, ptgAttr = 0x19, ptgSheet = 0x1A, ptgEndSheet = 0x1B,
                  ptgErr = 0x1C, ptgBool = 0x1D, ptgInt = 0x1E, ptgNum = 0x1F;

// Base ids of the operand tokens (add the class 0x20, 0x40 or 0x60).
constexpr uint8_t ptgArray = 0x00, ptgFunc = 0x01, ptgFuncVar = 0x02, ptgName = 0x03,
                  ptgRef = 0x04, ptgArea = 0x05, ptgMemArea = 0x06, ptgMemErr = 0x07,
                  ptgMemNoMem = 0x08, ptgMemFunc = 0x09, ptgRefErr = 0x0A, ptgAreaErr = 0x0B,
                  ptgRefN = 0x0C, ptgAreaN = 0x0D, ptgMemAreaN = 0x0E, ptgMemNoMemN = 0x0F,
                  ptgFuncCE = 0x18, ptgNameX = 0x19, ptgRef3d = 0x1A, ptgArea3d = 0x1B,
                  ptgRefErr3d = 0x1C, ptgAreaErr3d = 0x1D;

// The class-free base of an operand token id (0x20..0x7F), else the id itself.
constexpr uint8_t PtgBase(uint8_t id) { return id >= 0x20 && id < 0x80 ? uint8_t(id & 0x1F) : id; }
constexpr bool IsOperandPtg(uint8_t id) { return id >= 0x20 && id < 0x80; }

}  // namespace xls
