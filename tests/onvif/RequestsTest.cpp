// The requests as a camera reads them: each body is the operation it names,
// in its service's namespace, and carries its values escaped.
#include <gtest/gtest.h>

#include <cmath>

#include "onvif/DeviceRequests.h"
#include "onvif/MediaRequests.h"
#include "onvif/Namespaces.h"
#include "onvif/PtzRequests.h"
#include "onvif/UtcFields.h"
#include "onvif/XmlTree.h"

namespace {

using namespace std::chrono_literals;

// The request's envelope read back; `operation` is the Body's element.
struct ReadBack {
  // Holds the parsed envelope. operation points to an element of this tree, which is why a
  // ReadBack is filled in place rather than returned.
  onvif::XmlTree tree;
  const onvif::XmlElement* operation = nullptr;
};

// Googletest allows fatal ASSERTs only in functions returning void, hence the out parameter. A
// failed ASSERT here returns only from Read, so each test checks operation again afterwards.
void Read(const onvif::SoapRequest& request, ReadBack& out) {
  // The envelope is built with nullptr as the second argument and must be read back without any
  // refusal under the bounds given.
  ASSERT_EQ(out.tree.Read(onvif::BuildEnvelope(request, nullptr), {1 << 20, 64, 1000}), onvif::XmlRefusal::kNone);
  // With that nullptr the envelope carries no Header element at all.
  EXPECT_FALSE(out.tree.Child(out.tree.Root(), onvif::ns::kSoap12, "Header"));
  const onvif::XmlElement* body = out.tree.Child(out.tree.Root(), onvif::ns::kSoap12, "Body");
  ASSERT_TRUE(body);
  // The operation is the first child element of Body.
  out.operation = out.tree.FirstChild(*body);
  ASSERT_TRUE(out.operation);
}

TEST(Requests, EachNamesItsOperation) {
  const std::string token = "Profile_1";
  // Each row pairs a request builder with the namespace of its service and the name of its
  // operation.
  struct Case {
    onvif::SoapRequest request;
    std::string_view ns;
    const char* name;
  } cases[] = {
      {onvif::GetSystemDateAndTimeRequest(), onvif::ns::kDevice, "GetSystemDateAndTime"},
      {onvif::GetDeviceInformationRequest(), onvif::ns::kDevice, "GetDeviceInformation"},
      {onvif::GetCapabilitiesRequest(), onvif::ns::kDevice, "GetCapabilities"},
      {onvif::GetServicesRequest(), onvif::ns::kDevice, "GetServices"},
      {onvif::SetSystemDateAndTimeRequest(std::chrono::system_clock::now()), onvif::ns::kDevice,
       "SetSystemDateAndTime"},
      {onvif::GetProfilesRequest(), onvif::ns::kMedia, "GetProfiles"},
      {onvif::GetStreamUriRequest(token), onvif::ns::kMedia, "GetStreamUri"},
      {onvif::GetSnapshotUriRequest(token), onvif::ns::kMedia, "GetSnapshotUri"},
      {onvif::ContinuousMoveRequest(token, {0.5, 0, 0}), onvif::ns::kPtz, "ContinuousMove"},
      {onvif::StopRequest(token), onvif::ns::kPtz, "Stop"},
      {onvif::GetPresetsRequest(token), onvif::ns::kPtz, "GetPresets"},
      {onvif::GotoPresetRequest(token, "3"), onvif::ns::kPtz, "GotoPreset"},
      {onvif::SetPresetRequest(token, "Door"), onvif::ns::kPtz, "SetPreset"},
      {onvif::RemovePresetRequest(token, "3"), onvif::ns::kPtz, "RemovePreset"},
      {onvif::GotoHomePositionRequest(token), onvif::ns::kPtz, "GotoHomePosition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack back;
    Read(c.request, back);
    ASSERT_TRUE(back.operation);
    EXPECT_EQ(back.operation->ns, c.ns);
    EXPECT_EQ(back.operation->name, c.name);
    // The action is the namespace, a slash and the name. For example, GetProfiles gives the media
    // namespace followed by "/GetProfiles", and its answer is expected under the name
    // GetProfilesResponse.
    EXPECT_EQ(onvif::SoapAction(c.request), std::string(c.ns) + "/" + c.name);
    EXPECT_EQ(onvif::ResponseName(c.request), std::string(c.name) + "Response");
    // Every media and PTZ request except GetProfiles must carry the profile token; device requests
    // are not checked for one.
    const bool takesProfile = c.ns != onvif::ns::kDevice && std::string_view(c.name) != "GetProfiles";
    if (takesProfile) {
      EXPECT_EQ(back.tree.PathText(*back.operation, c.ns, {"ProfileToken"}), token);
    }
  }
}

TEST(Requests, ValuesAreEscaped) {
  // The name holds a closing tag, an opening tag, an already escaped ampersand and both quote
  // characters. Reading back the exact string shows that each character was escaped again rather
  // than ending the element early.
  const std::string hostile = "a</tptz:PresetName><x>&amp;\"'";
  ReadBack back;
  // The arguments are the profile token, the preset name and the preset token, as the three reads
  // below show; the token values also carry characters that need escaping.
  Read(onvif::SetPresetRequest("p<1>", hostile, "t&2"), back);
  ASSERT_TRUE(back.operation);
  EXPECT_EQ(back.tree.PathText(*back.operation, onvif::ns::kPtz, {"ProfileToken"}), "p<1>");
  EXPECT_EQ(back.tree.PathText(*back.operation, onvif::ns::kPtz, {"PresetName"}), hostile);
  EXPECT_EQ(back.tree.PathText(*back.operation, onvif::ns::kPtz, {"PresetToken"}), "t&2");
}

TEST(Requests, StreamSetupAsksForRtspUnicast) {
  ReadBack back;
  Read(onvif::GetStreamUriRequest("main"), back);
  ASSERT_TRUE(back.operation);
  // StreamSetup sits in the media namespace, while its Stream and Transport children sit in the
  // schema namespace.
  const onvif::XmlElement* setup = back.tree.Child(*back.operation, onvif::ns::kMedia, "StreamSetup");
  ASSERT_TRUE(setup);
  EXPECT_EQ(back.tree.PathText(*setup, onvif::ns::kSchema, {"Stream"}), "RTP-Unicast");
  EXPECT_EQ(back.tree.PathText(*setup, onvif::ns::kSchema, {"Transport", "Protocol"}), "RTSP");
}

TEST(Requests, SetClockSendsUtcFields) {
  ReadBack back;
  // The 700 ms fraction does not carry into the seconds, which are expected as 6, not 7.
  Read(onvif::SetSystemDateAndTimeRequest(*onvif::JoinUtc({2026, 3, 9, 4, 5, 6}) + 700ms), back);
  ASSERT_TRUE(back.operation);
  const std::string_view tds = onvif::ns::kDevice;
  const std::string_view tt = onvif::ns::kSchema;
  // DateTimeType is sent as Manual, and the number fields below are expected without leading
  // zeros.
  EXPECT_EQ(back.tree.PathText(*back.operation, tds, {"DateTimeType"}), "Manual");
  // UTCDateTime sits in the device namespace, while its Date and Time children sit in the schema
  // namespace.
  const onvif::XmlElement* utc = back.tree.Child(*back.operation, tds, "UTCDateTime");
  ASSERT_TRUE(utc);
  struct Field {
    std::string_view group;
    std::string_view name;
    const char* value;
  } fields[] = {{"Date", "Year", "2026"}, {"Date", "Month", "3"},  {"Date", "Day", "9"},
                {"Time", "Hour", "4"},    {"Time", "Minute", "5"}, {"Time", "Second", "6"}};
  for (const Field& field : fields) {
    EXPECT_EQ(back.tree.PathText(*utc, tt, {field.group, field.name}), field.value) << field.name;
  }
}

// Velocities: only the moving axes, clamped, written without the locale.
TEST(Requests, ContinuousMoveVelocity) {
  // Values are written with three decimals and a dot, and clamped to the range -1 to 1, so 3
  // becomes 1.000 and -7 becomes -1.000. PanTilt appears only when pan or tilt is nonzero, and
  // Zoom only when zoom is nonzero. An all-zero velocity writes both elements as 0.000, and a NaN
  // pan is written as 0.000.
  struct Case {
    onvif::PtzVelocity velocity;
    const char* panX;  // "" for no PanTilt element
    const char* tiltY;
    const char* zoomX;  // "" for no Zoom element
  } cases[] = {
      {{0.5, -0.25, 0}, "0.500", "-0.250", ""},       {{0, 0, 1}, "", "", "1.000"},
      {{3, -7, -2}, "1.000", "-1.000", "-1.000"},     {{0, 0, 0}, "0.000", "0.000", "0.000"},
      {{std::nan(""), 0.1, 0}, "0.000", "0.100", ""},
  };
  for (const Case& c : cases) {
    ReadBack back;
    Read(onvif::ContinuousMoveRequest("p", c.velocity), back);
    ASSERT_TRUE(back.operation);
    const onvif::XmlElement* velocity = back.tree.Child(*back.operation, onvif::ns::kPtz, "Velocity");
    ASSERT_TRUE(velocity);
    const onvif::XmlElement* panTilt = back.tree.Child(*velocity, onvif::ns::kSchema, "PanTilt");
    const onvif::XmlElement* zoom = back.tree.Child(*velocity, onvif::ns::kSchema, "Zoom");
    EXPECT_EQ(panTilt ? onvif::AttributeValue(*panTilt, "x") : "", c.panX);
    EXPECT_EQ(panTilt ? onvif::AttributeValue(*panTilt, "y") : "", c.tiltY);
    EXPECT_EQ(zoom ? onvif::AttributeValue(*zoom, "x") : "", c.zoomX);
    // Without a timeout argument, no Timeout element is sent.
    EXPECT_FALSE(back.tree.Child(*back.operation, onvif::ns::kPtz, "Timeout"));
  }
  ReadBack timed;
  // A 1500 ms timeout is written as an xsd duration in seconds with three decimals.
  Read(onvif::ContinuousMoveRequest("p", {1, 0, 0}, 1500ms), timed);
  ASSERT_TRUE(timed.operation);
  EXPECT_EQ(timed.tree.PathText(*timed.operation, onvif::ns::kPtz, {"Timeout"}), "PT1.500S");
}

TEST(Requests, StopHaltsEveryAxis) {
  ReadBack back;
  Read(onvif::StopRequest("p"), back);
  ASSERT_TRUE(back.operation);
  // Stop sets both PanTilt and Zoom to true, so pan, tilt and zoom halt together.
  EXPECT_EQ(back.tree.PathText(*back.operation, onvif::ns::kPtz, {"PanTilt"}), "true");
  EXPECT_EQ(back.tree.PathText(*back.operation, onvif::ns::kPtz, {"Zoom"}), "true");
}

}  // namespace
