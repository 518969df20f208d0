/*
 * Tests TMatrix and TVector 1-based access, bounds handling, resizing and copying, and TSLine's
 * clipping of an infinite line to a box. The clip table fixes the order of the ends along the
 * defining direction, leaves outputs untouched on a miss, and covers vertical, horizontal,
 * point-like and degenerate cases. An angle sweep checks that rounded ends stay inside the box and
 * on the line.
 */
#include "Nrv_matrix.h"
#include "Nrv_sline.h"
#include "Nrv_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cartaris;

namespace {

TEST(TMatrix, ColumnRowIndexingAndOutOfRange) {
    TMatrix M;
    // Resize and the accessors take (column, row), both 1-based.
    M.Resize(5, 2); // 5 columns, 2 rows
    EXPECT_EQ(M.NrOfColumns(), 5);
    EXPECT_EQ(M.NrOfRows(), 2);
    M.SetVal(5, 2, 7.5);
    M.SetVal(1, 1, -1);
    EXPECT_EQ(M.GetVal(5, 2), 7.5);
    EXPECT_EQ(M.GetVal(2, 5), 0.0); // (column 2, row 5) does not exist
    // Writes outside are ignored, reads outside are 0.
    for (auto [I, J] : {std::pair{0, 1}, {1, 0}, {6, 1}, {1, 3}, {-1, -1}, {2, 5}}) {
        M.SetVal(I, J, 99);
        EXPECT_EQ(M.GetVal(I, J), 0.0) << I << "," << J;
    }
    int NonZero = 0;
    for (int J = 1; J <= 2; ++J)
        for (int I = 1; I <= 5; ++I)
            NonZero += M.GetVal(I, J) != 0;
    EXPECT_EQ(NonZero, 2);
}

TEST(TMatrix, ResizeClearsFillAndCopies) {
    TMatrix M(3, 3);
    M.Fill(2.0);
    EXPECT_EQ(M.GetVal(3, 3), 2.0);
    // Resize zeroes every cell, even when the column count is unchanged.
    M.Resize(3, 4);
    for (int J = 1; J <= 4; ++J)
        for (int I = 1; I <= 3; ++I)
            EXPECT_EQ(M.GetVal(I, J), 0.0);
    M.SetVal(2, 4, 8);

    // A starts 1×1, so Assign must resize it to M's shape. Clone and Assign both give independent
    // copies.
    TMatrix C, A(1, 1);
    C.Clone(M);
    A.Assign(M);
    EXPECT_EQ(C.NrOfColumns(), 3);
    EXPECT_EQ(A.NrOfRows(), 4);
    EXPECT_EQ(C.GetVal(2, 4), 8);
    EXPECT_EQ(A, M);
    M.SetVal(2, 4, 1); // copies are independent
    EXPECT_EQ(C.GetVal(2, 4), 8);

    // A zero or negative dimension empties the matrix: Resize(0, 7) also leaves 0 rows.
    M.Resize(0, 7);
    EXPECT_EQ(M.NrOfColumns(), 0);
    EXPECT_EQ(M.NrOfRows(), 0);
    M.Resize(-3, 2);
    EXPECT_EQ(M.NrOfRows(), 0);
    M.Fill(1); // nothing to fill, nothing broken
    EXPECT_EQ(M.GetVal(1, 1), 0.0);
}

TEST(TVector, SizeValuesAndOutOfRange) {
    TVector V;
    V.SetVecSize(3);
    EXPECT_EQ(V.NrOfElem(), 3);
    V.SetVal(3, 4.5);
    V.SetVal(0, 1);
    V.SetVal(4, 1);
    EXPECT_EQ(V.GetVal(3), 4.5);
    EXPECT_EQ(V.GetVal(0), 0.0);
    EXPECT_EQ(V.GetVal(4), 0.0);
    EXPECT_EQ(V.GetVal(1) + V.GetVal(2), 0.0);
    // Shrinking drops element 3; element 2 keeps its 0.
    V.SetVecSize(2);
    EXPECT_EQ(V.GetVal(2), 0.0);
    V.SetVecSize(-1);
    EXPECT_EQ(V.NrOfElem(), 0);
}

struct TClipCase {
    const char* Name;
    double PX1, PY1, PX2, PY2; // defining points
    double XLo, YLo, XHi, YHi; // box
    bool Meets;
    double X1, Y1, X2, Y2; // expected ends when it meets
};

TEST(TSLine, ClipBoxTable) {
    // Ends run from the first defining point toward the second; "reversed direction" swaps them,
    // and reversed box corners are accepted. "defining points inside" is y = 0.5x + 2, giving y =
    // 2 at x = 0 and y = 7 at x = 10. "steep far points" is x = (y + 1e6) / 2e6, giving x = 0.5 at
    // y = 0 and 0.500005 at y = 10. Coincident defining points act as a single point.
    const TClipCase Cases[] = {
        {"diagonal through", -5, -5, 20, 20, 0, 0, 10, 10, true, 0, 0, 10, 10},
        {"reversed direction", 20, 20, -5, -5, 0, 0, 10, 10, true, 10, 10, 0, 0},
        {"reversed box", -5, -5, 20, 20, 10, 10, 0, 0, true, 0, 0, 10, 10},
        {"defining points inside", 2, 3, 4, 4, 0, 0, 10, 10, true, 0, 2, 10, 7},
        {"miss above", 0, 20, 10, 21, 0, 0, 10, 10, false, 0, 0, 0, 0},
        {"touch corner", 5, -5, 15, 5, 0, 0, 10, 10, true, 10, 0, 10, 0},
        {"vertical", 3, -100, 3, 100, 0, 0, 10, 10, true, 3, 0, 3, 10},
        {"vertical upward defined", 3, 100, 3, 99, 0, 0, 10, 10, true, 3, 10, 3, 0},
        {"vertical on edge", 10, 2, 10, 3, 0, 0, 10, 10, true, 10, 0, 10, 10},
        {"vertical outside", 11, 0, 11, 5, 0, 0, 10, 10, false, 0, 0, 0, 0},
        {"horizontal", -100, 4, 100, 4, 0, 0, 10, 10, true, 0, 4, 10, 4},
        {"horizontal outside", -100, -1, 100, -1, 0, 0, 10, 10, false, 0, 0, 0, 0},
        {"steep far points", 0, -1e6, 1, 1e6, 0, 0, 10, 10, true, 0.5, 0, 0.5000050000000001, 10},
        {"point in box", 4, 4, 4, 4, 0, 0, 10, 10, true, 4, 4, 4, 4},
        {"point outside", 14, 4, 14, 4, 0, 0, 10, 10, false, 0, 0, 0, 0},
        {"flat box", 0, 0, 10, 10, 0, 5, 10, 5, true, 5, 5, 5, 5},
    };
    for (const auto& C : Cases) {
        TSLine L;
        L.LineFrom2Points(C.PX1, C.PY1, C.PX2, C.PY2);
        // Outputs are preset to -1 so a miss can be shown to leave them unchanged.
        double X1 = -1, Y1 = -1, X2 = -1, Y2 = -1;
        EXPECT_EQ(L.ClipBox(C.XLo, C.YLo, C.XHi, C.YHi, X1, Y1, X2, Y2), C.Meets) << C.Name;
        if (C.Meets) {
            EXPECT_NEAR(X1, C.X1, 1e-12) << C.Name;
            EXPECT_NEAR(Y1, C.Y1, 1e-12) << C.Name;
            EXPECT_NEAR(X2, C.X2, 1e-12) << C.Name;
            EXPECT_NEAR(Y2, C.Y2, 1e-12) << C.Name;
        } else {
            EXPECT_EQ(X1, -1) << C.Name << ": outputs must stay unchanged";
            EXPECT_EQ(Y2, -1) << C.Name;
        }
    }
}

TEST(TSLine, VerticalAndHorizontalKeepExactCoordinates) {
    TSLine L;
    L.LineFrom2Points(0.1, -3, 0.1, 7);
    double X1, Y1, X2, Y2;
    ASSERT_TRUE(L.ClipBox(0, 0, 0.3, 0.7, X1, Y1, X2, Y2));
    // A vertical line's x is kept exactly: exact equality with 0.1 is checked, not closeness.
    EXPECT_EQ(X1, 0.1);
    EXPECT_EQ(X2, 0.1);
    EXPECT_EQ(Y1, 0.0);
    EXPECT_EQ(Y2, 0.7);
}

// Rounding must never put an end outside the box, for any slope.
TEST(TSLine, EndsAlwaysInsideTheBoxAndOnTheLine) {
    const double XLo = 0, YLo = 0, XHi = 1234.5, YHi = 987.25;
    int Met = 0;
    // 52 angles, 7° apart and shifted by 0.1 rad, times 5 base points make 260 lines. Directions
    // of length 1e-3 make slopes that come from tiny differences.
    for (int A = 0; A < 360; A += 7) {
        const double Ang = A * 0.017453292519943295 + 0.1;
        for (double Off : {-500.3, 0.0, 333.3, 617.0, 1500.7}) {
            const double PX = 617.0 + Off, PY = 493.0 - Off / 3;
            TSLine L;
            L.LineFrom2Points(PX, PY, PX + std::cos(Ang) * 1e-3, PY + std::sin(Ang) * 1e-3);
            double X1, Y1, X2, Y2;
            if (!L.ClipBox(XLo, YLo, XHi, YHi, X1, Y1, X2, Y2))
                continue;
            ++Met;
            for (double X : {X1, X2})
                EXPECT_TRUE(X >= XLo && X <= XHi) << A << " " << Off;
            for (double Y : {Y1, Y2})
                EXPECT_TRUE(Y >= YLo && Y <= YHi) << A << " " << Off;
            // Both ends on the line: cross product with the direction ~ 0.
            for (auto [X, Y] : {std::pair{X1, Y1}, {X2, Y2}})
                EXPECT_NEAR(std::cos(Ang) * (Y - PY) - std::sin(Ang) * (X - PX), 0, 1e-6);
        }
    }
    // At least 100 of the 260 lines must meet the box, so the checks are really exercised.
    EXPECT_GT(Met, 100);
}

TEST(TSLine, NonFiniteInputMissesQuietly) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    TSLine L;
    L.LineFrom2Points(0, 0, 1, 1);
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    EXPECT_FALSE(L.ClipBox(NaN, 0, 10, 10, X1, Y1, X2, Y2));
    L.LineFrom2Points(0, NaN, 1, 1);
    EXPECT_FALSE(L.ClipBox(0, 0, 10, 10, X1, Y1, X2, Y2));
    // Extreme but finite points still give a line.
    L.LineFrom2Points(-1e308, 5, 1e308, 5);
    ASSERT_TRUE(L.ClipBox(0, 0, 10, 10, X1, Y1, X2, Y2));
    EXPECT_EQ(Y1, 5);
    EXPECT_EQ(X2, 10);
}

} // namespace
