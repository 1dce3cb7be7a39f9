// Texts that should be durations, sizes and colours: conversion errors are the expected
// failure (they reach the caller by design); anything else must not happen, and a
// duration written by MilliSecondsToString must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (selector % 4) {
      case 0:
        (void)qln::StringToMilliSeconds(text);
        break;
      case 1:
        (void)qln::StringToKBytes(text);
        break;
      case 2:
        (void)qln::RGBStringToColor(text);
        (void)qln::HexToColor(text);
        break;
      default: {
        int32_t ms = 0;
        std::memcpy(&ms, data + 1, std::min<size_t>(size - 1, sizeof ms));
        if (ms >= 0 && qln::StringToMilliSeconds(qln::MilliSecondsToString(ms)) != ms / 1000 * 1000)
          std::abort();
        const std::string best = qln::BestSize(ms);
        (void)qln::StringToKBytes(best);
        break;
      }
    }
  } catch (const qln::EConvertError&) {
  }
  return 0;
}
