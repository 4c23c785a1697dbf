// Statistical distributions: the normal and log-normal families, exponential, Weibull,
// Poisson, the binomial kinds, and the transforms around them (STANDARDIZE, FISHER,
// CONFIDENCE); the Bessel functions of the analysis add-in.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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

// The regularized lower incomplete gamma function P(s, x): its series below s + 1, its
// continued fraction above.
double GammaP(double s, double x) {
    if (x <= 0) return 0;
    const double front = std::exp(s * std::log(x) - x - std::lgamma(s));
    if (x < s + 1) {
        double term = 1 / s, sum = term;
        for (int n = 1; n < 1000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) sum += term *= x / (s + n);
        return sum * front;
    }
    double b = x + 1 - s, c = 1e300, d = 1 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - s);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < 1e-300) d = 1e-300;
        c = b + an / c;
        if (std::fabs(c) < 1e-300) c = 1e-300;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-16) break;
    }
    return 1 - front * h;
}

// The regularized incomplete beta function I_x(a, b), by its continued fraction.
double BetaI(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x > (a + 1) / (a + b + 2)) return 1 - BetaI(b, a, 1 - x);
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) +
                                  b * std::log(1 - x)) / a;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < 1e-300) d = 1e-300;
    d = 1 / d;
    double h = d;
    for (int m = 1; m < 1000; ++m) {
        for (int half = 0; half < 2; ++half) {
            const double an = half == 0 ? m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m))
                                        : -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
            d = 1 + an * d;
            if (std::fabs(d) < 1e-300) d = 1e-300;
            c = 1 + an / c;
            if (std::fabs(c) < 1e-300) c = 1e-300;
            d = 1 / d;
            h *= d * c;
            if (half == 1 && std::fabs(d * c - 1) < 1e-16) return front * h;
        }
    }
    return front * h;
}

// The x at which an increasing distribution function reaches p, by halving [low, high]
// (high doubled until it is above).
double Quantile(const std::function<double(double)>& cdf, double p, double low, double high) {
    while (cdf(high) < p && high < 1e300) high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-15 * std::max(1.0, high); ++i) {
        const double mid = (low + high) / 2;
        (cdf(mid) < p ? low : high) = mid;
    }
    return (low + high) / 2;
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

// BINOMDIST(successes, trials, probability, cumulative).
void BinomDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    bool cumulative = false;
    CellErrorIndex e = Numbers(a, 3, v);
    if (!e) e = a.BoolOr(3, false, cumulative);
    if (e) return FVSetError(r, e);
    const double k = std::trunc(v[0]), n = std::trunc(v[1]), p = v[2];
    if (k < 0 || n < k || p < 0 || p > 1) return FVSetError(r, kNum);
    auto term = [&](double i) {
        const double logs = std::lgamma(n + 1) - std::lgamma(i + 1) - std::lgamma(n - i + 1);
        return std::exp(logs) * std::pow(p, i) * std::pow(1 - p, n - i);
    };
    if (!cumulative) return SetNumber(r, term(k));
    double sum = 0;
    for (double i = 0; i <= k; ++i) sum += term(i);
    SetNumber(r, std::min(sum, 1.0));
}

// NEGBINOMDIST(failures, successes, probability): failures before the successes.
void NegBinomDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double f = std::trunc(v[0]), s = std::trunc(v[1]), p = v[2];
    if (f < 0 || s < 1 || p < 0 || p > 1) return FVSetError(r, kNum);
    const double logs = std::lgamma(f + s) - std::lgamma(f + 1) - std::lgamma(s);
    SetNumber(r, std::exp(logs) * std::pow(p, s) * std::pow(1 - p, f));
}

// HYPGEOMDIST(sample successes, sample size, population successes, population size).
void HypGeomDist(TArgs& a, TFormulaValue& r) {
    double v[4];
    if (CellErrorIndex e = Numbers(a, 4, v)) return FVSetError(r, e);
    const double k = std::trunc(v[0]), n = std::trunc(v[1]), K = std::trunc(v[2]), N = std::trunc(v[3]);
    if (k < 0 || k > n || k > K || n > N || K > N || n - k > N - K || n <= 0 || N <= 0) return FVSetError(r, kNum);
    auto logChoose = [](double x, double y) { return std::lgamma(x + 1) - std::lgamma(y + 1) - std::lgamma(x - y + 1); };
    SetNumber(r, std::exp(logChoose(K, k) + logChoose(N - K, n - k) - logChoose(N, n)));
}

// CRITBINOM(trials, probability, alpha): the fewest successes whose cumulative
// probability reaches alpha.
void CritBinom(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double n = std::trunc(v[0]), p = v[1], alpha = v[2];
    if (n < 0 || p < 0 || p > 1 || alpha < 0 || alpha > 1) return FVSetError(r, kNum);
    double sum = 0;
    for (double i = 0; i <= n; ++i) {
        const double logs = std::lgamma(n + 1) - std::lgamma(i + 1) - std::lgamma(n - i + 1);
        sum += std::exp(logs) * std::pow(p, i) * std::pow(1 - p, n - i);
        if (sum >= alpha * (1 - 1e-15)) return FVSetFloat(r, i);
    }
    FVSetFloat(r, n);
}

// BESSELI, BESSELJ, BESSELK and BESSELY(x, order): the order truncated, not negative.
// The application computes K and Y by approximations good to about eight digits; these
// are the exact values.
template <int Kind>
void Bessel(TArgs& a, TFormulaValue& r) {
    double x = 0, n = 0;
    CellErrorIndex e = a.Number(0, x);
    if (!e) e = a.Int(1, 0, n);
    if (e) return FVSetError(r, e);
    if (n < 0 || ((Kind == 2 || Kind == 3) && x <= 0)) return FVSetError(r, kNum);
    // The functions of the standard library take x >= 0: I and J of odd order are odd.
    const double sign = (Kind <= 1 && x < 0 && std::fmod(n, 2) == 1) ? -1 : 1;
    const double ax = std::fabs(x);
    double v = 0;
    switch (Kind) {
        case 0: v = std::cyl_bessel_i(n, ax); break;
        case 1: v = std::cyl_bessel_j(n, ax); break;
        case 2: v = std::cyl_bessel_k(n, ax); break;
        default: v = std::cyl_neumann(n, ax); break;
    }
    SetNumber(r, sign * v);
}

// GAMMADIST(x, alpha, beta, cumulative) and GAMMAINV(p, alpha, beta).
void GammaDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    bool cumulative = false;
    CellErrorIndex e = Numbers(a, 3, v);
    if (!e) e = a.BoolOr(3, false, cumulative);
    if (e) return FVSetError(r, e);
    const double x = v[0], k = v[1], theta = v[2];
    if (x < 0 || k <= 0 || theta <= 0) return FVSetError(r, kNum);
    if (cumulative) return SetNumber(r, GammaP(k, x / theta));
    SetNumber(r, std::exp((k - 1) * std::log(x) - x / theta - std::lgamma(k) - k * std::log(theta)));
}
void GammaInv(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double p = v[0], k = v[1], theta = v[2];
    if (p < 0 || p >= 1 || k <= 0 || theta <= 0) return FVSetError(r, kNum);
    SetNumber(r, theta * Quantile([&](double x) { return GammaP(k, x); }, p, 0, std::max(1.0, k)));
}

// CHIDIST(x, degrees): the right tail; CHIINV(p, degrees) its inverse.
void ChiDist(TArgs& a, TFormulaValue& r) {
    double v[2];
    if (CellErrorIndex e = Numbers(a, 2, v)) return FVSetError(r, e);
    const double df = std::trunc(v[1]);
    if (v[0] < 0 || df < 1) return FVSetError(r, kNum);
    SetNumber(r, 1 - GammaP(df / 2, v[0] / 2));
}
void ChiInv(TArgs& a, TFormulaValue& r) {
    double v[2];
    if (CellErrorIndex e = Numbers(a, 2, v)) return FVSetError(r, e);
    const double p = v[0], df = std::trunc(v[1]);
    if (p <= 0 || p > 1 || df < 1) return FVSetError(r, kNum);
    SetNumber(r, Quantile([&](double x) { return GammaP(df / 2, x / 2); }, 1 - p, 0, std::max(1.0, df)));
}

// BETADIST(x, alpha, beta, A = 0, B = 1) and BETAINV(p, alpha, beta, A = 0, B = 1).
template <bool Inverse>
void Beta(TArgs& a, TFormulaValue& r) {
    double v[3], lo = 0, hi = 1;
    CellErrorIndex e = Numbers(a, 3, v);
    if (!e) e = a.NumberOr(3, 0, lo);
    if (!e) e = a.NumberOr(4, 1, hi);
    if (e) return FVSetError(r, e);
    if (v[1] <= 0 || v[2] <= 0 || lo >= hi) return FVSetError(r, kNum);
    if (!Inverse) {
        if (v[0] < lo || v[0] > hi) return FVSetError(r, kNum);
        return SetNumber(r, BetaI(v[1], v[2], (v[0] - lo) / (hi - lo)));
    }
    if (v[0] <= 0 || v[0] > 1) return FVSetError(r, kNum);
    SetNumber(r, lo + (hi - lo) * Quantile([&](double x) { return BetaI(v[1], v[2], x); }, v[0], 0, 1));
}

// The right tail of Student's t with df degrees (both tails when tails is 2).
double TTail(double t, double df) { return 0.5 * BetaI(df / 2, 0.5, df / (df + t * t)); }

// TDIST(x, degrees, tails) and TINV(p, degrees): the two-tailed inverse.
void TDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double df = std::trunc(v[1]), tails = std::trunc(v[2]);
    if (v[0] < 0 || df < 1 || (tails != 1 && tails != 2)) return FVSetError(r, kNum);
    SetNumber(r, tails * TTail(v[0], df));
}
void TInv(TArgs& a, TFormulaValue& r) {
    double v[2];
    if (CellErrorIndex e = Numbers(a, 2, v)) return FVSetError(r, e);
    const double p = v[0], df = std::trunc(v[1]);
    if (p <= 0 || p > 1 || df < 1) return FVSetError(r, kNum);
    SetNumber(r, Quantile([&](double t) { return 1 - 2 * TTail(t, df); }, 1 - p, 0, 1));
}

// FDIST(x, degrees 1, degrees 2): the right tail; FINV(p, degrees 1, degrees 2).
double FTail(double x, double d1, double d2) { return BetaI(d2 / 2, d1 / 2, d2 / (d2 + d1 * x)); }
void FDist(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double d1 = std::trunc(v[1]), d2 = std::trunc(v[2]);
    if (v[0] < 0 || d1 < 1 || d2 < 1) return FVSetError(r, kNum);
    SetNumber(r, FTail(v[0], d1, d2));
}
void FInv(TArgs& a, TFormulaValue& r) {
    double v[3];
    if (CellErrorIndex e = Numbers(a, 3, v)) return FVSetError(r, e);
    const double p = v[0], d1 = std::trunc(v[1]), d2 = std::trunc(v[2]);
    if (p <= 0 || p > 1 || d1 < 1 || d2 < 1) return FVSetError(r, kNum);
    SetNumber(r, Quantile([&](double x) { return 1 - FTail(x, d1, d2); }, 1 - p, 0, 1));
}

// The numbers of a range argument, in order.
CellErrorIndex Sample(TArgs& a, size_t i, std::vector<double>& xs) {
    return a.Numbers(i, i, [&](double x) { xs.push_back(x); });
}

void MeanAndVariance(const std::vector<double>& xs, double& mean, double& variance) {
    mean = 0;
    for (double x : xs) mean += x;
    mean /= double(xs.size());
    variance = 0;
    for (double x : xs) variance += (x - mean) * (x - mean);
    variance /= double(xs.size() - 1);
}

// ZTEST(values, x, deviation = the sample's): the right tail of the mean's z.
void ZTest(TArgs& a, TFormulaValue& r) {
    std::vector<double> xs;
    double x = 0, sigma = 0;
    CellErrorIndex e = Sample(a, 0, xs);
    if (!e) e = a.Number(1, x);
    if (e) return FVSetError(r, e);
    if (xs.size() < 2) return FVSetError(r, kDiv0);
    double mean = 0, variance = 0;
    MeanAndVariance(xs, mean, variance);
    sigma = std::sqrt(variance);
    if (a.Given(2) && (e = a.Number(2, sigma))) return FVSetError(r, e);
    if (sigma == 0) return FVSetError(r, kDiv0);
    SetNumber(r, 1 - NormalCdf((mean - x) / (sigma / std::sqrt(double(xs.size())))));
}

// FTEST(values 1, values 2): the two-tailed probability that the variances agree.
void FTest(TArgs& a, TFormulaValue& r) {
    std::vector<double> x, y;
    CellErrorIndex e = Sample(a, 0, x);
    if (!e) e = Sample(a, 1, y);
    if (e) return FVSetError(r, e);
    if (x.size() < 2 || y.size() < 2) return FVSetError(r, kDiv0);
    double mx, vx, my, vy;
    MeanAndVariance(x, mx, vx);
    MeanAndVariance(y, my, vy);
    if (vx == 0 || vy == 0) return FVSetError(r, kDiv0);
    const double f = vx / vy, d1 = double(x.size() - 1), d2 = double(y.size() - 1);
    const double tail = FTail(f, d1, d2);
    SetNumber(r, 2 * std::min(tail, 1 - tail));
}

// TTEST(values 1, values 2, tails, kind): kind 1 paired, 2 equal variances, 3 unequal.
void TTest(TArgs& a, TFormulaValue& r) {
    std::vector<double> x, y;
    double tails = 0, kind = 0;
    CellErrorIndex e = Sample(a, 0, x);
    if (!e) e = Sample(a, 1, y);
    if (!e) e = a.Int(2, 0, tails);
    if (!e) e = a.Int(3, 0, kind);
    if (e) return FVSetError(r, e);
    if ((tails != 1 && tails != 2) || kind < 1 || kind > 3) return FVSetError(r, kNum);
    double t = 0, df = 0;
    if (kind == 1) {
        if (x.size() != y.size()) return FVSetError(r, kNA);
        std::vector<double> d(x.size());
        for (size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
        if (d.size() < 2) return FVSetError(r, kDiv0);
        double m, v;
        MeanAndVariance(d, m, v);
        if (v == 0) return FVSetError(r, kDiv0);
        t = m / std::sqrt(v / double(d.size()));
        df = double(d.size() - 1);
    } else {
        if (x.size() < 2 || y.size() < 2) return FVSetError(r, kDiv0);
        double mx, vx, my, vy;
        MeanAndVariance(x, mx, vx);
        MeanAndVariance(y, my, vy);
        const double nx = double(x.size()), ny = double(y.size());
        if (kind == 2) {
            const double pooled = ((nx - 1) * vx + (ny - 1) * vy) / (nx + ny - 2);
            t = (mx - my) / std::sqrt(pooled * (1 / nx + 1 / ny));
            df = nx + ny - 2;
        } else {
            const double sx = vx / nx, sy = vy / ny;
            t = (mx - my) / std::sqrt(sx + sy);
            df = (sx + sy) * (sx + sy) / (sx * sx / (nx - 1) + sy * sy / (ny - 1));
        }
    }
    SetNumber(r, tails * TTail(std::fabs(t), df));
}

// CHITEST(observed, expected): the right tail of the chi-squared sum, with (rows - 1)
// (columns - 1) degrees (or the cells less one for a single row or column).
void ChiTest(TArgs& a, TFormulaValue& r) {
    TGrid g;
    if (CellErrorIndex e = a.Grid(0, g)) return FVSetError(r, e);
    double sum = 0;
    bool bad = false;
    CellErrorIndex e = 0;
    TGrid h;
    if ((e = a.Grid(1, h))) return FVSetError(r, e);
    if (g.Rows != h.Rows || g.Cols != h.Cols) return FVSetError(r, kNA);
    for (int i = 0; i < g.Rows; ++i)
        for (int j = 0; j < g.Cols; ++j) {
            TFormulaValue x, m;
            a.At(g, i, j, x);
            a.At(h, i, j, m);
            if (x.Kind != fvkNumber || m.Kind != fvkNumber) continue;
            if (m.Number <= 0) bad = true;
            else sum += (x.Number - m.Number) * (x.Number - m.Number) / m.Number;
        }
    if (bad) return FVSetError(r, kNum);
    const double df = g.Rows > 1 && g.Cols > 1 ? double(g.Rows - 1) * (g.Cols - 1) : double(g.Rows * g.Cols - 1);
    if (df < 1) return FVSetError(r, kNA);
    SetNumber(r, 1 - GammaP(df / 2, sum / 2));
}

}  // namespace

void AddDistributionFunctions(TFunctionTable& t) {
    t["ZTEST"] = ZTest;
    t["FTEST"] = FTest;
    t["TTEST"] = TTest;
    t["CHITEST"] = ChiTest;
    t["GAMMADIST"] = GammaDist;
    t["GAMMAINV"] = GammaInv;
    t["CHIDIST"] = ChiDist;
    t["CHIINV"] = ChiInv;
    t["BETADIST"] = Beta<false>;
    t["BETAINV"] = Beta<true>;
    t["TDIST"] = TDist;
    t["TINV"] = TInv;
    t["FDIST"] = FDist;
    t["FINV"] = FInv;
    t["BINOMDIST"] = BinomDist;
    t["NEGBINOMDIST"] = NegBinomDist;
    t["HYPGEOMDIST"] = HypGeomDist;
    t["CRITBINOM"] = CritBinom;
    t["BESSELI"] = Bessel<0>;
    t["BESSELJ"] = Bessel<1>;
    t["BESSELK"] = Bessel<2>;
    t["BESSELY"] = Bessel<3>;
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
