#include "engine/drawing/drw_anchor.h"

#include <cmath>

#include "platform/exception.h"

namespace xls {

namespace {

// A fraction of a cell (clamped to 0 .. 1) in the anchor's units, rounded half to even.
// Not a number is no fraction: refused, the anchor unchanged.
uint16_t Units(double value, double scale) {
    if (std::isnan(value)) throw Exception("Anchor offset is not a number");
    if (value < 0.0) value = 0.0;
    if (value > 1.0) value = 1.0;
    return static_cast<uint16_t>(std::nearbyint(value * scale));
}

}  // namespace

TShape& TDrwAnchor::Bound() const {
    if (!Shape) throw Exception("Property has no data.");
    return *Shape;
}

int TDrwAnchor::GetCol1() const { return Bound().Anchor.Col1; }
void TDrwAnchor::SetCol1(int value) { Bound().Anchor.Col1 = uint16_t(value); }
double TDrwAnchor::GetCol1Offset() const { return Bound().Anchor.Dx1 / 1024.0; }
void TDrwAnchor::SetCol1Offset(double value) { Bound().Anchor.Dx1 = Units(value, 1024); }
int TDrwAnchor::GetCol2() const { return Bound().Anchor.Col2; }
void TDrwAnchor::SetCol2(int value) { Bound().Anchor.Col2 = uint16_t(value); }
double TDrwAnchor::GetCol2Offset() const { return Bound().Anchor.Dx2 / 1024.0; }
void TDrwAnchor::SetCol2Offset(double value) { Bound().Anchor.Dx2 = Units(value, 1024); }
int TDrwAnchor::GetRow1() const { return Bound().Anchor.Row1; }
void TDrwAnchor::SetRow1(int value) { Bound().Anchor.Row1 = uint16_t(value); }
double TDrwAnchor::GetRow1Offset() const { return Bound().Anchor.Dy1 / 256.0; }
void TDrwAnchor::SetRow1Offset(double value) { Bound().Anchor.Dy1 = Units(value, 256); }
int TDrwAnchor::GetRow2() const { return Bound().Anchor.Row2; }
void TDrwAnchor::SetRow2(int value) { Bound().Anchor.Row2 = uint16_t(value); }
double TDrwAnchor::GetRow2Offset() const { return Bound().Anchor.Dy2 / 256.0; }
void TDrwAnchor::SetRow2Offset(double value) { Bound().Anchor.Dy2 = Units(value, 256); }
bool TDrwAnchor::GetFlipHorizontal() const { return Bound().GetFlipH(); }
void TDrwAnchor::SetFlipHorizontal(bool value) { Bound().SetFlipH(value); }
bool TDrwAnchor::GetFlipVertical() const { return Bound().GetFlipV(); }
void TDrwAnchor::SetFlipVertical(bool value) { Bound().SetFlipV(value); }

}  // namespace xls
