#include "dsp/Fft.h"

#include <kissfft/kissfft.hh>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace dsp {

namespace {

using Plan = kissfft<double>;

// The plans of the last few lengths. A plan is lent to one transform at a time (KISS FFT's
// plan writes a scratch buffer of its own for prime factors above 5), so that two threads
// that want the same length at once each get one; the second makes its own and gives it back
// beside the first.
class PlanCache {
public:
    std::unique_ptr<Plan> Take(std::size_t length)
    {
        {
            const std::lock_guard lock(mutex_);
            for (auto it = idle_.rbegin(); it != idle_.rend(); ++it)
                if (it->first == length) {
                    std::unique_ptr<Plan> plan = std::move(it->second);
                    idle_.erase(std::next(it).base());
                    return plan;
                }
        }
        return std::make_unique<Plan>(length, false);
    }

    void Give(std::size_t length, std::unique_ptr<Plan> plan)
    {
        const std::lock_guard lock(mutex_);
        idle_.emplace_back(length, std::move(plan));
        if (idle_.size() > kKept)
            idle_.erase(idle_.begin()); // the one given back longest ago
    }

private:
    static constexpr std::size_t kKept = 6;
    std::mutex mutex_;
    std::vector<std::pair<std::size_t, std::unique_ptr<Plan>>> idle_; // the most recent last
};

PlanCache& Plans()
{
    static PlanCache cache;
    return cache;
}

// A plan of the length, lent for the scope.
class LentPlan {
public:
    explicit LentPlan(std::size_t length) : length_(length), plan_(Plans().Take(length)) {}
    ~LentPlan() { Plans().Give(length_, std::move(plan_)); }
    LentPlan(const LentPlan&) = delete;
    LentPlan& operator=(const LentPlan&) = delete;
    const Plan& operator*() const { return *plan_; }
    const Plan* operator->() const { return plan_.get(); }

private:
    std::size_t length_;
    std::unique_ptr<Plan> plan_;
};

} // namespace

std::vector<std::complex<double>> ForwardFft(const std::vector<std::complex<double>>& x)
{
    std::vector<std::complex<double>> out(x.size());
    if (x.empty())
        return out;
    const LentPlan plan(x.size());
    plan->transform(x.data(), out.data());
    return out;
}

std::vector<std::complex<double>> RealForwardFft(const std::vector<double>& x)
{
    std::vector<std::complex<double>> out;
    RealForwardFft(x, out);
    return out;
}

void RealForwardFft(const std::vector<double>& x, std::vector<std::complex<double>>& out)
{
    const std::size_t n = x.size();
    if (n == 0) {
        out.clear();
        return;
    }
    if (n % 2 != 0) {
        out = ForwardFft(std::vector<std::complex<double>>(x.begin(), x.end()));
        out.resize(n / 2 + 1);
        return;
    }
    // KISS FFT's real transform: the samples as n / 2 complex pairs, transformed and split,
    // with bin n / 2 (real, as bin 0 is) packed into the imaginary part of bin 0.
    out.resize(n / 2 + 1);
    const LentPlan plan(n / 2);
    plan->transform_real(x.data(), out.data());
    out[n / 2] = out[0].imag();
    out[0] = out[0].real();
}

} // namespace dsp
