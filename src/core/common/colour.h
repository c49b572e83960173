#pragma once
// Colours of the map and chart layers, and the named colours the layers use.
namespace quorvik {

struct RGB {
  unsigned char r = 0, g = 0, b = 0;
  bool operator==(const RGB&) const = default;
};

// The named colours of the window toolkit's palette that the layers use.
namespace colours {
inline constexpr RGB black{0, 0, 0};
inline constexpr RGB white{255, 255, 255};
inline constexpr RGB red{255, 0, 0};
inline constexpr RGB lime{0, 255, 0};
inline constexpr RGB blue{0, 0, 255};
inline constexpr RGB yellow{255, 255, 0};
inline constexpr RGB fuchsia{255, 0, 255};
inline constexpr RGB maroon{128, 0, 0};
inline constexpr RGB green{0, 128, 0};
inline constexpr RGB silver{192, 192, 192};
}  // namespace colours

// The colour scale of the graded map layers (the figure layers, the
// site-index layer): kind 1 red, 2 green, 3 blue; x in 0..1 (clamped) runs
// from white through the full colour at 0.5 to dark.
RGB colourScale(int kind, double x);

}  // namespace quorvik
