// Device scaling and axis data live with the components, since the barcode
// engine measures with them too; the designer's code keeps including them
// from here.
#pragma once

#include "components/lgood/TDeviceScale.h"
