#include "IllustratorFormat.h"

bool IllustratorFormat::bezierCurve(int, float*, int, int*, int*, bool)
{
    return false;
}
