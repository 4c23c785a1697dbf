// Engineering functions of the analysis add-in: numbers in other bases, complex numbers
// written as texts ("3+4i", "-2j"), DELTA and GESTEP.
#include <cmath>
#include <complex>
#include <string>

#include "engine/formula/worksheet_function_args.h"
#include "platform/codepage.h"

namespace xls::wsf {

namespace {

// ---- numbers in base 2, 8 and 16: ten digits at most, the tenth digit's high bit the sign

struct TBase {
    int Radix;
    double Low, High;  // the numbers of ten digits (two's complement)
};
const TBase kBin{2, -512, 511}, kOct{8, -536870912, 536870911}, kHex{16, -549755813888, 549755813887};

// The argument as digits (a number as its text).
CellErrorIndex Digits(TArgs& a, size_t i, std::u16string& s) {
    const TFormulaValue v = a.Value(i);
    if (v.Kind == fvkError) return v.Flag;
    if (v.Kind == fvkBoolean) return kValue;
    if (CellErrorIndex e = a.Text(i, s)) return e;
    return 0;
}

CellErrorIndex FromBase(TArgs& a, const TBase& base, double& x) {
    std::u16string s;
    if (CellErrorIndex e = Digits(a, 0, s)) return e;
    if (s.size() > 10) return kNum;
    double n = 0;
    for (char16_t c : s) {
        const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10 : 99;
        if (d >= base.Radix) return kNum;
        n = n * base.Radix + d;
    }
    // Ten digits with the high bit set are negative.
    const double full = std::pow(double(base.Radix), 10);
    if (s.size() == 10 && n >= full / 2) n -= full;
    x = n;
    return 0;
}

void ToBase(TArgs& a, TFormulaValue& r, double x, const TBase& base, size_t placesArg) {
    double places = 0;
    if (CellErrorIndex e = a.Int(placesArg, 0, places)) return FVSetError(r, e);
    x = std::trunc(x);
    if (x < base.Low || x > base.High) return FVSetError(r, kNum);
    if (a.Given(placesArg) && (places < 1 || places > 10)) return FVSetError(r, kNum);
    long long n = (long long)x;
    const long long full = (long long)std::llround(std::pow(double(base.Radix), 10));
    const bool negative = n < 0;
    if (negative) n += full;
    std::string s;
    do {
        s.insert(s.begin(), "0123456789ABCDEF"[n % base.Radix]);
        n /= base.Radix;
    } while (n > 0);
    // A negative number always shows its ten digits.
    if (!negative && a.Given(placesArg)) {
        if (s.size() > size_t(places)) return FVSetError(r, kNum);
        s.insert(0, size_t(places) - s.size(), '0');
    }
    FVSetString(r, AsciiToWide(s));
}

template <int From, int To>
void Convert(TArgs& a, TFormulaValue& r) {
    static const TBase* bases[] = {&kBin, &kOct, nullptr, &kHex};
    double x = 0;
    if (From == 10) {
        if (CellErrorIndex e = a.Number(0, x)) return FVSetError(r, e);
    } else if (CellErrorIndex e = FromBase(a, *bases[From == 2 ? 0 : From == 8 ? 1 : 3], x)) {
        return FVSetError(r, e);
    }
    if (To == 10) return FVSetFloat(r, x);
    ToBase(a, r, x, *bases[To == 2 ? 0 : To == 8 ? 1 : 3], 1);
}

// ---- complex numbers

using TComplex = std::complex<double>;

// A text read as a complex number; its suffix ('i' or 'j', 0 for none) in suffix.
bool ParseComplex(const std::u16string& s, TComplex& z, char16_t& suffix) {
    suffix = 0;
    auto number = [](const std::u16string& t, double& x) {
        if (t.empty() || t == u"+") return x = 1, true;
        if (t == u"-") return x = -1, true;
        std::string ascii;
        for (char16_t c : t) {
            if (c > 127) return false;
            ascii += char(c);
        }
        char* end = nullptr;
        x = std::strtod(ascii.c_str(), &end);
        return end && *end == 0 && (std::isdigit(uint8_t(ascii.back())) || ascii.back() == '.');
    };
    if (s.empty()) return z = 0, true;
    const char16_t last = s.back();
    if (last != u'i' && last != u'j') {
        double x = 0;
        if (s == u"+" || s == u"-" || !number(s, x)) return false;
        z = TComplex(x, 0);
        return true;
    }
    suffix = last;
    const std::u16string body = s.substr(0, s.size() - 1);
    size_t split = std::u16string::npos;
    for (size_t k = body.size(); k-- > 1;)
        if ((body[k] == u'+' || body[k] == u'-') && body[k - 1] != u'e' && body[k - 1] != u'E') {
            split = k;
            break;
        }
    double re = 0, im = 0;
    if (split == std::u16string::npos) {
        if (!number(body, im)) return false;
    } else if (!number(body.substr(0, split), re) || split == 0 || !number(body.substr(split), im)) {
        return false;
    }
    z = TComplex(re, im);
    return true;
}

std::u16string ComplexText(const TComplex& z, char16_t suffix) {
    const double re = std::fabs(z.real()) < 1e-300 ? 0 : z.real(), im = std::fabs(z.imag()) < 1e-300 ? 0 : z.imag();
    if (im == 0) return NumberText(re);
    std::u16string s = re == 0 ? u"" : NumberText(re);
    if (im == 1) s += re == 0 ? u"" : u"+";
    else if (im == -1) s += u"-";
    else s += (im > 0 && re != 0 ? u"+" : u"") + NumberText(im);
    return s + suffix;
}

// The complex arguments of one function: numbers or texts; one suffix for all.
class TComplexArgs {
public:
    explicit TComplexArgs(TArgs& a) : a_(a) {}
    CellErrorIndex Get(size_t i, TComplex& z) {
        const TFormulaValue v = a_.Value(i);
        return Read(v, z);
    }
    CellErrorIndex Read(const TFormulaValue& v, TComplex& z) {
        if (v.Kind == fvkError) return v.Flag;
        if (v.Kind == fvkBoolean) return kValue;
        if (v.Kind == fvkNumber) return z = TComplex(v.Number, 0), 0;
        if (v.Kind == fvkEmpty) return z = 0, 0;
        char16_t s = 0;
        if (!ParseComplex(v.String, z, s)) return kNum;
        if (s && suffix_ && s != suffix_) return kValue;
        if (s) suffix_ = s;
        return 0;
    }
    void Result(TFormulaValue& r, const TComplex& z) const {
        if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return FVSetError(r, kNum);
        FVSetString(r, ComplexText(z, suffix_ ? suffix_ : u'i'));
    }

private:
    TArgs& a_;
    char16_t suffix_ = 0;
};

void Complex(TArgs& a, TFormulaValue& r) {
    double re = 0, im = 0;
    std::u16string suffix = u"i";
    CellErrorIndex e = a.Number(0, re);
    if (!e) e = a.Number(1, im);
    if (!e && a.Given(2)) e = a.Text(2, suffix);
    if (e) return FVSetError(r, e);
    if (suffix.empty()) suffix = u"i";
    if (suffix != u"i" && suffix != u"j") return FVSetError(r, kValue);
    FVSetString(r, ComplexText(TComplex(re, im), suffix[0]));
}

// One complex argument: kind 0 IMABS, 1 IMAGINARY, 2 IMREAL, 3 IMARGUMENT, or a complex
// result (4 IMCONJUGATE, 5 IMCOS, 6 IMSIN, 7 IMEXP, 8 IMLN, 9 IMLOG10, 10 IMLOG2, 11 IMSQRT).
template <int Kind>
void ImOne(TArgs& a, TFormulaValue& r) {
    TComplexArgs c(a);
    TComplex z;
    if (CellErrorIndex e = c.Get(0, z)) return FVSetError(r, e);
    switch (Kind) {
        case 0: return SetNumber(r, std::abs(z));
        case 1: return SetNumber(r, z.imag());
        case 2: return SetNumber(r, z.real());
        case 3: return z == TComplex(0) ? FVSetError(r, kDiv0) : SetNumber(r, std::arg(z));
        case 4: return c.Result(r, std::conj(z));
        case 5: return c.Result(r, std::cos(z));
        case 6: return c.Result(r, std::sin(z));
        case 7: return c.Result(r, std::exp(z));
        case 11: return c.Result(r, std::sqrt(z));
        default:
            if (z == TComplex(0)) return FVSetError(r, kNum);
            return c.Result(r, std::log(z) / (Kind == 8 ? 1.0 : std::log(Kind == 9 ? 10.0 : 2.0)));
    }
}

void ImPower(TArgs& a, TFormulaValue& r) {
    TComplexArgs c(a);
    TComplex z;
    double n = 0;
    CellErrorIndex e = c.Get(0, z);
    if (!e) e = a.Number(1, n);
    if (e) return FVSetError(r, e);
    if (z == TComplex(0)) return n > 0 ? c.Result(r, 0) : FVSetError(r, kNum);
    // By modulus and argument, as the add-in computes it.
    c.Result(r, std::polar(std::pow(std::abs(z), n), std::arg(z) * n));
}

// IMSUB and IMDIV of two arguments.
template <bool Divide>
void ImTwo(TArgs& a, TFormulaValue& r) {
    TComplexArgs c(a);
    TComplex x, y;
    CellErrorIndex e = c.Get(0, x);
    if (!e) e = c.Get(1, y);
    if (e) return FVSetError(r, e);
    if (Divide && y == TComplex(0)) return FVSetError(r, kNum);
    c.Result(r, Divide ? x / y : x - y);
}

// IMSUM and IMPRODUCT of every value of the arguments (ranges too).
template <bool Product>
void ImMany(TArgs& a, TFormulaValue& r) {
    TComplexArgs c(a);
    TComplex total = Product ? TComplex(1) : TComplex(0);
    CellErrorIndex error = 0;
    a.Values(0, a.Count(), [&](const TFormulaValue& v, bool fromRef) {
        if (fromRef && v.Kind == fvkEmpty) return true;
        TComplex z;
        if ((error = c.Read(v, z))) return false;
        total = Product ? total * z : total + z;
        return true;
    });
    if (error) return FVSetError(r, error);
    c.Result(r, total);
}

void Delta(TArgs& a, TFormulaValue& r) {
    double x = 0, y = 0;
    CellErrorIndex e = a.Number(0, x);
    if (!e) e = a.NumberOr(1, 0, y);
    if (e) return FVSetError(r, e);
    FVSetFloat(r, x == y ? 1 : 0);
}

void GeStep(TArgs& a, TFormulaValue& r) {
    double x = 0, step = 0;
    CellErrorIndex e = a.Number(0, x);
    if (!e) e = a.NumberOr(1, 0, step);
    if (e) return FVSetError(r, e);
    FVSetFloat(r, x >= step ? 1 : 0);
}

}  // namespace

void AddEngineeringFunctions(TFunctionTable& t) {
    t["BIN2DEC"] = Convert<2, 10>;
    t["BIN2OCT"] = Convert<2, 8>;
    t["BIN2HEX"] = Convert<2, 16>;
    t["OCT2BIN"] = Convert<8, 2>;
    t["OCT2DEC"] = Convert<8, 10>;
    t["OCT2HEX"] = Convert<8, 16>;
    t["HEX2BIN"] = Convert<16, 2>;
    t["HEX2OCT"] = Convert<16, 8>;
    t["HEX2DEC"] = Convert<16, 10>;
    t["DEC2BIN"] = Convert<10, 2>;
    t["DEC2OCT"] = Convert<10, 8>;
    t["DEC2HEX"] = Convert<10, 16>;
    t["COMPLEX"] = Complex;
    t["IMABS"] = ImOne<0>;
    t["IMAGINARY"] = ImOne<1>;
    t["IMREAL"] = ImOne<2>;
    t["IMARGUMENT"] = ImOne<3>;
    t["IMCONJUGATE"] = ImOne<4>;
    t["IMCOS"] = ImOne<5>;
    t["IMSIN"] = ImOne<6>;
    t["IMEXP"] = ImOne<7>;
    t["IMLN"] = ImOne<8>;
    t["IMLOG10"] = ImOne<9>;
    t["IMLOG2"] = ImOne<10>;
    t["IMSQRT"] = ImOne<11>;
    t["IMPOWER"] = ImPower;
    t["IMSUB"] = ImTwo<false>;
    t["IMDIV"] = ImTwo<true>;
    t["IMSUM"] = ImMany<false>;
    t["IMPRODUCT"] = ImMany<true>;
    t["DELTA"] = Delta;
    t["GESTEP"] = GeStep;
}

}  // namespace xls::wsf
