#pragma once
// G.711 companding (ITU-T µ-law and A-law), one byte per 8 kHz sample.
// Shared by the video library (listen and speak) and the simulated cameras.
#include <cstddef>
#include <cstdint>

uint8_t G711EncodeMu(int16_t sample);
int16_t G711DecodeMu(uint8_t code);
uint8_t G711EncodeA(int16_t sample);
int16_t G711DecodeA(uint8_t code);
