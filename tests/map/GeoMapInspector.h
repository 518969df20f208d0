// Reaches the map control's state groups in tests; TGeoMap names it a friend.
#pragma once

#include "Nrv_gmcontrol.h"

namespace cartaris {

struct TGeoMapInspector {
    using Bitmap = TGeoMap::TBitmapValue;
    using Image = TGeoMap::TImageState;
    using Marks = TGeoMap::TLandMarkState;
    using Drawing = TGeoMap::TDrawingOptions;
    using Mouse = TGeoMap::TMouseState;
    using Trace = TGeoMap::TTraceState;
    using View = TGeoMap::TViewState;
    using Calib = TGeoMap::TCalibState;

    static Image& ImageOf(TGeoMap& M) { return M.FImage; }
    static Marks& MarksOf(TGeoMap& M) { return M.FMarks; }
    static Drawing& DrawingOf(TGeoMap& M) { return M.FDrawing; }
    static Mouse& MouseOf(TGeoMap& M) { return M.FMouse; }
    static Trace& TraceOf(TGeoMap& M) { return M.FTrace; }
    static View& ViewOf(TGeoMap& M) { return M.FView; }
    static Calib& CalibOf(TGeoMap& M) { return M.FCalib; }
};

} // namespace cartaris
