#pragma once
// Reading of the SAPI-style speech markup that the reading loop builds:
//   <VOLUME LEVEL="50"><RATE SPEED="+3"><PITCH MIDDLE="0">text</PITCH></RATE></VOLUME>
// Tag and attribute names match without regard to case. A tag with content changes the voice
// for that content; an empty tag (<RATE SPEED="2"/>) for the rest of the enclosing element.
//   VOLUME LEVEL      0..100, a percentage of full volume
//   RATE   SPEED      -10..10, added to the current rate; ABSSPEED sets it
//   PITCH  MIDDLE     -10..10, added to the current pitch; ABSMIDDLE sets it
//   SAPI              a wrapper without effect
// Values outside the ranges are clamped. The five XML entities and numeric character
// references are decoded; an ampersand that starts none of them is text. Comments and
// processing instructions are skipped.
//
// Anything else - an unknown tag or attribute, a value that is no whole number, unbalanced or
// unclosed tags, a stray "<" - makes the whole input plain text, spoken exactly as it stands:
// a reader must never swallow what it cannot understand.
#include "speech/core/SpeechSegment.h"

#include <string_view>
#include <vector>

namespace voxmira {

// Segments in speaking order, neighbours with equal settings merged, none with empty text.
std::vector<SpeechSegment> readSpeechMarkup(std::string_view markup);

// The input as one segment at full volume, normal rate and pitch (empty input: none).
std::vector<SpeechSegment> plainSpeechText(std::string_view text);

} // namespace voxmira
