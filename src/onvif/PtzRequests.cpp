/*
 * Builds the PTZ service's requests as SoapRequest values for OnvifClient to sign and send: each
 * body is the tptz operation wrapping the escaped profile token and its arguments, with numbers
 * written by Decimal and speeds kept in range by Speed.
 */
#include "onvif/PtzRequests.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "onvif/XmlEscape.h"

namespace onvif {
namespace {

SoapRequest Ptz(std::string name, std::string_view inner) {
  std::string body = Wrap("tptz:" + name, inner);
  return {OnvifService::kPtz, std::move(name), std::move(body)};
}

std::string ProfileToken(std::string_view token) { return Wrap("tptz:ProfileToken", EscapeXml(token)); }

// Written without the locale ("0.5" everywhere), three decimals.
std::string Decimal(double value) {
  char text[32];
  // Three fixed decimals, never the locale: 0.5 gives "0.500"; result.ptr marks the end, as
  // nothing is terminated.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return std::string(text, result.ptr);
}

// NaN becomes 0 (no motion); anything else is held in -1..1, so 2.5 goes out as 1.000.
double Speed(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0); }

}  // namespace

SoapRequest ContinuousMoveRequest(std::string_view profileToken, const PtzVelocity& velocity,
                                  std::optional<std::chrono::milliseconds> timeout) {
  const double pan = Speed(velocity.pan);
  const double tilt = Speed(velocity.tilt);
  const double zoom = Speed(velocity.zoom);
  // Only the axes that move: some cameras stop zooming when told to pan at
  // speed 0 in the same request.
  const bool still = pan == 0 && tilt == 0 && zoom == 0;
  std::string vector;
  // With all three at 0 both elements go out at 0; velocity (0.5, 0, 0) sends only PanTilt
  // x="0.500" y="0.000".
  if (pan != 0 || tilt != 0 || still) {
    vector += "<tt:PanTilt x=\"" + Decimal(pan) + "\" y=\"" + Decimal(tilt) + "\"/>";
  }
  if (zoom != 0 || still) vector += "<tt:Zoom x=\"" + Decimal(zoom) + "\"/>";
  std::string inner = ProfileToken(profileToken) + Wrap("tptz:Velocity", vector);
  // No time-out, or zero or less, is left out; 1500 ms becomes PT1.500S.
  if (timeout && timeout->count() > 0) {
    inner += Wrap("tptz:Timeout", "PT" + Decimal(static_cast<double>(timeout->count()) / 1000.0) + "S");
  }
  return Ptz("ContinuousMove", inner);
}

SoapRequest StopRequest(std::string_view profileToken) {
  return Ptz("Stop", ProfileToken(profileToken) + "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom>");
}

SoapRequest GetPresetsRequest(std::string_view profileToken) { return Ptz("GetPresets", ProfileToken(profileToken)); }

SoapRequest GotoPresetRequest(std::string_view profileToken, std::string_view presetToken) {
  return Ptz("GotoPreset", ProfileToken(profileToken) + Wrap("tptz:PresetToken", EscapeXml(presetToken)));
}

SoapRequest SetPresetRequest(std::string_view profileToken, std::string_view name, std::string_view presetToken) {
  std::string inner = ProfileToken(profileToken) + Wrap("tptz:PresetName", EscapeXml(name));
  // Left out when empty, so the camera picks the token, which ParseSetPreset reads back.
  if (!presetToken.empty()) inner += Wrap("tptz:PresetToken", EscapeXml(presetToken));
  return Ptz("SetPreset", inner);
}

SoapRequest RemovePresetRequest(std::string_view profileToken, std::string_view presetToken) {
  return Ptz("RemovePreset", ProfileToken(profileToken) + Wrap("tptz:PresetToken", EscapeXml(presetToken)));
}

SoapRequest GotoHomePositionRequest(std::string_view profileToken) {
  return Ptz("GotoHomePosition", ProfileToken(profileToken));
}

}  // namespace onvif
