// TGeoMap: writing and reading calibration sections, and the CalibDataFile
// property. The section format itself lives in Nrv_gmcalfile.

#include "Nrv_gmcalfile.h"
#include "Nrv_gmcontrol.h"
#include "Plt_files.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"
#include "Plt_textfile.h"

namespace cartaris {

void TGeoMap::PrepareCalDataForWriting() {
    CalcExtentsAndResolution();
    FCalib.FCalibData.MapFName = FImage.FMapImgName;
}

void TGeoMap::WriteCalDataToOpenXMLFile(TTextFile& F, bool WriteHeader, const std::string& DataID) {
    PrepareCalDataForWriting();
    WriteRawCalDataToOpenXMLFile(F, WriteHeader, DataID, FCalib.FCalibData, FCalib.FCalibModel);
}

void TGeoMap::SaveCalDataAsXML(const std::string& FileName, const std::string& DataID) {
    TTextFile f;
    f.Assign(FileName);
    f.Rewrite();
    WriteCalDataToOpenXMLFile(f, true, DataID);
    f.Close();
}

void TGeoMap::SaveCalDataAsXML(TStream& OutStream, const std::string& DataID) {
    PrepareCalDataForWriting();
    WriteRawCalDataToStream(OutStream, DataID, FCalib.FCalibData, FCalib.FCalibModel);
}

void TGeoMap::SaveCalDataIntoXML(const std::string& FileName, const std::string& DataID) {
    PrepareCalDataForWriting();
    WriteRawCalDataIntoXMLFile(FileName, DataID, FCalib.FCalibData, FCalib.FCalibModel);
}

namespace {

// The control's reader, on a text file or a stream: every header line met
// sets model, map name and caption; the matching section replaces the
// calibration.
template <class Source>
bool ReadCalSection(Source& Src, const std::string& DataID, TCalibModel& Model, TCalibData& Cal) {
    return detail::FindCalHeader(Src, DataID, [&](const detail::TCalHeader& h) {
        Model = detail::CalibModelFromName(h.Model);
        Cal.MapFName = h.MapFName;
        Cal.Caption = h.Caption;
    });
}

} // namespace

bool TGeoMap::ReadCalSectionBody(const TCalBodyReader& ReadBody) {
    ClearCalibData();
    ReadBody(FCalib.FCalibData, ComponentMessage(""));
    const bool result = RecalcGratMat();
    if (!FCalib.FCalibData.MapFName.empty())
        SetMapImgName(FCalib.FCalibData.MapFName);
    // Corners and resolution stay as the section gave them.
    FitCalibModel();
    return result;
}

bool TGeoMap::ReadCalDataFromOpenXMLFile(TTextFile& F, const std::string& DataID) {
    if (!ReadCalSection(F, DataID, FCalib.FCalibModel, FCalib.FCalibData))
        return false;
    return ReadCalSectionBody([&F](TCalibData& Cal, const std::string& ErrorPrefix) {
        detail::ReadCalBody(F, Cal, ErrorPrefix, true);
    });
}

bool TGeoMap::LoadCalDataFromXML(const std::string& FName, const std::string& DataID) {
    TTextFile f;
    f.Assign(FName);
    if (!f.TryReset())
        return false;
    const bool result = ReadCalDataFromOpenXMLFile(f, DataID);
    f.Close();
    return result;
}

bool TGeoMap::LoadCalDataFromXML(TMemoryStream* InStream, const std::string& DataID) {
    if (InStream == nullptr ||
        !ReadCalSection(*InStream, DataID, FCalib.FCalibModel, FCalib.FCalibData))
        return false;
    return ReadCalSectionBody([InStream](TCalibData& Cal, const std::string& ErrorPrefix) {
        detail::ReadCalBody(*InStream, Cal, ErrorPrefix, true);
    });
}

void TGeoMap::SetCalDatName(const std::string& Value) {
    if (FileExists(Value)) {
        FCalib.FCalDatName = Value;
        LoadCalDataFromXML(Value, "");
    } else {
        FImage.FMapImgName.clear();
        FImage.FMapImgWidth = 0;
        FImage.FMapImgHeight = 0;
    }
    Repaint();
}

} // namespace cartaris
