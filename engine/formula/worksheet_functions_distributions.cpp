// Statistical distributions: the normal and log-normal families, exponential, Weibull,
// Poisson, and the transforms around them (STANDARDIZE, FISHER, CONFIDENCE).
#include <cmath>

#include "engine/formula/worksheet_function_args.h"

namespace xls::wsf {

namespace {

constexpr double kPi = 3.141592653589793;

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double NormalDensity(double z) { return std::exp(-z * z / 2) / std::sqrt(2 * kPi); }

// The z of a probability of the standard normal distribution (0 < p < 1): a rational
// first guess refined by Newton's steps on the exact distribution.
double NormalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    double x;
    if (p < 0.02425 || p > 1 - 0.02425) {
        const double q = std::sqrt(-2 * std::log(p < 0.5 ? p : 1 - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
        if (p > 0.5) x = -x;
    } else {
        const double q = p - 0.5, t = q * q;
        x = (((((a[0] * t + a[1]) * t + a[2]) * t + a[3]) * t + a[4]) * t + a[5]) * q /
            (((((b[0] * t + b[1]) * t + b[2]) * t + b[3]) * t + b[4]) * t + 1);
    }
    for (int i = 0; i < 3; ++i) {
        const double density = NormalDensity(x);
        if (density <= 0) break;
        x -= (NormalCdf(x) - p) / density;
    }
    return x;
}

// Reads numbers first .. first + n - 1 into x; the first error.
CellErrorIndex Numbers(TArgs& a, int n, double* x) {
    for (int i = 0; i < n; ++i)
        if (CellErrorIndex e = a.Number(size_t(i), x[i])) return e;
    return 0;
}

void NormSDist(TArgs& a, TFormulaValue& r) {
    double z = 0;
    if (CellErrorIndex e = a.Number(0, z)) return FVSetError(r, e);
    SetNumber(r, NormalCdf(z));
}

// NORMDIST(x, mean, deviation, cumulative) and LOGNORMDIST(x, mean, deviation).
template <bool Log>
void NormDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    bool cumulative = true;
    CellErrorIndex e = Numbers(a, 3, v);
    if (!e && !Log) e = a.BoolOr(3, false, cumulative);
    if (e) return FVSetError(r, e);
    if (v[2] <= 0 || (Log && v[0] <= 0)) return FVSetError(r, kNum);
    const double z = ((Log ? std::log(v[0]) : v[0]) - v[1]) / v[2];
    SetNumber(r, cumulative ? NormalCdf(z) : NormalDensity(z) / v[2]);
}

// NORMSINV(p), NORMINV(p, mean, deviation), LOGINV(p, mean, deviation).
template <int Kind>
void NormInv(TArgs& a, TFormulaValue& r) {
    double v[3] = {0, 0, 1};
    if (CellErrorIndex e = Numbers(a, Kind == 0 ? 1 : 3, v)) return FVSetError(r, e);
    if (v[0] <= 0 || v[0] >= 1 || v[2] <= 0) return FVSetError(r, kNum);
    const double x = v[1] + v[2] * NormalQuantile(v[0]);
    SetNumber(r, Kind == 2 ? std::exp(x) : x);
}

void Standardize(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    if (v[2] <= 0) return FVSetError(r, kNum);
    SetNumber(r, (v[0] - v[1]) / v[2]);
}

template <bool Inverse>
void Fisher(TArgs& a, TFormulaValue& r) {
    double x = 0;
    if (CellErrorIndex e = a.Number(0, x)) return FVSetError(r, e);
    if (Inverse) return SetNumber(r, std::tanh(x));
    if (x <= -1 || x >= 1) return FVSetError(r, kNum);
    SetNumber(r, std::atanh(x));
}

// CONFIDENCE(alpha, deviation, size): half the width of the interval of the mean.
void Confidence(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    v[2] = std::trunc(v[2]);
    if (v[0] <= 0 || v[0] >= 1 || v[1] <= 0 || v[2] < 1) return FVSetError(r, kNum);
    SetNumber(r, -NormalQuantile(v[0] / 2) * v[1] / std::sqrt(v[2]));
}

// EXPONDIST(x, lambda, cumulative).
void ExponDist(TArgs& a, TFormulaValue& r) {
    double v[2];
    bool cumulative = false;
    CellErrorIndex e = Numbers(a, 2, v);
    if (!e) e = a.BoolOr(2, false, cumulative);
    if (e) return FVSetError(r, e);
    if (v[0] < 0 || v[1] <= 0) return FVSetError(r, kNum);
    SetNumber(r, cumulative ? 1 - std::exp(-v[1] * v[0]) : v[1] * std::exp(-v[1] * v[0]));
}

// WEIBULL(x, alpha, beta, cumulative).
void Weibull(TArgs& a, TFormulaValue& r) {
    double v[3];
    bool cumulative = false;
    CellErrorIndex e = Numbers(a, 3, v);
    if (!e) e = a.BoolOr(3, false, cumulative);
    if (e) return FVSetError(r, e);
    const double x = v[0], k = v[1], lambda = v[2];
    if (x < 0 || k <= 0 || lambda <= 0) return FVSetError(r, kNum);
    const double t = std::pow(x / lambda, k);
    SetNumber(r, cumulative ? 1 - std::exp(-t) : k / lambda * std::pow(x / lambda, k - 1) * std::exp(-t));
}

// POISSON(x, mean, cumulative).
void Poisson(TArgs& a, TFormulaValue& r) {
    double v[2];
    bool cumulative = false;
    CellErrorIndex e = Numbers(a, 2, v);
    if (!e) e = a.BoolOr(2, false, cumulative);
    if (e) return FVSetError(r, e);
    const double x = std::trunc(v[0]), mean = v[1];
    if (x < 0 || mean < 0) return FVSetError(r, kNum);
    auto term = [&](double k) { return std::exp(k * std::log(mean) - mean - std::lgamma(k + 1)); };
    if (!cumulative) return SetNumber(r, mean == 0 ? (x == 0 ? 1 : 0) : term(x));
    double sum = 0;
    for (double k = 0; k <= x; ++k) sum += mean == 0 ? (k == 0 ? 1 : 0) : term(k);
    SetNumber(r, std::min(sum, 1.0));
}

}  // namespace

void AddDistributionFunctions(TFunctionTable& t) {
    t["NORMSDIST"] = NormSDist;
    t["NORMDIST"] = NormDist<false>;
    t["LOGNORMDIST"] = NormDist<true>;
    t["NORMSINV"] = NormInv<0>;
    t["NORMINV"] = NormInv<1>;
    t["LOGINV"] = NormInv<2>;
    t["STANDARDIZE"] = Standardize;
    t["FISHER"] = Fisher<false>;
    t["FISHERINV"] = Fisher<true>;
    t["CONFIDENCE"] = Confidence;
    t["EXPONDIST"] = ExponDist;
    t["WEIBULL"] = Weibull;
    t["POISSON"] = Poisson;
}

}  // namespace xls::wsf
