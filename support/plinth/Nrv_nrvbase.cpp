/*
 * Holds the shared progress counter, callback and abort flag, which each iterative math step
 * advances, reports and checks.
 */
#include "Nrv_nrvbase.h"

namespace cartaris {

double ProcStat = 0;
std::function<void(double)> MathFeedBackProc;
bool AbortMathProc = false;

bool MathFeedbackStep() {
    ProcStat += 1;
    if (MathFeedBackProc)
        MathFeedBackProc(ProcStat);
    return !AbortMathProc;
}

} // namespace cartaris
