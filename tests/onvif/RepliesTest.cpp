// The typed answers, from replies shaped as cameras send them.  The
// prefixes differ from reply to reply (and one uses default namespaces), as
// they do between makers: only the namespace URIs may decide.
#include <gtest/gtest.h>

#include "onvif/DeviceReplies.h"
#include "onvif/MediaReplies.h"
#include "onvif/PtzReplies.h"
#include "onvif/PtzRequests.h"
#include "onvif/UtcFields.h"

namespace {

// A full answer using the SOAP-ENV, tt and tds prefixes. Local time is eight hours ahead of UTC,
// so a parser reading the wrong group would produce a different hour.
const char kDateAndTime[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope"
    xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:tds="http://www.onvif.org/ver10/device/wsdl">
  <SOAP-ENV:Header/>
  <SOAP-ENV:Body>
    <tds:GetSystemDateAndTimeResponse>
      <tds:SystemDateAndTime>
        <tt:DateTimeType>NTP</tt:DateTimeType>
        <tt:DaylightSavings>false</tt:DaylightSavings>
        <tt:TimeZone><tt:TZ>CST-8:00:00</tt:TZ></tt:TimeZone>
        <tt:UTCDateTime>
          <tt:Time><tt:Hour>7</tt:Hour><tt:Minute>50</tt:Minute><tt:Second>45</tt:Second></tt:Time>
          <tt:Date><tt:Year>2010</tt:Year><tt:Month>9</tt:Month><tt:Day>16</tt:Day></tt:Date>
        </tt:UTCDateTime>
        <tt:LocalDateTime>
          <tt:Time><tt:Hour>15</tt:Hour><tt:Minute>50</tt:Minute><tt:Second>45</tt:Second></tt:Time>
          <tt:Date><tt:Year>2010</tt:Year><tt:Month>9</tt:Month><tt:Day>16</tt:Day></tt:Date>
        </tt:LocalDateTime>
      </tds:SystemDateAndTime>
    </tds:GetSystemDateAndTimeResponse>
  </SOAP-ENV:Body>
</SOAP-ENV:Envelope>)";

// Only local time: the offset cannot be known from it.
const char kLocalTimeOnly[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>
<GetSystemDateAndTimeResponse xmlns="http://www.onvif.org/ver10/device/wsdl"><SystemDateAndTime>
<DateTimeType xmlns="http://www.onvif.org/ver10/schema">Manual</DateTimeType>
<LocalDateTime xmlns="http://www.onvif.org/ver10/schema"><Time><Hour>1</Hour><Minute>2</Minute><Second>3</Second></Time>
<Date><Year>2020</Year><Month>1</Month><Day>1</Day></Date></LocalDateTime>
</SystemDateAndTime></GetSystemDateAndTimeResponse></s:Body></s:Envelope>)";

// Default namespaces throughout, and an impossible date.
const char kBadDate[] = R"(<Envelope xmlns="http://www.w3.org/2003/05/soap-envelope"><Body>
<GetSystemDateAndTimeResponse xmlns="http://www.onvif.org/ver10/device/wsdl"><SystemDateAndTime>
<UTCDateTime xmlns="http://www.onvif.org/ver10/schema"><Time><Hour>1</Hour><Minute>2</Minute><Second>3</Second></Time>
<Date><Year>2021</Year><Month>2</Month><Day>30</Day></Date></UTCDateTime>
</SystemDateAndTime></GetSystemDateAndTimeResponse></Body></Envelope>)";

TEST(DeviceReplies, SystemDateAndTime) {
  const auto time = onvif::ParseSystemDateAndTime(kDateAndTime);
  // On failure the description of the failure is printed.
  ASSERT_TRUE(time.ok()) << onvif::DescribeFailure(time.failure);
  // The expected value is built from the UTC fields (hour 7, not the local hour 15), so the
  // LocalDateTime group and the TZ string play no part.
  EXPECT_EQ(time.value, *onvif::JoinUtc({2010, 9, 16, 7, 50, 45}));
  // Both replies are well-formed SOAP, so the failure is kUnexpected rather than an XML refusal.
  // One lacks the UTC group entirely; the other names a day that February does not have.
  for (const char* reply : {kLocalTimeOnly, kBadDate}) {
    EXPECT_EQ(onvif::ParseSystemDateAndTime(reply).failure.error, onvif::ReplyError::kUnexpected);
  }
}

// Uses a dev prefix for the device namespace. The five text fields map one for one onto the
// DeviceInformation members.
TEST(DeviceReplies, DeviceInformation) {
  const char reply[] = R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"
      xmlns:dev="http://www.onvif.org/ver10/device/wsdl"><env:Body><dev:GetDeviceInformationResponse>
    <dev:Manufacturer>Acme &amp; Co</dev:Manufacturer><dev:Model>DS-2CD2143G2-I</dev:Model>
    <dev:FirmwareVersion>V5.7.3 build 220112</dev:FirmwareVersion><dev:SerialNumber>SN123</dev:SerialNumber>
    <dev:HardwareId>88</dev:HardwareId></dev:GetDeviceInformationResponse></env:Body></env:Envelope>)";
  const auto info = onvif::ParseDeviceInformation(reply);
  ASSERT_TRUE(info.ok());
  // The escaped ampersand comes back decoded as a single character.
  EXPECT_EQ(info.value.manufacturer, "Acme & Co");
  EXPECT_EQ(info.value.model, "DS-2CD2143G2-I");
  EXPECT_EQ(info.value.firmwareVersion, "V5.7.3 build 220112");
  EXPECT_EQ(info.value.serialNumber, "SN123");
  EXPECT_EQ(info.value.hardwareId, "88");
}

// The prefix a camera uses means nothing: "tds" bound to the media
// namespace is not the device service.
TEST(DeviceReplies, PrefixIsNotNamespace) {
  const char reply[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
      xmlns:tds="http://www.onvif.org/ver10/media/wsdl"><s:Body><tds:GetDeviceInformationResponse>
    <tds:Model>M</tds:Model></tds:GetDeviceInformationResponse></s:Body></s:Envelope>)";
  // The response element is looked up by namespace, and here it sits in the media namespace. No
  // device answer is found, so the result is kUnexpected.
  EXPECT_EQ(onvif::ParseDeviceInformation(reply).failure.error, onvif::ReplyError::kUnexpected);
}

// The prefixes a and b are arbitrary. Analytics has no member here, Device carries an extra
// Network child, and Media carries streaming details; none of these disturb the addresses that are
// read.
TEST(DeviceReplies, Capabilities) {
  const char reply[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
      xmlns:a="http://www.onvif.org/ver10/device/wsdl" xmlns:b="http://www.onvif.org/ver10/schema"><s:Body>
  <a:GetCapabilitiesResponse><a:Capabilities>
    <b:Analytics><b:XAddr>http://10.0.0.5/onvif/Analytics</b:XAddr></b:Analytics>
    <b:Device><b:XAddr>http://10.0.0.5/onvif/device_service</b:XAddr><b:Network/></b:Device>
    <b:Events><b:XAddr>http://10.0.0.5/onvif/Events</b:XAddr></b:Events>
    <b:Media><b:XAddr>http://10.0.0.5/onvif/Media</b:XAddr>
      <b:StreamingCapabilities><b:RTPMulticast>true</b:RTPMulticast></b:StreamingCapabilities></b:Media>
    <b:PTZ><b:XAddr>http://10.0.0.5/onvif/PTZ</b:XAddr></b:PTZ>
  </a:Capabilities></a:GetCapabilitiesResponse></s:Body></s:Envelope>)";
  const auto addresses = onvif::ParseCapabilities(reply);
  ASSERT_TRUE(addresses.ok());
  EXPECT_EQ(addresses.value.device, "http://10.0.0.5/onvif/device_service");
  EXPECT_EQ(addresses.value.media, "http://10.0.0.5/onvif/Media");
  EXPECT_EQ(addresses.value.ptz, "http://10.0.0.5/onvif/PTZ");
  EXPECT_EQ(addresses.value.events, "http://10.0.0.5/onvif/Events");
  // The reply has no Imaging element, so its address is the empty string rather than a failure of
  // the whole answer.
  EXPECT_EQ(addresses.value.imaging, "");
}

// Services are matched by their Namespace text, not by their position. Two entries share the ver20
// PTZ namespace, and the deviceIO entry maps to no member checked here.
TEST(DeviceReplies, Services) {
  const char reply[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>
  <GetServicesResponse xmlns="http://www.onvif.org/ver10/device/wsdl">
    <Service><Namespace>http://www.onvif.org/ver10/device/wsdl</Namespace>
      <XAddr>http://[fd00::5]:8080/onvif/device_service</XAddr>
      <Version><Major xmlns="http://www.onvif.org/ver10/schema">2</Major></Version></Service>
    <Service><Namespace>http://www.onvif.org/ver10/media/wsdl</Namespace><XAddr>http://[fd00::5]:8080/media</XAddr></Service>
    <Service><Namespace>http://www.onvif.org/ver20/media/wsdl</Namespace><XAddr>http://[fd00::5]:8080/media2</XAddr></Service>
    <Service><Namespace>http://www.onvif.org/ver20/ptz/wsdl</Namespace><XAddr>http://[fd00::5]:8080/ptz</XAddr></Service>
    <Service><Namespace>http://www.onvif.org/ver20/ptz/wsdl</Namespace><XAddr>http://evil/ptz</XAddr></Service>
    <Service><Namespace>http://www.onvif.org/ver10/deviceIO/wsdl</Namespace><XAddr>http://[fd00::5]:8080/io</XAddr></Service>
  </GetServicesResponse></s:Body></s:Envelope>)";
  const auto addresses = onvif::ParseServices(reply);
  ASSERT_TRUE(addresses.ok());
  // A bracketed IPv6 address with a port is kept verbatim.
  EXPECT_EQ(addresses.value.device, "http://[fd00::5]:8080/onvif/device_service");
  EXPECT_EQ(addresses.value.media, "http://[fd00::5]:8080/media");
  // Media version 1 and version 2 are separate members, chosen by the ver10 and ver20 media
  // namespaces.
  EXPECT_EQ(addresses.value.media2, "http://[fd00::5]:8080/media2");
  // The first entry for the PTZ namespace wins, and the later entry with the same namespace does
  // not replace it.
  EXPECT_EQ(addresses.value.ptz, "http://[fd00::5]:8080/ptz");

  const char noDevice[] = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>
  <GetServicesResponse xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>)";
  // An empty service list is well-formed but lacks the device service, which makes the answer
  // kUnexpected.
  EXPECT_EQ(onvif::ParseServices(noDevice).failure.error, onvif::ReplyError::kUnexpected);
}

// Three profiles: a 4K main stream with PTZ, a sub stream, and an
// audio-only profile; plus one without a token, which is left out.
const char kProfiles[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" xmlns:m="http://www.onvif.org/ver10/media/wsdl"
    xmlns:s="http://www.onvif.org/ver10/schema">
<soap:Body><m:GetProfilesResponse>
  <m:Profiles token="Profile_1" fixed="true">
    <s:Name>mainStream</s:Name>
    <s:VideoSourceConfiguration token="VideoSourceToken"><s:Name>VideoSourceConfig</s:Name><s:UseCount>2</s:UseCount>
      <s:SourceToken>VideoSource_1</s:SourceToken><s:Bounds x="0" y="0" width="3840" height="2160"/></s:VideoSourceConfiguration>
    <s:VideoEncoderConfiguration token="VideoEncoderToken_1"><s:Name>VideoEncoder_1</s:Name><s:UseCount>1</s:UseCount>
      <s:Encoding>H264</s:Encoding><s:Resolution><s:Width>3840</s:Width><s:Height>2160</s:Height></s:Resolution>
      <s:Quality>5</s:Quality><s:RateControl><s:FrameRateLimit>25</s:FrameRateLimit><s:EncodingInterval>1</s:EncodingInterval>
      <s:BitrateLimit>8192</s:BitrateLimit></s:RateControl></s:VideoEncoderConfiguration>
    <s:PTZConfiguration token="PTZToken"><s:Name>PTZ</s:Name><s:UseCount>2</s:UseCount><s:NodeToken>PTZNODETOKEN</s:NodeToken>
    </s:PTZConfiguration>
  </m:Profiles>
  <m:Profiles token="Profile_2" fixed="true">
    <s:Name>subStream</s:Name>
    <s:VideoEncoderConfiguration token="VideoEncoderToken_2"><s:Name>VideoEncoder_2</s:Name>
      <s:Encoding>H264</s:Encoding><s:Resolution><s:Width>640</s:Width><s:Height>360</s:Height></s:Resolution>
    </s:VideoEncoderConfiguration>
  </m:Profiles>
  <m:Profiles token="Audio"><s:Name>audio only</s:Name></m:Profiles>
  <m:Profiles><s:Name>no token</s:Name></m:Profiles>
  <m:Profiles token="Odd"><s:Name>odd sizes</s:Name>
    <s:VideoEncoderConfiguration><s:Encoding>JPEG</s:Encoding>
      <s:Resolution><s:Width>-640</s:Width><s:Height>99999999999</s:Height></s:Resolution></s:VideoEncoderConfiguration>
  </m:Profiles>
</m:GetProfilesResponse></soap:Body></soap:Envelope>)";

TEST(MediaReplies, ProfilesAndStreamChoice) {
  const auto profiles = onvif::ParseProfiles(kProfiles);
  ASSERT_TRUE(profiles.ok());
  // Of the five Profiles elements, the one without a token attribute is dropped. The other four
  // keep document order, the last being "Odd".
  ASSERT_EQ(profiles.value.size(), 4u);
  const onvif::MediaProfile& main = profiles.value[0];
  EXPECT_EQ(main.token, "Profile_1");
  EXPECT_EQ(main.name, "mainStream");
  EXPECT_EQ(main.encoding, "H264");
  // Width and height come from the encoder's Resolution; the video source Bounds happen to hold
  // the same size here.
  EXPECT_EQ(main.width, 3840);
  EXPECT_EQ(main.height, 2160);
  // HasPtz is true because a PTZConfiguration is present, and that element's token attribute is
  // kept.
  EXPECT_TRUE(main.HasPtz());
  EXPECT_EQ(main.ptzConfigurationToken, "PTZToken");
  EXPECT_FALSE(profiles.value[1].HasPtz());
  EXPECT_EQ(profiles.value[2].token, "Audio");
  // With no encoder configuration, the audio-only profile has zero size.
  EXPECT_EQ(profiles.value[2].width, 0);
  EXPECT_EQ(profiles.value[3].token, "Odd");
  // A negative width and a height beyond the range of int both read as 0, without failing the
  // whole reply.
  EXPECT_EQ(profiles.value[3].width, 0);
  EXPECT_EQ(profiles.value[3].height, 0);

  // The 3840x2160 profile is chosen as main and the 640x360 profile as sub; the zero-sized audio
  // and Odd profiles are passed over.
  const onvif::StreamChoice choice = onvif::ChooseStreams(profiles.value);
  EXPECT_EQ(choice.main, 0);
  EXPECT_EQ(choice.sub, 1);
}

// In each P only the first string and the two sizes are set. The rows cover no profiles, one
// zero-sized profile, one sized profile, a tie between smaller sizes, and a zero-sized first
// entry.
TEST(MediaReplies, StreamChoiceEdges) {
  using P = onvif::MediaProfile;
  // main and sub are indexes into profiles, and both are -1 when no profile has a size. A single
  // 1920x1080 profile serves as both (0, 0). With 1920x1080 between two 640x480 profiles, main is
  // 1 and sub is the earlier tied one, index 0. A zero-sized profile at index 0 is skipped, so
  // 2560x1440 is main (2) and 704x576 is sub (1).
  struct Case {
    std::vector<P> profiles;
    int main;
    int sub;
  } cases[] = {
      {{}, -1, -1},
      {{P{"a", "", "", 0, 0, ""}}, -1, -1},
      {{P{"a", "", "", 1920, 1080, ""}}, 0, 0},
      {{P{"a", "", "", 640, 480, ""}, P{"b", "", "", 1920, 1080, ""}, P{"c", "", "", 640, 480, ""}}, 1, 0},
      {{P{"a", "", "", 0, 0, ""}, P{"b", "", "", 704, 576, ""}, P{"c", "", "", 2560, 1440, ""}}, 2, 1},
  };
  for (const Case& c : cases) {
    const onvif::StreamChoice choice = onvif::ChooseStreams(c.profiles);
    // The rows have no names, so the profile count is printed to tell failures apart. The two
    // single-profile rows print the same count.
    EXPECT_EQ(choice.main, c.main) << c.profiles.size();
    EXPECT_EQ(choice.sub, c.sub) << c.profiles.size();
  }
}

TEST(MediaReplies, StreamAndSnapshotUri) {
  const char stream[] = R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body>
  <trt:GetStreamUriResponse xmlns:trt="http://www.onvif.org/ver10/media/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema">
    <trt:MediaUri><tt:Uri>rtsp://10.0.0.5:554/Streaming/Channels/101?transportmode=unicast&amp;profile=Profile_1</tt:Uri>
    <tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>
    <tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse></e:Body></e:Envelope>)";
  const auto uri = onvif::ParseStreamUri(stream);
  ASSERT_TRUE(uri.ok());
  // The &amp; in the query is decoded, giving the URI exactly as it would be dialled.
  EXPECT_EQ(uri.value, "rtsp://10.0.0.5:554/Streaming/Channels/101?transportmode=unicast&profile=Profile_1");
  // A stream answer is not a snapshot answer.
  EXPECT_EQ(onvif::ParseSnapshotUri(stream).failure.error, onvif::ReplyError::kUnexpected);

  // The snapshot answer uses default namespaces and wraps the URI in CDATA, whose content is
  // returned unchanged.
  const char snapshot[] = R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body>
  <GetSnapshotUriResponse xmlns="http://www.onvif.org/ver10/media/wsdl"><MediaUri>
    <Uri xmlns="http://www.onvif.org/ver10/schema"><![CDATA[http://10.0.0.5/onvif-http/snapshot?Profile_1]]></Uri>
  </MediaUri></GetSnapshotUriResponse></e:Body></e:Envelope>)";
  const auto picture = onvif::ParseSnapshotUri(snapshot);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.value, "http://10.0.0.5/onvif-http/snapshot?Profile_1");

  const char empty[] = R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body>
  <GetStreamUriResponse xmlns="http://www.onvif.org/ver10/media/wsdl"><MediaUri/></GetStreamUriResponse></e:Body></e:Envelope>)";
  // A MediaUri without a Uri child is kUnexpected rather than an empty string.
  EXPECT_EQ(onvif::ParseStreamUri(empty).failure.error, onvif::ReplyError::kUnexpected);
}

TEST(PtzReplies, PresetsAndSavedToken) {
  const char presets[] = R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"
      xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema"><env:Body>
  <tptz:GetPresetsResponse>
    <tptz:Preset token="1"><tt:Name>Door</tt:Name><tt:PTZPosition>
      <tt:PanTilt x="0.1" y="-0.2" space="http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace"/>
      <tt:Zoom x="0"/></tt:PTZPosition></tptz:Preset>
    <tptz:Preset token="2"><tt:Name>Garden &#x1F33B;</tt:Name></tptz:Preset>
    <tptz:Preset><tt:Name>tokenless</tt:Name></tptz:Preset>
  </tptz:GetPresetsResponse></env:Body></env:Envelope>)";
  const auto list = onvif::ParsePresets(presets);
  ASSERT_TRUE(list.ok());
  // The preset without a token is left out, which leaves two presets. The PTZPosition data is
  // present but not checked here.
  ASSERT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[0].token, "1");
  EXPECT_EQ(list.value[0].name, "Door");
  // The numeric character reference in the name is expected back as its UTF-8 bytes.
  EXPECT_EQ(list.value[1].name, "Garden \xF0\x9F\x8C\xBB");

  // The saved preset's token is read from the PresetToken text, in the ver20 PTZ namespace given
  // as the default namespace.
  const char saved[] = R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body>
  <SetPresetResponse xmlns="http://www.onvif.org/ver20/ptz/wsdl"><PresetToken>7</PresetToken></SetPresetResponse>
  </env:Body></env:Envelope>)";
  const auto token = onvif::ParseSetPreset(saved);
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(token.value, "7");
}

// ParseAcknowledgement is given the request being answered and returns the failure directly. A
// reply only counts if its body holds that request's own response element.
TEST(Acknowledgements, MatchTheirRequest) {
  const char stopped[] = R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"><env:Body>
  <p:StopResponse xmlns:p="http://www.onvif.org/ver20/ptz/wsdl"/></env:Body></env:Envelope>)";
  // A StopResponse acknowledges a StopRequest; the profile token in the request plays no part in
  // the match.
  EXPECT_EQ(onvif::ParseAcknowledgement(stopped, onvif::StopRequest("p")).error, onvif::ReplyError::kNone);
  // The same empty reply checked against GotoHomePosition is kUnexpected, so an acknowledgement of
  // a different operation is not taken as success.
  EXPECT_EQ(onvif::ParseAcknowledgement(stopped, onvif::GotoHomePositionRequest("p")).error,
            onvif::ReplyError::kUnexpected);
}

// Faults: the reason shown, and whether the credentials (or the clock
// behind them) were refused.  The codes are QNames in text, resolved by the
// declarations in scope where they stand.
TEST(Faults, ReasonAndKind) {
  // ter bound to the ONVIF error namespace gives kNotAuthorized, and a prefix declared on the
  // Value element itself resolves the same way. ter bound elsewhere gives kOther even though the
  // local name matches. FailedAuthentication in a nested second subcode still counts,
  // MessageExpired gives kExpired, and SOAP 1.1 faultcode and faultstring are read as well.
  struct Case {
    const char* name;
    const char* reply;
    onvif::FaultKind kind;
    // Where several Text elements exist, the English one is expected, so en-US is chosen over de.
    // A reason holding a line feed and a trailing carriage return is expected back as one line,
    // "No such profile".
    const char* reason;
  } cases[] = {
      {"not authorized",
       R"(<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" xmlns:ter="http://www.onvif.org/ver10/error">
<env:Body><env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NotAuthorized</env:Value>
</env:Subcode></env:Code><env:Reason><env:Text xml:lang="en">Sender not Authorized</env:Text></env:Reason>
</env:Fault></env:Body></env:Envelope>)",
       onvif::FaultKind::kNotAuthorized, "Sender not Authorized"},
      {"code prefix declared where it stands",
       R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><s:Fault><s:Code><s:Value>s:Sender</s:Value>
<s:Subcode><s:Value xmlns:x="http://www.onvif.org/ver10/error">x:NotAuthorized</s:Value></s:Subcode></s:Code>
<s:Reason><s:Text xml:lang="de">Nicht erlaubt</s:Text><s:Text xml:lang="en-US">Not allowed</s:Text></s:Reason>
</s:Fault></s:Body></s:Envelope>)",
       onvif::FaultKind::kNotAuthorized, "Not allowed"},
      {"ter bound to another namespace",
       R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:ter="urn:example:other"><s:Body><s:Fault>
<s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized</s:Value></s:Subcode></s:Code>
<s:Reason><s:Text xml:lang="fr">Refus</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>)",
       onvif::FaultKind::kOther, "Refus"},
      {"security failure, nested subcodes",
       R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
    xmlns:wsse="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
    xmlns:ter="http://www.onvif.org/ver10/error"><s:Body><s:Fault>
<s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:InvalidArgs</s:Value>
<s:Subcode><s:Value>wsse:FailedAuthentication</s:Value></s:Subcode></s:Subcode></s:Code>
<s:Reason><s:Text xml:lang="en">The security token could not be authenticated or authorized</s:Text></s:Reason>
</s:Fault></s:Body></s:Envelope>)",
       onvif::FaultKind::kNotAuthorized, "The security token could not be authenticated or authorized"},
      {"expired time stamp",
       R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"
    xmlns:u="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"><s:Body><s:Fault>
<s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>u:MessageExpired</s:Value></s:Subcode></s:Code>
<s:Reason><s:Text xml:lang="en">The message has expired</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>)",
       onvif::FaultKind::kExpired, "The message has expired"},
      {"other fault, reason with line breaks",
       R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:ter="http://www.onvif.org/ver10/error"><s:Body>
<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:InvalidArgVal</s:Value>
<s:Subcode><s:Value>ter:NoProfile</s:Value></s:Subcode></s:Subcode></s:Code>
<s:Reason><s:Text>No such&#10;profile&#13;</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>)",
       onvif::FaultKind::kOther, "No such profile"},
      {"SOAP 1.1 fault",
       R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:wsse="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"><SOAP-ENV:Body>
<SOAP-ENV:Fault><faultcode>wsse:FailedAuthentication</faultcode><faultstring>Authentication failed</faultstring>
</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>)",
       onvif::FaultKind::kNotAuthorized, "Authentication failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The device information parser handles every row because a Fault body is reported as kFault,
    // not as a missing answer.
    const auto reply = onvif::ParseDeviceInformation(c.reply);
    // ASSERT ends the test at the first row not read as a fault, since the kind and reason checked
    // below would be empty.
    ASSERT_EQ(reply.failure.error, onvif::ReplyError::kFault);
    EXPECT_EQ(reply.failure.fault.kind, c.kind);
    EXPECT_EQ(reply.failure.fault.reason, c.reason);
    // The readable description must contain the reason text.
    EXPECT_NE(onvif::DescribeFailure(reply.failure).find(c.reason), std::string::npos);
  }
}

TEST(Faults, LongReasonIsCutOnACharacterBoundary) {
  std::string reason;
  while (reason.size() < 1000) reason += "\xC3\xA4";  // two bytes each
  reason = "x" + reason;                              // so the limit falls inside a character
  // This fault has only a Receiver code and no subcode, so the test concerns nothing but the
  // reason.
  const std::string reply = R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><s:Fault>
<s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang="en">)" +
                            reason + "</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>";
  // A different answer parser is used here, so the cut is shown to apply to any fault, whichever
  // answer was expected.
  const auto parsed = onvif::ParseProfiles(reply);
  ASSERT_EQ(parsed.failure.error, onvif::ReplyError::kFault);
  // The cut keeps at most kMaxFaultReasonBytes and gives up at most one byte to land on a
  // boundary.
  EXPECT_LE(parsed.failure.fault.reason.size(), onvif::kMaxFaultReasonBytes);
  EXPECT_GE(parsed.failure.fault.reason.size(), onvif::kMaxFaultReasonBytes - 1);
  // The kept text must be an exact prefix of the text that was sent.
  EXPECT_EQ(parsed.failure.fault.reason, reason.substr(0, parsed.failure.fault.reason.size()));
  // After the leading x, each two-byte character starts at an odd offset, so a prefix ending on a
  // character boundary has odd length. For example, a 5-byte prefix is x plus two whole
  // characters; an even length would mean half a character had been kept.
  EXPECT_EQ(parsed.failure.fault.reason.size() % 2, 1u);
}

}  // namespace
