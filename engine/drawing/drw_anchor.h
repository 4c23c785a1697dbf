#pragma once
// The base of the items of a sheet's drawing-object collections: the cell anchor and the
// flips of the one client-anchored shape the item stands for, read and written on the
// shape itself.
#include <cstdint>
#include <string>

#include "engine/drawing/shapes.h"

namespace xls {

class TDrwAnchor {
public:
    virtual ~TDrwAnchor() = default;

    // The item's name: its kind's prefix and its collection id.
    std::string Name;
    TShape* Shape = nullptr;  // belongs to the sheet's drawing

    virtual void SetShape(TShape* shape) { Shape = shape; }
    std::string GetDisplayName() const { return Name; }

    int GetCol1() const;
    void SetCol1(int value);
    double GetCol1Offset() const;
    void SetCol1Offset(double value);
    int GetCol2() const;
    void SetCol2(int value);
    double GetCol2Offset() const;
    void SetCol2Offset(double value);
    int GetRow1() const;
    void SetRow1(int value);
    double GetRow1Offset() const;
    void SetRow1Offset(double value);
    int GetRow2() const;
    void SetRow2(int value);
    double GetRow2Offset() const;
    void SetRow2Offset(double value);
    bool GetFlipHorizontal() const;
    void SetFlipHorizontal(bool value);
    bool GetFlipVertical() const;
    void SetFlipVertical(bool value);

private:
    TShape& Bound() const;
};

}  // namespace xls
