// Least-squares solver of the map unit, shared by the calibration models that
// fit polynomials or affine transformations to control points.
//
// It is an internal routine of the unit, not part of the control's interface:
// not installed and not exported from cartaris_rt. The tests check it on its
// own through the library's static copy.
//
// The solver is written out here rather than taken from a linear-algebra
// library because it reports progress and honours the abort request through
// ProcStat, MathFeedBackProc and AbortMathProc, one step per column in each of
// its four phases.
#pragma once

#include "Nrv_matrix.h"
#include "Nrv_vector.h"

namespace cartaris {

/// Solves A·c ≈ b in the least-squares sense by singular value decomposition
/// (Householder bidiagonalisation, then implicitly shifted QR on the
/// bidiagonal form).
///
/// A has one column per unknown (M = A.NrOfColumns()) and one row per
/// observation (N = A.NrOfRows()); b holds the N observed values (missing
/// entries count as 0). On return A holds the first N rows of the left
/// singular vectors U, and c is resized to M entries.
///
/// Singular values below 1e-14 times the largest are treated as zero, so a
/// rank-deficient system, or one with fewer observations than unknowns (the
/// missing rows count as zero rows), gets the least-squares solution of
/// smallest norm.
///
/// Makes 4·M feedback steps (MathFeedbackStep). Returns false, with c set to
/// M zeros, when AbortMathProc stops it, when the QR iteration does not
/// converge within 30 rounds for some singular value, when A has no columns,
/// or when A or b holds a value that is not finite (or the solution would
/// not be finite). Throws only std::bad_alloc.
bool SvdLeastSquares(TMatrix& A, const TVector& b, TVector& c);

} // namespace cartaris
