// Securities: day counts of the five bases, YEARFRAC, coupon dates, bonds (PRICE, YIELD,
// DURATION), bonds with an odd first or last period, accrued interest, discounted and
// at-maturity securities, and the French depreciations AMORLINC and AMORDEGRC.
// Bases: 0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
// Dates are taken as whole days; settlement must come before maturity.
#include <cmath>
#include <functional>

#include "engine/formula/worksheet_dates.h"
#include "engine/formula/worksheet_function_args.h"

namespace xls::wsf {

namespace {

struct TDate {
    int Y = 0, M = 0, D = 0;
    double Serial = 0;
};

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthDays(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

bool LastOfMonth(const TDate& d) { return d.D == MonthDays(d.Y, d.M); }

// The securities' arguments in one place: the workbook's date system.
struct TBook {
    bool Date1904 = false;
    bool Make(int y, int m, int d, TDate& out) const {
        out = {y, m, d, 0};
        return SerialOfDate(y, m, d, Date1904, out.Serial);
    }
    bool FromSerial(double serial, TDate& out) const {
        out.Serial = std::floor(serial);
        return DateOfSerial(out.Serial, Date1904, out.Y, out.M, out.D) && out.D > 0;
    }
    // A date moved by whole months; the day kept, or the month's last day when the
    // month is shorter or when endOfMonth asks for it.
    TDate AddMonths(const TDate& d, int months, bool endOfMonth) const {
        const int index = d.Y * 12 + (d.M - 1) + months;
        const int y = index / 12, m = index % 12 + 1;
        const int last = MonthDays(y, m);
        TDate out;
        Make(y, m, endOfMonth ? last : std::min(d.D, last), out);
        return out;
    }
};

// Days from a to b under a basis: 30/360 for 0 and 4, else as they are.
double Days(const TDate& a, const TDate& b, int basis) {
    int d1 = a.D, d2 = b.D;
    if (basis == 4) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else if (basis == 0) {
        // The US (NASD) method: the last day of February counts as the 30th.
        const bool feb1 = a.M == 2 && LastOfMonth(a), feb2 = b.M == 2 && LastOfMonth(b);
        if (feb1 && feb2) d2 = 30;
        if (d1 == 31 || feb1) d1 = 30;
        if (d2 == 31 && d1 >= 30) d2 = 30;
    } else {
        return b.Serial - a.Serial;
    }
    return (b.Y - a.Y) * 360.0 + (b.M - a.M) * 30.0 + (d2 - d1);
}

// YEARFRAC's US method is its own: February's end counts as the 30th only where the
// start is February's end (both when the end is too).
double Days360Us(const TDate& a, const TDate& b) {
    int d1 = a.D, d2 = b.D;
    const bool feb1 = a.M == 2 && LastOfMonth(a), feb2 = b.M == 2 && LastOfMonth(b);
    if (d1 == 31 && d2 == 31) d1 = 30, d2 = 30;
    else if (d1 == 31) d1 = 30;
    else if (d1 == 30 && d2 == 31) d2 = 30;
    else if (feb1 && feb2) d1 = 30, d2 = 30;
    else if (feb1) d1 = 30;
    return (b.Y - a.Y) * 360.0 + (b.M - a.M) * 30.0 + (d2 - d1);
}

// The share of a year from a to b (a <= b).
double YearFracOf(const TBook& book, const TDate& a, const TDate& b, int basis) {
    const double days = b.Serial - a.Serial;
    switch (basis) {
        case 0: return Days360Us(a, b) / 360;
        case 2: return days / 360;
        case 3: return days / 365;
        case 4: return Days(a, b, 4) / 360;
        default: break;
    }
    // Actual/actual: within a year, by the length of the year the span lies in (366
    // when it holds a 29 February); else by the average length of the years it touches.
    const bool withinYear =
        a.Y == b.Y || (b.Y == a.Y + 1 && (a.M > b.M || (a.M == b.M && a.D >= b.D)));
    if (withinYear) {
        double length = 365;
        if (a.Y == b.Y) {
            if (Leap(a.Y)) length = 366;
        } else {
            TDate feb29;
            if ((Leap(a.Y) && book.Make(a.Y, 2, 29, feb29) && feb29.Serial >= a.Serial) ||
                (Leap(b.Y) && book.Make(b.Y, 2, 29, feb29) && feb29.Serial <= b.Serial))
                length = 366;
        }
        return days / length;
    }
    TDate first, after;
    book.Make(a.Y, 1, 1, first);
    book.Make(b.Y + 1, 1, 1, after);
    return days / ((after.Serial - first.Serial) / (b.Y - a.Y + 1));
}

// Reads a date argument.
CellErrorIndex DateArg(TArgs& a, const TBook& book, size_t i, TDate& d) {
    double x = 0;
    if (CellErrorIndex e = a.Number(i, x)) return e;
    if (x < 0 || !book.FromSerial(x, d)) return kNum;
    return 0;
}

// A basis argument (0 when left out).
CellErrorIndex BasisArg(TArgs& a, size_t i, int& basis) {
    double x = 0;
    if (CellErrorIndex e = a.Int(i, 0, x)) return e;
    if (x < 0 || x > 4) return kNum;
    basis = int(x);
    return 0;
}

CellErrorIndex FrequencyArg(TArgs& a, size_t i, int& f) {
    double x = 0;
    if (CellErrorIndex e = a.Int(i, 0, x)) return e;
    if (x != 1 && x != 2 && x != 4) return kNum;
    f = int(x);
    return 0;
}

CellErrorIndex NumberArgs(TArgs& a, std::initializer_list<std::pair<size_t, double*>> list) {
    for (const auto& [i, x] : list)
        if (CellErrorIndex e = a.Number(i, *x)) return e;
    return 0;
}

TBook BookOf(TArgs& a) { return TBook{a.Calc.Book.Date1904()}; }

void YearFrac(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate s, e;
    int basis = 0;
    // Of the serial 0 (a blank cell) YEARFRAC counts from 1899-12-31, as the application
    // does (YEARFRAC of two blanks is 0); the other functions refuse it.
    auto date = [&](size_t i, TDate& d) {
        double x = 0;
        if (CellErrorIndex e = a.Number(i, x)) return e;
        if (x >= 0 && x < 1) return (d = {1899, 12, 31, 0}), CellErrorIndex(0);
        return DateArg(a, book, i, d);
    };
    CellErrorIndex err = date(0, s);
    if (!err) err = date(1, e);
    if (!err) err = BasisArg(a, 2, basis);
    if (err) return FVSetError(r, err);
    if (s.Serial > e.Serial) std::swap(s, e);
    SetNumber(r, YearFracOf(book, s, e, basis));
}

// The coupons of a security: the coupon dates before and after settlement, counted back
// from maturity (on the month's last day when maturity is), and the days between them.
struct TCoupons {
    TDate Settlement, Maturity, Previous, Next;
    int Frequency = 2, Basis = 0;
    double Count = 0;  // coupons from settlement to maturity

    double PeriodDays() const {
        if (Basis == 1) return Next.Serial - Previous.Serial;
        return (Basis == 3 ? 365.0 : 360.0) / Frequency;
    }
    double DaysBefore() const { return Days(Previous, Settlement, Basis); }
    double DaysAfter() const {
        // The US method takes what the period leaves, as LibreOffice does (Gnumeric counts
        // the days, 90 for 1 March to 31 May where the period leaves 89).
        if (Basis == 0) return PeriodDays() - DaysBefore();
        return Days(Settlement, Next, Basis);
    }
};

void FindCoupons(const TBook& book, TCoupons& c) {
    const int step = 12 / c.Frequency;
    const bool eom = LastOfMonth(c.Maturity);
    // A first guess from the months between, then exact.
    int n = ((c.Maturity.Y - c.Settlement.Y) * 12 + (c.Maturity.M - c.Settlement.M)) / step;
    if (n < 1) n = 1;
    // n: the fewest periods back from maturity that reach settlement.
    while (book.AddMonths(c.Maturity, -n * step, eom).Serial > c.Settlement.Serial) ++n;
    while (n > 1 && book.AddMonths(c.Maturity, -(n - 1) * step, eom).Serial <= c.Settlement.Serial) --n;
    // n coupons remain: the next is n - 1 periods before maturity.
    c.Count = n;
    c.Next = book.AddMonths(c.Maturity, -(n - 1) * step, eom);
    c.Previous = book.AddMonths(c.Maturity, -n * step, eom);
}

// settlement, maturity, then frequency and basis at the positions given.
CellErrorIndex CouponArgs(TArgs& a, const TBook& book, size_t frequency, size_t basis, TCoupons& c) {
    CellErrorIndex e = DateArg(a, book, 0, c.Settlement);
    if (!e) e = DateArg(a, book, 1, c.Maturity);
    if (!e) e = FrequencyArg(a, frequency, c.Frequency);
    if (!e) e = BasisArg(a, basis, c.Basis);
    if (e) return e;
    if (c.Settlement.Serial >= c.Maturity.Serial) return kNum;
    FindCoupons(book, c);
    return 0;
}

template <int Kind>
void Coupon(TArgs& a, TFormulaValue& r) {
    TCoupons c;
    if (CellErrorIndex e = CouponArgs(a, BookOf(a), 2, 3, c)) return FVSetError(r, e);
    switch (Kind) {
        case 0: return SetNumber(r, c.DaysBefore());
        case 1: return SetNumber(r, c.PeriodDays());
        case 2: return SetNumber(r, c.DaysAfter());
        case 3: return SetNumber(r, c.Next.Serial);
        case 4: return SetNumber(r, c.Count);
        default: return SetNumber(r, c.Previous.Serial);
    }
}

// The price of a bond per 100 of face value at yield yld.
double PriceOf(const TCoupons& c, double rate, double yld, double redemption) {
    const double f = c.Frequency, e = c.PeriodDays(), a = c.DaysBefore(), dsc = c.DaysAfter(), n = c.Count;
    const double coupon = 100 * rate / f;
    if (n == 1) return (redemption + coupon) / (1 + dsc / e * yld / f) - coupon * a / e;
    const double base = 1 + yld / f;
    double price = redemption / std::pow(base, n - 1 + dsc / e);
    for (double k = 1; k <= n; ++k) price += coupon / std::pow(base, k - 1 + dsc / e);
    return price - coupon * a / e;
}

// The root of f near guess, by Newton's steps on a numeric slope; false when none is found.
bool Solve(const std::function<double(double)>& f, double guess, double& x) {
    x = guess;
    for (int i = 0; i < 200; ++i) {
        const double y = f(x);
        if (!std::isfinite(y)) return false;
        const double h = 1e-6 * std::max(1e-3, std::fabs(x));
        const double slope = (f(x + h) - y) / h;
        if (slope == 0 || !std::isfinite(slope)) return false;
        const double next = x - y / slope;
        if (std::fabs(next - x) <= 1e-14 * std::max(1.0, std::fabs(x))) {
            x = next;
            return true;
        }
        x = next;
    }
    return std::fabs(f(x)) < 1e-9;
}

// PRICE(settlement, maturity, rate, yield, redemption, frequency, basis).
void Price(TArgs& a, TFormulaValue& r) {
    TCoupons c;
    double rate = 0, yld = 0, redemption = 0;
    CellErrorIndex e = CouponArgs(a, BookOf(a), 5, 6, c);
    if (!e) e = NumberArgs(a, {{2, &rate}, {3, &yld}, {4, &redemption}});
    if (e) return FVSetError(r, e);
    if (rate < 0 || yld < 0 || redemption <= 0) return FVSetError(r, kNum);
    SetNumber(r, PriceOf(c, rate, yld, redemption));
}

// YIELD(settlement, maturity, rate, price, redemption, frequency, basis).
void Yield(TArgs& a, TFormulaValue& r) {
    TCoupons c;
    double rate = 0, price = 0, redemption = 0;
    CellErrorIndex e = CouponArgs(a, BookOf(a), 5, 6, c);
    if (!e) e = NumberArgs(a, {{2, &rate}, {3, &price}, {4, &redemption}});
    if (e) return FVSetError(r, e);
    if (rate < 0 || price <= 0 || redemption <= 0) return FVSetError(r, kNum);
    const double f = c.Frequency, days = c.PeriodDays(), before = c.DaysBefore(), after = c.DaysAfter();
    if (c.Count == 1) {
        // One coupon left: simple interest, in closed form.
        const double paid = price / 100 + before / days * rate / f;
        return SetNumber(r, (redemption / 100 + rate / f - paid) / paid * f * days / after);
    }
    double y = 0;
    if (!Solve([&](double x) { return PriceOf(c, rate, x, redemption) - price; }, 0.1, y)) return FVSetError(r, kNum);
    SetNumber(r, y);
}

// DURATION and MDURATION(settlement, maturity, coupon, yield, frequency, basis): the
// Macaulay duration in years of a bond of face value 100, and the modified one.
template <bool Modified>
void Duration(TArgs& a, TFormulaValue& r) {
    TCoupons c;
    double rate = 0, yld = 0;
    CellErrorIndex e = CouponArgs(a, BookOf(a), 4, 5, c);
    if (!e) e = NumberArgs(a, {{2, &rate}, {3, &yld}});
    if (e) return FVSetError(r, e);
    if (rate < 0 || yld < 0) return FVSetError(r, kNum);
    const double f = c.Frequency, fraction = c.DaysAfter() / c.PeriodDays(), base = 1 + yld / f;
    double weighted = 0, total = 0;
    for (double k = 1; k <= c.Count; ++k) {
        const double flow = 100 * rate / f + (k == c.Count ? 100 : 0);
        const double t = k - 1 + fraction, value = flow / std::pow(base, t);
        weighted += t / f * value;
        total += value;
    }
    const double d = weighted / total;
    SetNumber(r, Modified ? d / base : d);
}

// The periods of a regular schedule that an odd period covers, counted from anchor by
// step months (back when step < 0) until they pass the odd period's far end: for each,
// its normal length, the days of it inside the odd period, and those before settlement.
struct TQuasi {
    double Normal = 0, Counted = 0, Accrued = 0;
    TDate Start, End;
};

std::vector<TQuasi> QuasiPeriods(const TBook& book, const TDate& anchor, int step, const TDate& from,
                                 const TDate& to, const TDate& settlement, int frequency, int basis) {
    std::vector<TQuasi> out;
    const bool eom = LastOfMonth(anchor);
    for (int k = 1; k <= 12 * 10000; ++k) {
        const TDate a = book.AddMonths(anchor, (k - 1) * step, eom), b = book.AddMonths(anchor, k * step, eom);
        TQuasi q;
        q.Start = step > 0 ? a : b;
        q.End = step > 0 ? b : a;
        q.Normal = basis == 1 ? q.End.Serial - q.Start.Serial : (basis == 3 ? 365.0 : 360.0) / frequency;
        const TDate& lo = q.Start.Serial < from.Serial ? from : q.Start;
        const TDate& hi = q.End.Serial > to.Serial ? to : q.End;
        // A period outside the odd period counts nothing.
        if (hi.Serial > lo.Serial) q.Counted = Days(lo, hi, basis);
        if (hi.Serial > lo.Serial && settlement.Serial > lo.Serial) q.Accrued = Days(lo, settlement.Serial < hi.Serial ? settlement : hi, basis);
        out.push_back(q);
        if ((step > 0 && b.Serial >= to.Serial) || (step < 0 && b.Serial <= from.Serial)) break;
    }
    return out;
}

// The odd-first-coupon bond's arguments: settlement, maturity, issue, first coupon,
// rate, yield or price, redemption, frequency, basis.
struct TOddFirst {
    TDate Settlement, Maturity, Issue, First;
    double Rate = 0, Redemption = 0;
    int Frequency = 2, Basis = 0;
};

CellErrorIndex OddFirstArgs(TArgs& a, TOddFirst& o, double& yieldOrPrice) {
    const TBook book = BookOf(a);
    CellErrorIndex e = DateArg(a, book, 0, o.Settlement);
    if (!e) e = DateArg(a, book, 1, o.Maturity);
    if (!e) e = DateArg(a, book, 2, o.Issue);
    if (!e) e = DateArg(a, book, 3, o.First);
    if (!e) e = NumberArgs(a, {{4, &o.Rate}, {5, &yieldOrPrice}, {6, &o.Redemption}});
    if (!e) e = FrequencyArg(a, 7, o.Frequency);
    if (!e) e = BasisArg(a, 8, o.Basis);
    if (e) return e;
    if (!(o.Issue.Serial < o.Settlement.Serial && o.Settlement.Serial < o.First.Serial &&
          o.First.Serial < o.Maturity.Serial) ||
        o.Rate < 0 || yieldOrPrice < 0 || o.Redemption <= 0)
        return kNum;
    return 0;
}

double OddFirstPriceOf(const TBook& book, const TOddFirst& o, double yld) {
    const int step = 12 / o.Frequency;
    const double f = o.Frequency, coupon = 100 * o.Rate / f, base = 1 + yld / f;
    // The odd period, from issue to the first coupon, in periods of the regular schedule.
    const std::vector<TQuasi> odd = QuasiPeriods(book, o.First, -step, o.Issue, o.First, o.Settlement, o.Frequency, o.Basis);
    double counted = 0, accrued = 0, whole = 0, fraction = 0;
    for (const TQuasi& q : odd) {
        counted += q.Counted / q.Normal;
        accrued += q.Accrued / q.Normal;
        // Settlement's period: the share of it left; later ones count whole.
        if (q.Start.Serial >= o.Settlement.Serial) ++whole;
        else if (q.End.Serial > o.Settlement.Serial) fraction = Days(o.Settlement, q.End, o.Basis) / q.Normal;
    }
    // The regular coupons after the first.
    const bool eom = LastOfMonth(o.First);
    double n = 0;
    while (book.AddMonths(o.First, int(n + 1) * step, eom).Serial <= o.Maturity.Serial && n < 12 * 10000) ++n;
    const double t = whole + fraction;
    double price = o.Redemption / std::pow(base, n + t) + coupon * counted / std::pow(base, t);
    for (double k = 1; k <= n; ++k) price += coupon / std::pow(base, k + t);
    return price - coupon * accrued;
}

void OddFirstPrice(TArgs& a, TFormulaValue& r) {
    TOddFirst o;
    double yld = 0;
    if (CellErrorIndex e = OddFirstArgs(a, o, yld)) return FVSetError(r, e);
    SetNumber(r, OddFirstPriceOf(BookOf(a), o, yld));
}

void OddFirstYield(TArgs& a, TFormulaValue& r) {
    TOddFirst o;
    double price = 0, y = 0;
    if (CellErrorIndex e = OddFirstArgs(a, o, price)) return FVSetError(r, e);
    const TBook book = BookOf(a);
    if (!Solve([&](double x) { return OddFirstPriceOf(book, o, x) - price; }, 0.1, y)) return FVSetError(r, kNum);
    SetNumber(r, y);
}

// ODDLPRICE and ODDLYIELD(settlement, maturity, last coupon, rate, yield or price,
// redemption, frequency, basis): simple interest over the odd last period.
template <bool Yield>
void OddLast(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate settlement, maturity, last;
    double rate = 0, x = 0, redemption = 0;
    int frequency = 2, basis = 0;
    CellErrorIndex e = DateArg(a, book, 0, settlement);
    if (!e) e = DateArg(a, book, 1, maturity);
    if (!e) e = DateArg(a, book, 2, last);
    if (!e) e = NumberArgs(a, {{3, &rate}, {4, &x}, {5, &redemption}});
    if (!e) e = FrequencyArg(a, 6, frequency);
    if (!e) e = BasisArg(a, 7, basis);
    if (e) return FVSetError(r, e);
    if (!(last.Serial < settlement.Serial && settlement.Serial < maturity.Serial) || rate < 0 || x < 0 ||
        redemption <= 0)
        return FVSetError(r, kNum);
    double counted = 0, accrued = 0, remaining = 0;
    for (const TQuasi& q : QuasiPeriods(book, last, 12 / frequency, last, maturity, settlement, frequency, basis)) {
        counted += q.Counted / q.Normal;
        accrued += q.Accrued / q.Normal;
        remaining += (q.Counted - q.Accrued) / q.Normal;
    }
    const double f = frequency, coupon = 100 * rate / f;
    if (Yield) {
        const double paid = x + accrued * coupon;
        return SetNumber(r, (redemption + counted * coupon - paid) / paid * f / remaining);
    }
    SetNumber(r, (redemption + counted * coupon) / (1 + remaining * x / f) - accrued * coupon);
}

// ACCRINT(issue, first interest, settlement, rate, par, frequency, basis, from issue =
// TRUE): the interest accrued, period by period of the coupon schedule through the first
// interest date, from issue (or from the first interest date) to settlement. Past the
// first interest date Gnumeric and LibreOffice count by YEARFRAC instead, and give values
// of their own; the periods follow the application's documented sum.
void AccrInt(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate issue, first, settlement;
    double rate = 0, par = 1000;
    int frequency = 2, basis = 0;
    bool fromIssue = true;
    CellErrorIndex e = DateArg(a, book, 0, issue);
    if (!e) e = DateArg(a, book, 1, first);
    if (!e) e = DateArg(a, book, 2, settlement);
    if (!e) e = a.Number(3, rate);
    if (!e) e = a.NumberOr(4, 1000, par);
    if (!e) e = FrequencyArg(a, 5, frequency);
    if (!e) e = BasisArg(a, 6, basis);
    if (!e) e = a.BoolOr(7, true, fromIssue);
    if (e) return FVSetError(r, e);
    if (issue.Serial >= settlement.Serial || rate <= 0 || par <= 0) return FVSetError(r, kNum);
    const int step = 12 / frequency;
    TDate from = issue;
    // FALSE: only since the first interest date.
    if (!fromIssue && settlement.Serial > first.Serial) from = first;
    // Periods of the schedule through first, back to before the start, and on past it
    // to settlement.
    double sum = 0;
    if (from.Serial < first.Serial)
        for (const TQuasi& q : QuasiPeriods(book, first, -step, from, first, settlement, frequency, basis))
            sum += q.Accrued / q.Normal;
    if (settlement.Serial > first.Serial)
        for (const TQuasi& q : QuasiPeriods(book, first, step, first.Serial > from.Serial ? first : from, settlement,
                                            settlement, frequency, basis))
            sum += q.Accrued / q.Normal;
    SetNumber(r, par * rate / frequency * sum);
}

// ACCRINTM(issue, settlement, rate, par = 1000, basis): interest paid at maturity.
void AccrIntM(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate issue, settlement;
    double rate = 0, par = 1000;
    int basis = 0;
    CellErrorIndex e = DateArg(a, book, 0, issue);
    if (!e) e = DateArg(a, book, 1, settlement);
    if (!e) e = a.Number(2, rate);
    if (!e) e = a.NumberOr(3, 1000, par);
    if (!e) e = BasisArg(a, 4, basis);
    if (e) return FVSetError(r, e);
    if (issue.Serial >= settlement.Serial || rate <= 0 || par <= 0) return FVSetError(r, kNum);
    SetNumber(r, par * rate * YearFracOf(book, issue, settlement, basis));
}

// The discounted securities (settlement, maturity, x, y, basis), the year's share from
// settlement to maturity t: DISC, INTRATE, RECEIVED, PRICEDISC, YIELDDISC.
template <int Kind>
void Discounted(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate s, m;
    double x = 0, y = 0;
    int basis = 0;
    CellErrorIndex e = DateArg(a, book, 0, s);
    if (!e) e = DateArg(a, book, 1, m);
    if (!e) e = NumberArgs(a, {{2, &x}, {3, &y}});
    if (!e) e = BasisArg(a, 4, basis);
    if (e) return FVSetError(r, e);
    if (s.Serial >= m.Serial || x <= 0 || y <= 0) return FVSetError(r, kNum);
    const double t = YearFracOf(book, s, m, basis);
    switch (Kind) {
        case 0: return SetNumber(r, (y - x) / y / t);         // DISC(price, redemption)
        case 1: return SetNumber(r, (y - x) / x / t);         // INTRATE(investment, redemption)
        case 2:                                               // RECEIVED(investment, discount)
            if (y * t >= 1) return FVSetError(r, kNum);
            return SetNumber(r, x / (1 - y * t));
        case 3: return SetNumber(r, y * (1 - x * t));         // PRICEDISC(discount, redemption)
        default: return SetNumber(r, (y - x) / x / t);        // YIELDDISC(price, redemption)
    }
}

// PRICEMAT and YIELDMAT(settlement, maturity, issue, rate, yield or price, basis): a
// security paying its interest at maturity.
template <bool Yield>
void AtMaturity(TArgs& a, TFormulaValue& r) {
    const TBook book = BookOf(a);
    TDate s, m, issue;
    double rate = 0, x = 0;
    int basis = 0;
    CellErrorIndex e = DateArg(a, book, 0, s);
    if (!e) e = DateArg(a, book, 1, m);
    if (!e) e = DateArg(a, book, 2, issue);
    if (!e) e = NumberArgs(a, {{3, &rate}, {4, &x}});
    if (!e) e = BasisArg(a, 5, basis);
    if (e) return FVSetError(r, e);
    if (s.Serial >= m.Serial || rate < 0 || x < 0) return FVSetError(r, kNum);
    const double whole = YearFracOf(book, issue, m, basis), accrued = YearFracOf(book, issue, s, basis),
                 left = YearFracOf(book, s, m, basis);
    if (Yield) {
        const double paid = x / 100 + accrued * rate;
        return SetNumber(r, (1 + whole * rate - paid) / paid / left);
    }
    SetNumber(r, 100 * (1 + whole * rate) / (1 + left * x) - 100 * accrued * rate);
}

// AMORLINC and AMORDEGRC(cost, purchased, first period's end, salvage, period, rate,
// basis): the French accounting's straight-line and degressive depreciation, the first
// period prorated by YEARFRAC.
struct TAmorArgs {
    TDate Bought, First;
    double Cost = 0, Salvage = 0, Period = 0, Rate = 0;
    int Basis = 0;
    // The first period's share of a year.
    double FirstYears = 0;
};

CellErrorIndex AmorArgs(TArgs& a, TAmorArgs& x) {
    const TBook book = BookOf(a);
    CellErrorIndex e = a.Number(0, x.Cost);
    if (!e) e = DateArg(a, book, 1, x.Bought);
    if (!e) e = DateArg(a, book, 2, x.First);
    if (!e) e = NumberArgs(a, {{3, &x.Salvage}, {5, &x.Rate}});
    if (!e) e = a.Int(4, 0, x.Period);
    if (!e) e = BasisArg(a, 6, x.Basis);
    if (e) return e;
    if (x.Cost < 0 || x.Salvage < 0 || x.Salvage > x.Cost || x.Period < 0 || x.Rate <= 0 ||
        x.Bought.Serial > x.First.Serial)
        return kNum;
    x.FirstYears = YearFracOf(book, x.Bought, x.First, x.Basis);
    return 0;
}

void AmorLinc(TArgs& a, TFormulaValue& r) {
    TAmorArgs x;
    if (CellErrorIndex e = AmorArgs(a, x)) return FVSetError(r, e);
    const double cost = x.Cost, salvage = x.Salvage, period = x.Period;
    const double yearly = cost * x.Rate, firstPart = x.FirstYears * yearly;
    const double full = std::floor((cost - salvage - firstPart) / yearly);
    if (period == 0) return SetNumber(r, std::min(firstPart, cost - salvage));
    if (period <= full) return SetNumber(r, yearly);
    if (period == full + 1) return SetNumber(r, std::max(0.0, cost - salvage - yearly * full - firstPart));
    SetNumber(r, 0);
}

void AmorDegrc(TArgs& a, TFormulaValue& r) {
    TAmorArgs x;
    if (CellErrorIndex e = AmorArgs(a, x)) return FVSetError(r, e);
    double cost = x.Cost, rate = x.Rate;
    const double salvage = x.Salvage, period = x.Period;
    // The rate grows with the asset's life (1 / rate).
    const double life = 1 / rate;
    const double factor = life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
    rate *= factor;
    double part = std::round(x.FirstYears * rate * cost);
    if (period == 0) return SetNumber(r, part);
    cost -= part;
    double rest = cost - salvage;
    for (double n = 1; n <= period; ++n) {
        part = std::round(rate * cost);
        rest -= part;
        if (rest < 0) {
            // The last two periods share what is left.
            if (period - n <= 1) return SetNumber(r, std::round(cost * 0.5));
            return SetNumber(r, 0);
        }
        cost -= part;
    }
    SetNumber(r, part);
}

}  // namespace

void AddSecuritiesFunctions(TFunctionTable& t) {
    t["YEARFRAC"] = YearFrac;
    t["COUPDAYBS"] = Coupon<0>;
    t["COUPDAYS"] = Coupon<1>;
    t["COUPDAYSNC"] = Coupon<2>;
    t["COUPNCD"] = Coupon<3>;
    t["COUPNUM"] = Coupon<4>;
    t["COUPPCD"] = Coupon<5>;
    t["PRICE"] = Price;
    t["YIELD"] = Yield;
    t["DURATION"] = Duration<false>;
    t["MDURATION"] = Duration<true>;
    t["ODDFPRICE"] = OddFirstPrice;
    t["ODDFYIELD"] = OddFirstYield;
    t["ODDLPRICE"] = OddLast<false>;
    t["ODDLYIELD"] = OddLast<true>;
    t["ACCRINT"] = AccrInt;
    t["ACCRINTM"] = AccrIntM;
    t["DISC"] = Discounted<0>;
    t["INTRATE"] = Discounted<1>;
    t["RECEIVED"] = Discounted<2>;
    t["PRICEDISC"] = Discounted<3>;
    t["YIELDDISC"] = Discounted<4>;
    t["PRICEMAT"] = AtMaturity<false>;
    t["YIELDMAT"] = AtMaturity<true>;
    t["AMORLINC"] = AmorLinc;
    t["AMORDEGRC"] = AmorDegrc;
}

}  // namespace xls::wsf
