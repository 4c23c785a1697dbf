#include "engine/model/formula_service.h"

#include "platform/exception.h"

namespace xls {

namespace {

// Stands in until the formula engine provides the workbook's formula service: formulas
// are refused with a message; everything that keeps names in step has nothing to do.
class TNoFormulas : public TFormulaService {
public:
    void Clear() override {}
    void SetVersion(TExcelVersion) override {}
    void SetStrTRUE(const std::u16string&) override {}
    void SetStrFALSE(const std::u16string&) override {}
    int EncodeFormula(const std::u16string&, uint8_t, uint8_t*, int) override { Refuse(); }
    std::u16string DecodeCellFormula(const uint8_t*, int, int, int, int) override { Refuse(); }
    void CalculateCell(const uint8_t*, int, int, int, int, TFormulaValue&, std::vector<TCellRef>&) override {
        Refuse();
    }
    void SheetDeleted(int) override {}
    void InsertRows(int, int, int) override {}
    void DeleteRows(int, int, int) override {}
    void SetBasePath(const std::u16string&) override {}
    void SetInternalSheetCount(int) override {}
    TInternalNames* GetInternalNames() override { return nullptr; }
    void GetExternNameValue(int, int, TFormulaValue&) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { throw Exception("Formulas are not supported by this build"); }
};

}  // namespace

std::unique_ptr<TFormulaService> NewFormulaService(TTabrix2&) { return std::make_unique<TNoFormulas>(); }

}  // namespace xls
