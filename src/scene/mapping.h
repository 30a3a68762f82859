#pragma once

#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/saturate.h"
#include "platform/types.h"
#include "scene/frame.h"
#include "scene/windata.h"

// The pane's frame with the parts of its mapping that do not depend on the point worked out
// once, for a whole list: the same operations in the same order as MFrame::UCS2WCSExact. What
// draw_list puts on the surface, and what the cover cull (scene/cover.h) judges by.
class PaneMapping {
public:
    // The mapping of the current drawing pass (CurrentWindow).
    PaneMapping() : PaneMapping(CurrentWindow::Frame, CurrentWindow::rc) {}
    // The mapping onto a surface that covers rc of a pane with frame f (Scale computed).
    PaneMapping(const MFrame& f, const RECT& covered) {
        cx_ = (static_cast<double>(f.UCS.left) + f.UCS.right) / 2.0;
        cy_ = (static_cast<double>(f.UCS.top) + f.UCS.bottom) / 2.0;
        mx_ = static_cast<int16_t>(f.WCS.left + f.WCS.right) / 2.0;
        my_ = static_cast<int16_t>(f.WCS.top + f.WCS.bottom) / 2.0;
        scale = f.Scale;
        rc = covered;
    }

    void exact(float x, float y, double& X, double& Y) const {
        X = -floorOf((0.5 - mx_) - (x - cx_) * scale); // ceil(offset + mx - 0.5)
        Y = my_ - floorOf((y - cy_) * scale);
    }

    // A picture point's position on the current surface: mapped through the frame as
    // MFrame::UCS2WCS does, then shifted by the corner of the covered rectangle.
    void screen(const TPoint& p, int& X, int& Y) const {
        double x = 0.0;
        double y = 0.0;
        exact(p.x, p.z, x, y);
        X = base::saturate16(x, base::NanTo::Lowest) - rc.left;
        Y = base::saturate16(y, base::NanTo::Lowest) - rc.top;
    }

    // A length in user units as whole pixels, truncated toward zero and kept within 16 bits.
    int pixels(float length) const {
        return base::saturate16(static_cast<double>(length) * scale, base::NanTo::Zero);
    }

    // Where a sphere of radius r (user units) about c is drawn: its centre X, Y on the surface
    // and its radius R in whole pixels. False when it draws nothing: no pixels, or wholly
    // outside the covered rectangle, judged before the centre and radius are cut to 16 bits (cut,
    // the centre of a sphere far outside moves towards the rectangle and its edge could come
    // into view).
    bool sphere(const TPoint& c, float r, int& X, int& Y, int& R) const {
        R = pixels(r);
        if (R == 0)
            return false;
        double x = 0.0;
        double y = 0.0;
        exact(c.x, c.z, x, y);
        const double reach = std::fabs(static_cast<double>(r) * scale);
        if (x + reach <= rc.left || x - reach >= rc.right || y + reach <= rc.top ||
            y - reach >= rc.bottom)
            return false;
        X = base::saturate16(x, base::NanTo::Lowest) - rc.left;
        Y = base::saturate16(y, base::NanTo::Lowest) - rc.top;
        return true;
    }

    double scale; // pixels per user unit
    RECT rc;      // the covered rectangle

private:
    // std::floor without a call: exact for every double (a floor of -0 as +0, which the sums
    // above cannot tell apart).
    static double floorOf(double v) {
        if (!(std::fabs(v) < 4503599627370496.0)) // 2^52: whole already, infinite or NaN
            return v;
        const double t = static_cast<double>(static_cast<int64_t>(v));
#ifdef __SSE2__
        // Without a branch, which half the points would mispredict.
        const __m128d T = _mm_set_sd(t);
        const __m128d one = _mm_and_pd(_mm_cmpgt_sd(T, _mm_set_sd(v)), _mm_set_sd(1.0));
        return _mm_cvtsd_f64(_mm_sub_sd(T, one));
#else
        return t > v ? t - 1.0 : t;
#endif
    }

    double cx_;
    double cy_;
    double mx_;
    double my_;
};
