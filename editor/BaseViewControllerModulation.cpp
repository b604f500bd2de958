// The modulation-slot field handlers: modulation editing fills them in.
#include "editor/BaseViewController.h"

void BaseViewController::onModulationParameterChanged(int16_t /*slot*/, int /*parameterIndex*/) {}

void BaseViewController::onModulationSourceChanged(int16_t /*slot*/, int /*source*/) {}

void BaseViewController::onModulationTypeChanged(int16_t /*slot*/, int /*type*/) {}

void BaseViewController::onModulationSourceViaChanged(int16_t /*slot*/, int /*source*/) {}

void BaseViewController::onModulationAmountChanged(int16_t /*row*/, float /*amount*/) {}
