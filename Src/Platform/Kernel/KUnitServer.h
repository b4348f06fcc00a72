#pragma once

class KUnitServer {
public:
    // Host length units. 0 means undefined; 4 and 5 are both inches.
    enum Units {
        Undefined = 0,
        Millimeters = 1,
        Centimeters = 2,
        Meters = 3,
        Inches = 4,
        InchesAlt = 5,
        Feet = 6,
        Miles = 7,
        Kilometers = 8,
    };
};
