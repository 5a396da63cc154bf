#pragma once
// The times of one loop of the viewport: t = start, start + step, ... each by one addition,
// while t < end, exactly the values that repeated addition gives. The sequence is kept as
// runs of equal increments, one or a few per binade of t, so that it costs no more than its
// binades however many times it holds, and any time of it is found at once:
//
// - within one binade (one spacing u of the doubles), t + step rounds to a multiple of u by
//   a rule that depends only on step / u (and, for a tie, on whether the sum is even, which
//   after one step always holds), so from the second time in a binade on, every step adds
//   the same increment until the binade ends;
// - a step that no longer advances t (t + step == t) would repeat t forever: that time is
//   the last one;
// - a step whose sum overflows raises the platform's overflow fault once the time before it
//   has been handled: Visit raises it after the last time, RaiseOverflow on demand.
// A step that is not positive never reaches the end, and the sequence is empty.

#include "platform_base/FloatMath.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

class LoopTimes {
public:
    LoopTimes(double start, double end, double step);

    std::int64_t Count() const { return count_; }

    // The time of index k (0 <= k < Count()).
    double At(std::int64_t k) const;

    // out[0 .. count) = the times of indices first .. first + count - 1 (all below Count()).
    void Fill(std::int64_t first, int count, double* out) const;

    // body(t) for every time in order.
    template <class Body>
    void ForEach(Body&& body) const
    {
        for (const Run& r : runs_)
            for (std::int64_t j = 0; j < r.n; ++j)
                body(r.t0 + double(j) * r.d);
    }

    // The times in order, a batch at a time: out[0 .. n) holds each batch when batch(n) is
    // called, with n = size for every batch but the last, which may be shorter or empty.
    template <class Batch>
    void ForEachBatch(double* out, int size, Batch&& batch) const
    {
        int n = 0;
        for (const Run& r : runs_)
            for (std::int64_t j = 0; j < r.n;) {
                const std::int64_t count = std::min<std::int64_t>(r.n - j, size - n);
                // The run's values in locals, which the stores cannot change. Indices that fit
                // 32 bits are converted to doubles a vector at a time (both conversions exact).
                const double t0 = r.t0, d = r.d;
                double* const to = out + n;
                if (j + count <= INT32_MAX)
                    for (int k = 0, base = int(j); k < int(count); ++k)
                        to[k] = t0 + double(base + k) * d;
                else
                    for (std::int64_t k = 0; k < count; ++k)
                        to[k] = t0 + double(j + k) * d;
                n += int(count);
                j += count;
                if (n == size) {
                    batch(n);
                    n = 0;
                }
            }
        batch(n);
    }

    // ForEach, then the overflow fault if the step after the last time overflows.
    template <class Body>
    void Visit(Body&& body) const
    {
        ForEach(body);
        RaiseOverflow();
    }

    // Raises the fault of the step after the last time, if it overflows.
    void RaiseOverflow() const
    {
        if (overflows_)
            (void)(Real(At(count_ - 1)) + step_);
    }

private:
    struct Run {
        std::int64_t first; // index of t0
        double t0;
        double d; // t0 + j d, exactly, for j < n
        std::int64_t n;
    };

    static constexpr std::size_t kRunsReserved = 64;

    void Add(double t0, double d, std::int64_t n);
    static std::pair<std::int64_t, double> RunFrom(double t, double next, double end, double step);

    double step_;
    std::vector<Run> runs_;
    std::int64_t count_ = 0;
    bool overflows_ = false;
};
