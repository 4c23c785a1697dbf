#pragma once
// What closing a hidden form does with it; the forms of both libraries answer caFree.

namespace xls {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

}  // namespace xls
