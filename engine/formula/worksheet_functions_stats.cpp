// Statistics: counts, conditional counts, order statistics, spreads.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/formula/worksheet_function_args.h"

namespace xls::wsf {

namespace {

void CountA(TArgs& a, TFormulaValue& r) {
    double n = 0;
    a.Values(0, a.Count(), [&](const TFormulaValue& v, bool fromRef) {
        if (!(fromRef && v.Kind == fvkEmpty)) ++n;
        return true;
    });
    FVSetFloat(r, n);
}

// Blank cells and empty texts of one range.
void CountBlank(TArgs& a, TFormulaValue& r) {
    TGrid g;
    if (CellErrorIndex e = a.Grid(0, g)) return FVSetError(r, e);
    if (!g.Ref) return FVSetError(r, kValue);
    double filled = 0;
    a.VisitGrid(g, [&](const TFormulaValue& v, int, int) {
        if (!(v.Kind == fvkEmpty || (v.Kind == fvkString && v.String.empty()))) ++filled;
        return true;
    });
    FVSetFloat(r, double(g.Rows) * g.Cols - filled);
}

void CountIf(TArgs& a, TFormulaValue& r) {
    TGrid g;
    if (CellErrorIndex e = a.Grid(0, g)) return FVSetError(r, e);
    if (!g.Ref) return FVSetError(r, kValue);
    const TCriterion criterion(a.Value(1), a.Calc.Book.Date1904());
    double n = 0, seen = 0;
    a.VisitGrid(g, [&](const TFormulaValue& v, int, int) {
        ++seen;
        if (criterion.Matches(v)) ++n;
        return true;
    });
    // The cells that are not there are blank.
    if (criterion.MatchesBlank()) n += double(g.Rows) * g.Cols - seen;
    FVSetFloat(r, n);
}

// The numbers of the arguments (as AVERAGE takes them), sorted.
CellErrorIndex Sorted(TArgs& a, size_t first, size_t last, std::vector<double>& xs) {
    const CellErrorIndex e = a.Numbers(first, last, [&](double x) { xs.push_back(x); });
    std::sort(xs.begin(), xs.end());
    return e;
}

void Median(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs;
    if (CellErrorIndex e = Sorted(a, 0, a.Count(), xs)) return FVSetError(r, e);
    if (xs.empty()) return FVSetError(r, kNum);
    const size_t n = xs.size();
    SetNumber(r, n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2);
}

// TRIMMEAN(numbers, share): the mean without the share of the numbers at both ends, as
// many left out at the bottom as at the top (the count rounded down to an even number).
void TrimMean(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs;
    double share = 0;
    CellErrorIndex e = Sorted(a, 0, 0, xs);
    if (!e) e = a.Number(1, share);
    if (e) return FVSetError(r, e);
    if (xs.empty() || share < 0 || share >= 1) return FVSetError(r, kNum);
    const size_t cut = size_t(std::floor(double(xs.size()) * share / 2));
    double sum = 0;
    for (size_t i = cut; i < xs.size() - cut; ++i) sum += xs[i];
    SetNumber(r, sum / double(xs.size() - 2 * cut));
}

// MODE: the most frequent number, the first of them in the order given; #N/A when none
// repeats. Its arguments are arrays: a text or boolean given directly is passed over as in
// a range, as the application and Gnumeric have it (LibreOffice gives an error).
void Mode(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs;
    CellErrorIndex error = FirstValueError(a.Args(), 0, a.Count());
    if (!error)
        a.Values(0, a.Count(), [&](const TFormulaValue& v, bool) {
            if (v.Kind == fvkError) return (error = v.Flag ? v.Flag : kValue), false;
            if (v.Kind == fvkNumber) xs.push_back(v.Number);
            return true;
        });
    if (error) return FVSetError(r, error);
    size_t best = 0;
    double value = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const size_t n = size_t(std::count(xs.begin(), xs.end(), xs[i]));
        if (n > best) best = n, value = xs[i];
    }
    if (best < 2) return FVSetError(r, kNA);
    SetNumber(r, value);
}

// The values of the A kinds (VARA, STDEVA, ...): from ranges texts count as 0 and
// booleans as 1 and 0 besides numbers; given directly as the others take them.
CellErrorIndex ValuesA(TArgs& a, const std::function<void(double)>& visit) {
    CellErrorIndex error = 0;
    a.Values(0, a.Count(), [&](const TFormulaValue& v, bool fromRef) {
        double x = 0;
        if (v.Kind == fvkError) return (error = v.Flag), false;
        if (v.Kind == fvkEmpty && fromRef) return true;
        if (v.Kind == fvkNumber) x = v.Number;
        else if (v.Kind == fvkBoolean) x = v.Flag ? 1 : 0;
        else if (v.Kind == fvkString && !fromRef && !a.Calc.TextNumber(v.String, x)) return (error = kValue), false;
        visit(x);
        return true;
    });
    return error;
}

// VAR, VARP, STDEVP, DEVSQ, AVEDEV by their sums; HARMEAN, SKEW, KURT; kinds 0 to 2
// and STDEV with the values of the A kinds (allValues).
void Spread(TArgs& a, TFormulaValue& r, int kind, bool allValues = false) {
    double mean = 0, squares = 0;
    size_t n = 0;
    std::vector<double> xs;
    auto add = [&](double x) {
        ++n;
        const double d = x - mean;
        mean += d / double(n);
        squares += d * (x - mean);
        if (kind >= 4) xs.push_back(x);
    };
    if (CellErrorIndex e = allValues ? ValuesA(a, add) : a.Numbers(0, a.Count(), add)) return FVSetError(r, e);
    auto moment = [&](int power) {
        const double sd = std::sqrt(squares / double(n - 1));
        double s = 0;
        for (double x : xs) s += std::pow((x - mean) / sd, power);
        return s;
    };
    switch (kind) {
        case 0:  // VAR
            if (n < 2) return FVSetError(r, kDiv0);
            return SetNumber(r, squares / double(n - 1));
        case 1:  // VARP
            if (n < 1) return FVSetError(r, kDiv0);
            return SetNumber(r, squares / double(n));
        case 2:  // STDEVP
            if (n < 1) return FVSetError(r, kDiv0);
            return SetNumber(r, std::sqrt(squares / double(n)));
        case 3:  // DEVSQ
            if (n < 1) return FVSetError(r, kNum);
            return SetNumber(r, squares);
        case 4: {  // AVEDEV
            if (n < 1) return FVSetError(r, kNum);
            double s = 0;
            for (double x : xs) s += std::fabs(x - mean);
            return SetNumber(r, s / double(n));
        }
        case 5: {  // HARMEAN
            double s = 0;
            for (double x : xs) {
                if (x <= 0) return FVSetError(r, kNum);
                s += 1 / x;
            }
            return n ? SetNumber(r, double(n) / s) : FVSetError(r, kNum);
        }
        case 6: {  // SKEW
            if (n < 3 || squares == 0) return FVSetError(r, kDiv0);
            const double k = double(n);
            return SetNumber(r, k / ((k - 1) * (k - 2)) * moment(3));
        }
        case 7: {  // KURT
            if (n < 4 || squares == 0) return FVSetError(r, kDiv0);
            const double k = double(n);
            return SetNumber(r, k * (k + 1) / ((k - 1) * (k - 2) * (k - 3)) * moment(4) -
                                    3 * (k - 1) * (k - 1) / ((k - 2) * (k - 3)));
        }
        default:  // STDEV
            if (n < 2) return FVSetError(r, kDiv0);
            return SetNumber(r, std::sqrt(squares / double(n - 1)));
    }
}
template <int Kind>
void SpreadA(TArgs& a, TFormulaValue& r) { Spread(a, r, Kind, true); }
template <int Kind>
void SpreadOf(TArgs& a, TFormulaValue& r) { Spread(a, r, Kind); }
void Var(TArgs& a, TFormulaValue& r) { Spread(a, r, 0); }
void VarP(TArgs& a, TFormulaValue& r) { Spread(a, r, 1); }
void StdevP(TArgs& a, TFormulaValue& r) { Spread(a, r, 2); }
void DevSq(TArgs& a, TFormulaValue& r) { Spread(a, r, 3); }
void AveDev(TArgs& a, TFormulaValue& r) { Spread(a, r, 4); }

// LARGE and SMALL: the k-th number from the top or the bottom.
void KthOf(TArgs& a, TFormulaValue& r, bool large) {
    std::vector<double> xs;
    if (CellErrorIndex e = Sorted(a, 0, 0, xs)) return FVSetError(r, e);
    double k = 0;
    if (CellErrorIndex e = a.Number(1, k)) return FVSetError(r, e);
    k = std::ceil(k);
    if (k < 1 || k > double(xs.size())) return FVSetError(r, kNum);
    SetNumber(r, large ? xs[xs.size() - size_t(k)] : xs[size_t(k) - 1]);
}
void Large(TArgs& a, TFormulaValue& r) { KthOf(a, r, true); }
void Small(TArgs& a, TFormulaValue& r) { KthOf(a, r, false); }

// RANK(number, range, ascending = FALSE): 1 + the numbers above it (below when ascending).
void Rank(TArgs& a, TFormulaValue& r) {
    double x = 0;
    bool ascending = false;
    CellErrorIndex e = a.Number(0, x);
    if (!e && a.Given(2)) {
        double order = 0;
        e = a.Number(2, order);
        ascending = order != 0;
    }
    if (e) return FVSetError(r, e);
    if (!a.IsRef(1)) return FVSetError(r, kValue);
    double before = 0;
    bool found = false;
    CellErrorIndex error = 0;
    a.Values(1, 1, [&](const TFormulaValue& v, bool) {
        if (v.Kind == fvkError) return (error = v.Flag), false;
        if (v.Kind != fvkNumber) return true;
        if (NumbersEqual(v.Number, x)) found = true;
        else if (ascending ? v.Number < x : v.Number > x) ++before;
        return true;
    });
    if (error) return FVSetError(r, error);
    if (!found) return FVSetError(r, kNA);
    FVSetFloat(r, before + 1);
}

// PERCENTILE(range, k) and QUARTILE(range, quart): linear between the two nearest ranks.
void PercentileOf(TArgs& a, TFormulaValue& r, bool quartile) {
    std::vector<double> xs;
    if (CellErrorIndex e = Sorted(a, 0, 0, xs)) return FVSetError(r, e);
    double k = 0;
    if (CellErrorIndex e = a.Number(1, k)) return FVSetError(r, e);
    if (quartile) {
        k = std::trunc(k);
        if (k < 0 || k > 4) return FVSetError(r, kNum);
        k /= 4;
    }
    if (xs.empty() || k < 0 || k > 1) return FVSetError(r, kNum);
    const double at = k * double(xs.size() - 1);
    const size_t i = size_t(std::floor(at));
    const double f = at - double(i);
    SetNumber(r, i + 1 < xs.size() ? xs[i] + f * (xs[i + 1] - xs[i]) : xs[i]);
}
void Percentile(TArgs& a, TFormulaValue& r) { PercentileOf(a, r, false); }

// PERCENTRANK(range, x, digits = 3): the share of the numbers below x, linear between the
// two numbers around it, cut (not rounded) to the digits asked.
void PercentRank(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs;
    double x = 0, digits = 3;
    CellErrorIndex e = Sorted(a, 0, 0, xs);
    if (!e) e = a.Number(1, x);
    if (!e) e = a.Int(2, 3, digits);
    if (e) return FVSetError(r, e);
    if (xs.empty() || digits < 1) return FVSetError(r, kNum);
    if (x < xs.front() || x > xs.back()) return FVSetError(r, kNA);
    const size_t n = xs.size();
    if (n == 1) return SetNumber(r, 1);
    const size_t below = size_t(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
    double rank = double(below);
    if (xs[below] != x) rank = double(below - 1) + (x - xs[below - 1]) / (xs[below] - xs[below - 1]);
    rank /= double(n - 1);
    const double scale = std::pow(10.0, digits);
    // Cut at the digit asked, after rounding away the last bits of binary error.
    SetNumber(r, std::floor(RoundDecimal(rank * scale, 6)) / scale);
}

// FREQUENCY(data, bins): how many numbers fall at or below each bin and above the one
// before (the bins taken in order of size), and the count above the largest last; a
// column of one more value than there are bins.
void Frequency(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs, bins;
    CellErrorIndex e = Sorted(a, 0, 0, xs);
    if (!e) e = a.Numbers(1, 1, [&](double x) { bins.push_back(x); });
    if (e) return FVSetError(r, e);
    std::vector<size_t> order(bins.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return bins[i] < bins[j]; });
    std::vector<TFormulaValue> counts(bins.size() + 1);
    size_t done = 0;
    for (size_t i : order) {
        const size_t upTo = size_t(std::upper_bound(xs.begin(), xs.end(), bins[i]) - xs.begin());
        FVSetFloat(counts[i], double(upTo - std::min(upTo, done)));
        done = std::max(done, upTo);
    }
    FVSetFloat(counts.back(), double(xs.size() - done));
    const int rows = int(counts.size());  // read before counts is moved
    FVSetArray(r, rows, 1, std::move(counts));
}
void Quartile(TArgs& a, TFormulaValue& r) { PercentileOf(a, r, true); }

void GeoMean(TArgs& a, TFormulaValue& r) {
    double logs = 0;
    size_t n = 0;
    bool bad = false;
    if (CellErrorIndex e = a.Numbers(0, a.Count(), [&](double x) {
            if (x <= 0) bad = true;
            else logs += std::log(x);
            ++n;
        }))
        return FVSetError(r, e);
    if (bad || n == 0) return FVSetError(r, kNum);
    SetNumber(r, std::exp(logs / double(n)));
}

// MAXA, MINA, AVERAGEA: texts in ranges count as 0, booleans as 1 and 0.
void ExtremesA(TArgs& a, TFormulaValue& r, int kind) {
    double sum = 0, low = 0, high = 0;
    size_t n = 0;
    if (CellErrorIndex e = ValuesA(a, [&](double x) {
            sum += x;
            low = n == 0 ? x : std::min(low, x);
            high = n == 0 ? x : std::max(high, x);
            ++n;
        }))
        return FVSetError(r, e);
    if (kind == 2) return n ? SetNumber(r, sum / double(n)) : FVSetError(r, kDiv0);
    SetNumber(r, n == 0 ? 0 : kind == 0 ? high : low);
}
void MaxA(TArgs& a, TFormulaValue& r) { ExtremesA(a, r, 0); }
void MinA(TArgs& a, TFormulaValue& r) { ExtremesA(a, r, 1); }
void AverageA(TArgs& a, TFormulaValue& r) { ExtremesA(a, r, 2); }

}  // namespace

void AddStatisticsFunctions(TFunctionTable& t) {
    t["COUNTA"] = CountA;
    t["COUNTBLANK"] = CountBlank;
    t["COUNTIF"] = CountIf;
    t["MEDIAN"] = Median;
    t["TRIMMEAN"] = TrimMean;
    t["MODE"] = Mode;
    t["VAR"] = Var;
    t["VARP"] = VarP;
    t["STDEVP"] = StdevP;
    t["DEVSQ"] = DevSq;
    t["AVEDEV"] = AveDev;
    t["HARMEAN"] = SpreadOf<5>;
    t["SKEW"] = SpreadOf<6>;
    t["KURT"] = SpreadOf<7>;
    t["VARA"] = SpreadA<0>;
    t["VARPA"] = SpreadA<1>;
    t["STDEVPA"] = SpreadA<2>;
    t["STDEVA"] = SpreadA<8>;
    t["LARGE"] = Large;
    t["SMALL"] = Small;
    t["RANK"] = Rank;
    t["PERCENTILE"] = Percentile;
    t["PERCENTRANK"] = PercentRank;
    t["FREQUENCY"] = Frequency;
    t["QUARTILE"] = Quartile;
    t["GEOMEAN"] = GeoMean;
    t["MAXA"] = MaxA;
    t["MINA"] = MinA;
    t["AVERAGEA"] = AverageA;
}

}  // namespace xls::wsf
