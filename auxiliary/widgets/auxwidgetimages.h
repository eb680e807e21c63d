#pragma once
// The pictures compiled into this static library; each widget that names one calls this.
void initAuxWidgetImages();
