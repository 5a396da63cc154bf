#include "model/LoopTimes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

LoopTimes::LoopTimes(double start, double end, double step) : step_(step)
{
    if (!(step > 0.0) || !(start < end))
        return;
    // A loop from 0 holds a run or two per binade of its times: room for the usual ones at once.
    runs_.reserve(kRunsReserved);
    Add(start, 0.0, 1);
    double t = start; // the last time added
    for (;;) {
        const double next = t + step;
        if (!std::isfinite(next)) {
            overflows_ = true;
            return;
        }
        if (next == t || !(next < end))
            return;
        const auto [n, d] = RunFrom(t, next, end, step);
        Add(next, d, n);
        t = next + double(n - 1) * d;
    }
}

double LoopTimes::At(std::int64_t k) const
{
    const auto it = std::upper_bound(
        runs_.begin(), runs_.end(), k, [](std::int64_t key, const Run& r) { return key < r.first; });
    const Run& r = *(it - 1);
    return r.t0 + double(k - r.first) * r.d;
}

void LoopTimes::Fill(std::int64_t first, int count, double* out) const
{
    auto it = std::upper_bound(
        runs_.begin(), runs_.end(), first, [](std::int64_t key, const Run& r) { return key < r.first; });
    for (--it; count > 0; ++it) {
        const std::int64_t j = first - it->first;
        const int here = int(std::min<std::int64_t>(count, it->n - j));
        const double t0 = it->t0, d = it->d;
        for (int k = 0; k < here; ++k)
            out[k] = t0 + double(j + k) * d;
        out += here;
        first += here;
        count -= here;
    }
}

void LoopTimes::Add(double t0, double d, std::int64_t n)
{
    runs_.push_back(Run{count_, t0, d, n});
    count_ += n;
}

namespace {

// x times 2^k, as std::ldexp gives it: a multiplication by that power, rounded once like any
// product, where the power is a normal double.
double Scaled(double x, int k)
{
    if (k < -1022 || k > 1023)
        return std::ldexp(x, k);
    return x * std::bit_cast<double>(std::uint64_t(k + 1023) << 52);
}

} // namespace

// How many times from `next` on (next included) follow one increment, and the increment:
// next was made by a step from t within one binade, and each further step stays inside it
// and below end.
std::pair<std::int64_t, double> LoopTimes::RunFrom(double t, double next, double end, double step)
{
    // Binades by the exponent of their spacing; the subnormals and the lowest normal binade
    // share the spacing 2^-1074. Above them, the exponent is the one in the bits.
    const auto spacingExp = [](double x) {
        return x < 0x1p-1021 ? -1074 : int((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff) - 1023 - 52;
    };
    const int e = spacingExp(next);
    if (spacingExp(t) != e)
        return {1, 0.0};
    constexpr std::int64_t kTop = std::int64_t(1) << 53; // the binade's end, in spacings
    const std::int64_t a = std::int64_t(Scaled(next, -e));
    const double s = Scaled(step, -e);
    const double m = std::floor(s);
    const double frac = s - m;
    const std::int64_t mi = std::int64_t(m);
    // The increment: step rounded to a multiple of the spacing; a tie goes to the even sum,
    // and next, itself made by such a step, is even then.
    const std::int64_t inc = frac < 0.5 ? mi : frac > 0.5 || (mi & 1) ? mi + 1 : mi;
    if (inc <= 0)
        return {1, 0.0};
    // The step from a time b stays in the binade while b + m + 1 <= kTop.
    const std::int64_t room = kTop - mi - 1 - a;
    const std::int64_t byBinade = room < 0 ? 0 : room / inc + 1;
    // Times below end: a + j inc < ceil(end / spacing).
    const double endUnits = Scaled(end, -e);
    const std::int64_t byEnd
        = endUnits > double(kTop) ? byBinade : (std::int64_t(std::ceil(endUnits)) - 1 - a) / inc;
    return {std::min(byBinade, byEnd) + 1, Scaled(double(inc), e)};
}
