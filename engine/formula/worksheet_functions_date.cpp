// Date and time functions, in the workbook's date system.
#include <cmath>

#include "engine/formula/worksheet_dates.h"
#include "engine/formula/worksheet_function_args.h"
#include "platform/codepage.h"
#include "platform/local_clock.h"

namespace xls::wsf {

namespace {

bool Date1904(TArgs& a) { return a.Calc.Book.Date1904(); }

// A date argument: a number, or a text read as a typed date.
CellErrorIndex Serial(TArgs& a, size_t i, double& x) {
    if (CellErrorIndex e = a.Number(i, x)) return e;
    if (x < 0) return kNum;
    return 0;
}

void Date(TArgs& a, TFormulaValue& r) {
    double y = 0, m = 0, d = 0, serial = 0;
    CellErrorIndex e = a.Number(0, y);
    if (!e) e = a.Number(1, m);
    if (!e) e = a.Number(2, d);
    if (e) return FVSetError(r, e);
    if (!SerialOfDate(y, m, d, Date1904(a), serial)) return FVSetError(r, kNum);
    FVSetFloat(r, serial);
}

void Time(TArgs& a, TFormulaValue& r) {
    double h = 0, m = 0, s = 0;
    CellErrorIndex e = a.Int(0, 0, h);
    if (!e) e = a.Int(1, 0, m);
    if (!e) e = a.Int(2, 0, s);
    if (e) return FVSetError(r, e);
    const double secs = h * 3600 + m * 60 + s;
    if (secs < 0) return FVSetError(r, kNum);
    SetNumber(r, std::fmod(secs, 86400) / 86400);
}

void DatePart(TArgs& a, TFormulaValue& r, int part) {
    double x = 0;
    if (CellErrorIndex e = Serial(a, 0, x)) return FVSetError(r, e);
    int y = 0, m = 0, d = 0;
    if (!DateOfSerial(x, Date1904(a), y, m, d)) return FVSetError(r, kNum);
    FVSetFloat(r, part == 0 ? y : part == 1 ? m : d);
}
void Year(TArgs& a, TFormulaValue& r) { DatePart(a, r, 0); }
void Month(TArgs& a, TFormulaValue& r) { DatePart(a, r, 1); }
void Day(TArgs& a, TFormulaValue& r) { DatePart(a, r, 2); }

void TimePart(TArgs& a, TFormulaValue& r, int part) {
    double x = 0;
    if (CellErrorIndex e = Serial(a, 0, x)) return FVSetError(r, e);
    const long long secs = std::llround((x - std::floor(x)) * 86400) % 86400;
    FVSetFloat(r, double(part == 0 ? secs / 3600 : part == 1 ? secs / 60 % 60 : secs % 60));
}
void Hour(TArgs& a, TFormulaValue& r) { TimePart(a, r, 0); }
void Minute(TArgs& a, TFormulaValue& r) { TimePart(a, r, 1); }
void Second(TArgs& a, TFormulaValue& r) { TimePart(a, r, 2); }

// WEEKDAY(date, kind = 1): 1 Sunday .. 7 (kind 1), 1 Monday .. 7 (kind 2), 0 Monday .. 6 (kind 3).
void Weekday(TArgs& a, TFormulaValue& r) {
    double x = 0, kind = 1;
    CellErrorIndex e = Serial(a, 0, x);
    if (!e) e = a.Int(1, 1, kind);
    if (e) return FVSetError(r, e);
    const int w = WeekdayOfSerial(x, Date1904(a));  // 0 Sunday
    if (kind == 1) return FVSetFloat(r, w + 1);
    if (kind == 2) return FVSetFloat(r, (w + 6) % 7 + 1);
    if (kind == 3) return FVSetFloat(r, (w + 6) % 7);
    FVSetError(r, kNum);
}

// DATEVALUE and TIMEVALUE: the date or time part of a text read as a typed entry.
void TextSerial(TArgs& a, TFormulaValue& r, bool date) {
    std::u16string s;
    if (CellErrorIndex e = a.Text(0, s)) return FVSetError(r, e);
    double x = 0;
    if (!a.Calc.TextNumber(s, x) || x < 0) return FVSetError(r, kValue);
    SetNumber(r, date ? std::floor(x) : x - std::floor(x));
}
void DateValue(TArgs& a, TFormulaValue& r) { TextSerial(a, r, true); }
void TimeValue(TArgs& a, TFormulaValue& r) { TextSerial(a, r, false); }

// DAYS360(start, end, European = FALSE).
void Days360(TArgs& a, TFormulaValue& r) {
    double s = 0, t = 0;
    bool european = false;
    CellErrorIndex e = Serial(a, 0, s);
    if (!e) e = Serial(a, 1, t);
    if (!e) e = a.BoolOr(2, false, european);
    if (e) return FVSetError(r, e);
    int y1, m1, d1, y2, m2, d2;
    if (!DateOfSerial(s, Date1904(a), y1, m1, d1) || !DateOfSerial(t, Date1904(a), y2, m2, d2))
        return FVSetError(r, kNum);
    if (european) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // The US method: the last day of February counts as the 30th.
        double next = 0;
        SerialOfDate(y1, m1, d1 + 1, Date1904(a), next);
        int yy, mm, dd;
        DateOfSerial(next, Date1904(a), yy, mm, dd);
        const bool lastOfFeb = m1 == 2 && mm == 3;
        if (d1 == 31 || lastOfFeb) d1 = 30;
        if (d2 == 31 && d1 >= 30) d2 = 30;
    }
    FVSetFloat(r, (y2 - y1) * 360.0 + (m2 - m1) * 30.0 + (d2 - d1));
}

// NOW and TODAY from the machine's clock in its own time zone.
double NowSerial(bool date1904) {
    const TLocalTime now = LocalNow();
    double day = 0;
    SerialOfDate(now.Year, now.Month, now.Day, date1904, day);
    return day + now.Seconds / 86400;
}
void Now(TArgs& a, TFormulaValue& r) { FVSetFloat(r, NowSerial(Date1904(a))); }
void Today(TArgs& a, TFormulaValue& r) { FVSetFloat(r, std::floor(NowSerial(Date1904(a)))); }

}  // namespace

void AddDateFunctions(TFunctionTable& t) {
    t["DATE"] = Date;
    t["TIME"] = Time;
    t["YEAR"] = Year;
    t["MONTH"] = Month;
    t["DAY"] = Day;
    t["HOUR"] = Hour;
    t["MINUTE"] = Minute;
    t["SECOND"] = Second;
    t["WEEKDAY"] = Weekday;
    t["DATEVALUE"] = DateValue;
    t["TIMEVALUE"] = TimeValue;
    t["DAYS360"] = Days360;
    t["NOW"] = Now;
    t["TODAY"] = Today;
}

}  // namespace xls::wsf
