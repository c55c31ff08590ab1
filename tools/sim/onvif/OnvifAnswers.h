#pragma once
// The SOAP text a simulated ONVIF camera answers with: one function per
// answer, every value the client sent escaped before it goes back.
#include <chrono>
#include <string>
#include <vector>

#include "OnvifCameraConfig.h"
#include "PtzState.h"

struct OnvifAddresses {
  std::string device;  // http://host:port/onvif/device_service
  std::string media;
  std::string ptz;
  std::string snapshotBase;  // http://host:port/snapshot/
  std::string rtspBase;      // rtsp://127.0.0.1:port/<name>/
};

std::string SoapEnvelope(const std::string& body);
// Sender faults with a subcode; `subcode` is a prefixed name the envelope
// declares (ter:, wsse:).
std::string SoapFault(const std::string& code, const std::string& subcode, const std::string& reason);
std::string NotAuthorizedFault();
std::string TimeFault();
std::string ActionNotSupportedFault();
std::string InvalidArgumentFault(const std::string& reason);

std::string SystemDateAndTimeAnswer(std::chrono::system_clock::time_point cameraNow);
std::string DeviceInformationAnswer(const OnvifCameraConfig& camera);
std::string CapabilitiesAnswer(const OnvifCameraConfig& camera, const OnvifAddresses& at);
std::string ServicesAnswer(const OnvifCameraConfig& camera, const OnvifAddresses& at);
std::string ScopesAnswer(const OnvifCameraConfig& camera);
std::string HostnameAnswer(const OnvifCameraConfig& camera);
std::string ProfilesAnswer(const OnvifCameraConfig& camera);
// One profile, "main" or "sub" (the caller checks the token).
std::string ProfileAnswer(const OnvifCameraConfig& camera, const std::string& token);
std::string VideoSourcesAnswer(const OnvifCameraConfig& camera);
std::string MediaUriAnswer(const std::string& operation, const std::string& uri);
std::string PresetsAnswer(const std::vector<PtzPreset>& presets);
std::string PtzStatusAnswer(const PtzPosition& position, bool moving, std::chrono::system_clock::time_point cameraNow);
// GetNodes or GetNode: the one PTZ node.
std::string PtzNodesAnswer(const std::string& operation);
// GetConfigurations or GetConfiguration: the one PTZ configuration.
std::string PtzConfigurationsAnswer(const std::string& operation);
// An answer element without content: "tptz:StopResponse".
std::string EmptyAnswer(const std::string& element);
std::string SetPresetAnswer(const std::string& token);
