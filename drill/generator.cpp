#include "drill/generator.hpp"

namespace {

// The one value of the drill that lives outside main for the whole run.
std::uint32_t generatorState = 1;

} // namespace

void seedGenerator(std::uint16_t seed) {
  generatorState = seed;
}

std::int16_t drawRandom() {
  generatorState = generatorState * 22695477u + 1u;
  return static_cast<std::int16_t>((generatorState >> 16) & 0x7FFFu);
}

std::int16_t drawBounded(std::int16_t bound) {
  return scaleDraw(drawRandom(), bound);
}

std::int16_t scaleDraw(std::int16_t draw, std::int16_t bound) {
  const auto boundPlusOne = static_cast<std::int16_t>(bound + 1);
  return static_cast<std::int16_t>(std::int32_t{boundPlusOne} * draw / 32768);
}
