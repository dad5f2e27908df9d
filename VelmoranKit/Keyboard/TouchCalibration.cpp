#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran {

TouchCalibration TouchCalibration::fresh() {
    TouchCalibration calibration;
    calibration.since = platform::Date::now();
    return calibration;
}

}  // namespace velmoran
