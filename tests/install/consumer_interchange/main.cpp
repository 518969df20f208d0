// A user's program of the interchange library: writes a calibration as a
// .map text, reads it back (the model chosen again, a position converted),
// and catches the reader's error by the base class of plinth_rt.
#include <cartaris/Cartaris_interchange.h>

#include <cstdio>

int main() {
    cartaris::TCalibData cal;
    cal.NumCalQuads = 3;
    cal.CalQuads[1] = {50.0, 10.0, 0, 0};
    cal.CalQuads[2] = {50.0, 11.0, 1000, 0};
    cal.CalQuads[3] = {49.0, 10.0, 0, 1000};
    const std::string text = cartaris::OziMapText(cal, cartaris::cmEquiRect, "area.jpg", 0, 0);
    const cartaris::TOziMapImport back = cartaris::ReadOziMap(text, "area.map");
    std::printf("%s %zu points, %s\n", std::string(cartaris::CalibModelNames[back.Model]).c_str(),
                back.Points.size(), back.Cal.MapFName.c_str());
    try {
        cartaris::ReadOziMap("not a map", "bad.map");
    } catch (const cartaris::ENRVError& e) {
        std::printf("caught: %s\n", e.what());
    }
    return 0;
}
