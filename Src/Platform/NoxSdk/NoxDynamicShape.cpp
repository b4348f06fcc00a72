#include "NoxDynamicShape.h"

K_DEFINE_TYPE(NoxDynamicShape, NoxShape, "NoxDynamicShape", noxCreate<NoxDynamicShape>)
K_DEFINE_TYPE(NoxNurbsCurveShape, NoxShape, "NoxNurbsCurveShape", noxCreate<NoxNurbsCurveShape>)
K_DEFINE_TYPE(NoxTextShape, NoxGroup, "NoxTextShape", noxCreate<NoxTextShape>)
