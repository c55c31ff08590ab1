#pragma once
// Ravik's camera video library: one camera object per open camera (link,
// decoding, sound, snapshots, MP4 recording, IOCtrl transport) and one picture
// object per pane.  No Qt; every function may be called from any thread unless
// its comment says otherwise.  Callbacks run on library threads, one at a time
// per camera, with the camera's callback lock held: they must not register or
// clear callbacks, nor call apiReleaseCameraObj, apiCameraConnect or
// apiCameraStopAndDisconnect for their own camera.  In return, once a registration call (or clearing
// with null) returns, the old callback is never called again.
//
// Handles are serial numbers, never reused.  A handle whose object was
// released is harmless: every function answers it as it answers a null
// handle (0, null, nothing done).  A release waits for the calls in progress
// on its object, so it may race with any other call on the same handle.
//
// Pictures handed to callbacks and to the decoded queue are I420: a
// contiguous Y plane of width*height bytes followed by the U and V planes of
// ((width+1)/2)*((height+1)/2) bytes each.  Target surfaces are 32-bit
// 0xFFRRGGBB words in native byte order (QImage::Format_RGB32).
#include <cstddef>
#include <cstdint>

typedef void* VELMOR_HANDLE;   // camera object
typedef void* VELMOR_PICTURE;  // picture object

// ---------------------------------------------------------------- values

// linkState of the connection-status record and apiCameraGetConnectionStateOfChannel.
enum CAMERA_CONNECTION_STATE {
  CONNECTION_STATE_NONE = 0,            // never connected or stopped by the client
  CONNECTION_STATE_CONNECTING = 1,      // an attempt is running (also while it retries)
  CONNECTION_STATE_CONNECTED = 2,       // the camera accepted the password
  CONNECTION_STATE_DISCONNECTED = 3,    // the link ended; the attempt keeps retrying
  CONNECTION_STATE_TIMEOUT = 11,        // no answer from the link server or camera in time
  CONNECTION_STATE_WRONG_PASSWORD = 12, // the camera refused the password proof or did not prove it (attempt ends)
  CONNECTION_STATE_UNKNOWN_UID = 13,    // the link server knows no such camera (attempt ends)
  CONNECTION_STATE_REFUSED = 14,        // link server down, camera offline or link closed by error
  CONNECTION_STATE_IDENTITY_CHANGED = 15, // the camera showed another key than the pinned one (attempt ends)
};

// channelState of the connection-status record.
enum CAMERA_CHANNEL_STATE {
  CHANNEL_STATE_NONE = 0,     // no channel
  CHANNEL_STATE_STARTING = 1, // connected, streams being started
  CHANNEL_STATE_RUNNING = 2,  // the camera streams
  CHANNEL_STATE_LOST = 14,    // the channel ended (camera gone, malformed data, stopped)
};

// statusKind of the connection-status record.
enum CAMERA_STATUS_KIND {
  STATUS_KIND_CONNECTION = 0, // linkState or channelState changed
  STATUS_KIND_DEVICE = 1,     // battery, network type, signal or firmware value changed
};

// The record behind thread message 0x401.
struct CameraConnectStatus {
  int32_t statusKind;
  int32_t linkState;
  int32_t channelState;
};

// Thread messages posted to the registered thread ids.
enum VELMOR_THREAD_MESSAGE {
  VELMOR_MSG_CONNECT_STATUS = 0x401, // lParam: const CameraConnectStatus*
  VELMOR_MSG_SPEAKER_FAILED = 0x402, // lParam: 0
  VELMOR_MSG_MIC_FAILED = 0x403,     // wParam: VELMOR_MIC_FAILURE; lParam: 0
  // A write error (wParam: its errno, ENOSPC for a full disk) stopped the
  // recording, or came in the final flush of one already stopped; the file
  // ends at its last whole fragment.  lParam: 0.
  VELMOR_MSG_RECORD_FAILED = 0x404,
};

// Why the microphone could not be opened (wParam of 0x403).
enum VELMOR_MIC_FAILURE {
  MIC_FAILURE_MISSING = 1,  // no capture device was found (or no sound system)
  MIC_FAILURE_BUSY = 2,     // one exists but would not open: another program has it, or it fails
};

enum SIGNAL_STRENGTH_3G_ENUM {
  SIGNAL_STRENGTH_NONE = 0,
  SIGNAL_STRENGTH_1 = 1,
  SIGNAL_STRENGTH_2 = 2,
  SIGNAL_STRENGTH_3 = 3,
  SIGNAL_STRENGTH_4 = 4,
};

// apiCameraStartRecordingForMP4 results.
enum VELMOR_RECORD_RESULT {
  RECORD_FAILED = 0,    // the file could not be opened or the camera is not streaming
  RECORD_STARTED = 1,
  RECORD_REFUSED = 2,   // no picture yet, folder missing or not writable, already recording
};

// What a pane paints into: the stand-in for a device context.
struct VelmorSurface {
  uint8_t* pixels; // first row
  int stride;      // bytes from one row to the next
  int width;
  int height;
};

// Left/top inclusive, right/bottom exclusive; may reach outside the surface
// (the picture is clipped, not squeezed).
struct VelmorRect {
  int left;
  int top;
  int right;
  int bottom;
};

// One decoded picture of the decoded-queue mode; owned by the caller from
// apiGetDecVideoData until apiRemoveDecVideoData.
struct CRecvDataUnit {
  int width;
  int height;
  uint8_t* pixels;          // I420
  int size;                 // bytes of pixels
  int64_t captureTimeUs;    // camera's capture time stamp
  int64_t receiptTimeUs;    // monotonic time the access unit arrived
};

// What the camera's status messages and the stream told the camera object.
struct VelmorDeviceInfo {
  int connectionState; // CAMERA_CONNECTION_STATE
  int battery;         // percent; above 100 means mains power
  int networkType;     // 2 mobile network, else Wi-Fi
  int signal;          // per cent (0..100), -100 when unknown
  int firmwareVersion; // packed firmware value, 0 when unknown
};

// Counters of one camera object since it was created.
struct VelmorCameraStats {
  int64_t videoFramesReceived;
  int64_t picturesDecoded;
  int64_t decodeErrors;
  int64_t videoBytesReceived;
  int64_t audioBytesReceived;
  int64_t recordDroppedFrames;  // dropped by a slow disk, in whole groups of pictures
  int64_t reconnects;           // links re-established inside one attempt
  // Copies on the frame path, for the benchmarks: of the bitstream between
  // the socket and the decoder, and of decoded planes.
  int64_t bitstreamCopies;
  int64_t pictureCopies;
  int64_t decodeMicroseconds;   // time spent in the decoder (the pane's statistics)
  // Units of a local camera left undecoded to catch up with its stream
  // (the reader had fallen behind; decoding resumes at the next key picture).
  int64_t framesSkippedBehind;
};

// ---------------------------------------------------------------- callbacks

// Posts a thread message; the record behind lParam lives only during the call,
// so the poster copies it.  Installed by the application (apiSetThreadMessagePoster).
typedef void (*PFN_PostThreadMessage)(unsigned long threadId, unsigned int message,
                                      uintptr_t wParam, const void* lParam);

typedef void (*PFN_OnRecvVideoPicture)(VELMOR_HANDLE h, const uint8_t* pixels, int width,
                                       int height, void* user);
// Integers: width, height, frames per second, video bits per second, audio bits
// per second, three reserved (0).  Once a second while streaming, and at once
// when the picture size changes.
typedef void (*PFN_OnRecvVideoFrameInfo)(VELMOR_HANDLE h, int width, int height, int fps,
                                         int videoBitsPerSecond, int audioBitsPerSecond,
                                         int reserved6, int reserved7, int reserved8, void* user);
// The payload lives only during the call.
typedef void (*PFN_OnRecvIOCtrl)(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload,
                                 int size, void* user);
typedef void (*PFN_OnRecvAudioSampleData)(VELMOR_HANDLE h, void* user);
typedef void (*PFN_OnSetDelegateObj)(VELMOR_HANDLE h, void* delegate, void* user);
// One H.264 access unit (Annex B) as received.
typedef void (*PFN_OnRecvVideoFrame)(VELMOR_HANDLE h, const uint8_t* data, int size, int keyFrame,
                                     int64_t captureTimeUs, void* user);
typedef void (*PFN_OnRecvTimeLine)(VELMOR_HANDLE h, int64_t captureTimeUs, void* user);
// state: 1 a recording started; 0 it ended (stopped, or by a write error) and
// its files are complete.
typedef void (*PFN_OnRecordVideo)(VELMOR_HANDLE h, int state, void* user);
// One G.711 packet as received.
typedef void (*PFN_OnRecvAudioFrame)(VELMOR_HANDLE h, const uint8_t* data, int size, void* user);

// ---------------------------------------------------------------- library

int apiInitVelmorVideoSDK();
// 0 turns off the library's log of what its cameras send and how their links
// go (on until turned off); failures of a caller's own request are still
// written.  Every line reaches the process log (util/Log.h).
void apiEnableVelmorVideoSDKLog(int enable);
// Releases every camera and picture object still open, ends running
// apiProbeLocalCamera calls early (they answer LOCAL_PROBE_TIMED_OUT), then
// waits until the recording files of every released camera are complete;
// call it last, off the user-interface thread or after the event loop.
void apiReleaseVelmorVideoSDK();
void apiSetThreadMessagePoster(PFN_PostThreadMessage poster);
// host:port of the link server; without a call the RAVIK_LINK_SERVER
// environment variable, else "127.0.0.1:8600".
void apiSetLinkServer(const char* hostPort);
// The file that keeps each camera's pinned key (the SHA-256 of the public key
// it showed at its first successful sign-in); without a call pins live in
// memory for the process.  Read at the first connection, written by a thread
// of the library's own.
void apiSetCameraPinFile(const char* path);
// Forgets the pinned key of a camera (it was reset and made a new one): its
// next sign-in pins what it shows then.  0 done, -1 not a valid UID.  Never
// waits for the disk.
int apiCameraForgetIdentity(const char* uid);

// ---------------------------------------------------------------- camera object

VELMOR_HANDLE apiCreateCameraObj(const char* name, const char* uid, const char* password);
// Ends the camera's link and threads and clears *h.  A recording still being
// written is finished on a library thread without a record callback; the
// release does not wait for the disk (apiReleaseVelmorVideoSDK does).
void apiReleaseCameraObj(VELMOR_HANDLE* h);
int apiCameraConnect(VELMOR_HANDLE h);
int apiCameraStart(VELMOR_HANDLE h, int channel);
int apiCameraStartShow(VELMOR_HANDLE h, int channel);
void apiCameraStopAndDisconnect(VELMOR_HANDLE h);
// A user asked for the camera: an attempt waiting out its back-off tries at
// once (the back-off itself goes on from where it was).  1 when an attempt
// runs; 0 when none does (never connected, stopped, or ended for good by a
// wrong password or unknown UID), which only apiCameraConnect starts.
int apiCameraRetryNow(VELMOR_HANDLE h);
int apiCameraGetConnectionStateOfChannel(VELMOR_HANDLE h, int channel);
int apiCameraSendIOCtrlData(VELMOR_HANDLE h, int channel, unsigned int type, const uint8_t* payload,
                            int size);
void apiCameraSetConInfo(VELMOR_HANDLE h, const char* name, const char* uid, const char* password);

int apiCameraSnapshot(VELMOR_HANDLE h, int channel, const char* folder);
// RECORD_FAILED also when the folder's file system has less than 8 MiB free.
int apiCameraStartRecordingForMP4(VELMOR_HANDLE h, const char* folder, int width, int height);
// Returns at once: the queued video is written and the file finished on a
// library thread, then the record callback says 0 (after 0x404 when that
// final write failed).  A new recording may start at once.
void apiCameraStopRecording(VELMOR_HANDLE h);

int apiCameraStartSoundFromDevice(VELMOR_HANDLE h, int channel);
void apiCameraStopSoundFromDevice(VELMOR_HANDLE h, int channel);
// Speaking to the camera; while it speaks, the camera's own sound is not
// played (half duplex: the speaker would reach the microphone and the
// camera would hear itself), though it still reaches a recording.
int apiCameraStartSoundToDevice(VELMOR_HANDLE h, int channel);
void apiCameraStopSoundToDevice(VELMOR_HANDLE h, int channel);
// Sound levels for a meter, 0 (silence, -60 dBFS and below) to 100 (full
// scale), of the last tenth of a second or so: the microphone as sent to
// this camera while it speaks, and the camera's sound as played while it is
// listened to (0 while muted by speaking).  Either pointer may be null;
// 0 when the handle is unknown.
int apiCameraGetSoundLevels(VELMOR_HANDLE h, int* microphone, int* camera);

// Decoded-queue mode: off by default; while on, every decoded picture is also
// queued (at most 8; the oldest is dropped and counted as skipped).
void apiCameraSetDecodedQueue(VELMOR_HANDLE h, int enable);
int apiCameraGetDecodedQueue(VELMOR_HANDLE h);
int apiGetDecVideoDataCount(VELMOR_HANDLE h);
// Waits until at least `count` pictures are queued and the queue changed
// (a picture added or taken) since the last wait returned, or the decoded
// queue is off, or timeoutMs (at most 1000) passed; returns the number queued.
int apiWaitDecVideoData(VELMOR_HANDLE h, int count, int timeoutMs);
CRecvDataUnit* apiGetDecVideoData(VELMOR_HANDLE h);
void apiRemoveDecVideoData(VELMOR_HANDLE h, CRecvDataUnit** unit);

int apiCameraGetDeviceInfo(VELMOR_HANDLE h, VelmorDeviceInfo* info);
int apiCameraGetStats(VELMOR_HANDLE h, VelmorCameraStats* stats);
// Inside the picture callback only: the times of the picture being delivered.
int apiCameraGetPictureTiming(VELMOR_HANDLE h, int64_t* captureTimeUs, int64_t* receiptTimeUs);
// The file of the running (or last) recording, into buffer; 0 when none.
int apiCameraGetRecordingPath(VELMOR_HANDLE h, char* buffer, int size);
// Where the last snapshot was written; 0 when none.
int apiCameraGetSnapshotPath(VELMOR_HANDLE h, char* buffer, int size);

SIGNAL_STRENGTH_3G_ENUM apiGetSignalLevel(int networkType, int signal);

// Thread ids receive 0x401 (connect status) and 0x402 to 0x404 (extra messages); 0 clears.
void apiRegCB_OnConnectStatus(VELMOR_HANDLE h, unsigned long threadId);
void apiRegCB_OnRecvCameraExtraMsg(VELMOR_HANDLE h, unsigned long threadId);
void apiRegCB_OnRecvVideoPicture(VELMOR_HANDLE h, PFN_OnRecvVideoPicture cb, void* user);
void apiRegCB_OnRecvVideoFrameInfo(VELMOR_HANDLE h, PFN_OnRecvVideoFrameInfo cb, void* user);
void apiRegCB_OnRecvIOCtrl(VELMOR_HANDLE h, PFN_OnRecvIOCtrl cb, void* user);
void apiRegCB_OnRecvAudioSampleData(VELMOR_HANDLE h, PFN_OnRecvAudioSampleData cb, void* user);
void apiRegCB_OnSetDelegateObj(VELMOR_HANDLE h, PFN_OnSetDelegateObj cb, void* user);
void apiRegCB_OnRecvVideoFrame(VELMOR_HANDLE h, PFN_OnRecvVideoFrame cb, void* user);
void apiRegCB_OnRecvTimeLine(VELMOR_HANDLE h, PFN_OnRecvTimeLine cb, void* user);
void apiRegCB_OnRecordVideo(VELMOR_HANDLE h, PFN_OnRecordVideo cb, void* user);
void apiRegCB_OnRecvAudioFrame(VELMOR_HANDLE h, PFN_OnRecvAudioFrame cb, void* user);

// ---------------------------------------------------------------- local cameras
// A camera on the local network reached by its RTSP URL instead of the link
// (TCP first, UDP when the server will not do TCP; basic or digest
// authentication).  Its object is used like any other: the same states
// (CONNECTION_STATE_WRONG_PASSWORD for a 401, which ends the attempt), the
// same retries, pictures, snapshots, recordings (H.265 as hvc1) and sound
// (AAC or G.711); it cannot be spoken to and takes no IOCtrl.  URLs reach
// the log only with their user information cut out.

// secondUrl: an optional lower-resolution stream (null or "" for none);
// user and password may be empty.  Null for a URL that is not rtsp://.
VELMOR_HANDLE apiCreateLocalCameraObj(const char* name, const char* mainUrl, const char* secondUrl,
                                      const char* user, const char* password);
// 1 for a local camera's object.
int apiCameraIsLocal(VELMOR_HANDLE h);
// Switches a local camera between its main (0) and second (1) stream at
// once; 0 when it has no such stream (or is not local).
int apiCameraUseSecondStream(VELMOR_HANDLE h, int second);

// What apiProbeLocalCamera found out.
enum VELMOR_LOCAL_PROBE_RESULT {
  LOCAL_PROBE_OK = 0,
  LOCAL_PROBE_UNAUTHORIZED = 1,      // the server answered 401
  LOCAL_PROBE_UNREACHABLE = 2,       // refused, no route, unknown host
  LOCAL_PROBE_TIMED_OUT = 3,
  LOCAL_PROBE_NOT_RTSP = 4,          // no RTSP stream at this address
  LOCAL_PROBE_NO_VIDEO = 5,
  LOCAL_PROBE_UNSUPPORTED_CODEC = 6, // neither H.264 nor H.265
  LOCAL_PROBE_BAD_URL = 7,
  LOCAL_PROBE_NO_PICTURE = 8,        // connected, but no picture decoded in time
};
struct VelmorLocalProbe {
  int codec;        // 264 or 265
  int width;
  int height;
  int fpsTimes100;  // 0 when the stream does not say
  uint8_t* pixels;  // the first picture, I420; freed by apiFreeLocalProbe
  int size;
};
// Connects, reads the stream's codec, size and frame rate and decodes one
// picture; blocks up to about timeoutMs (at most 30000), so never call it on
// a user-interface thread.  *probe is filled only for LOCAL_PROBE_OK.
int apiProbeLocalCamera(const char* url, const char* user, const char* password, int timeoutMs,
                        VelmorLocalProbe* probe);
void apiFreeLocalProbe(VelmorLocalProbe* probe);

// ---------------------------------------------------------------- picture object

VELMOR_PICTURE apiCreateVideoPictureObj();
void apiReleaseVideoPictureObj(VELMOR_PICTURE* picture);
// Keeps a copy of the newest picture (I420); an unshown picture it replaces is
// counted as skipped.  Always a copy (Ravik's own views share the decoded
// picture through videolib/PictureFeed.h instead).
int apiVideoPicturePushData(VELMOR_PICTURE picture, const uint8_t* pixels, int width, int height);
// Scales and converts the kept picture into rect of the surface; non-zero when drawn.
int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect);
// The same with the given I420 pixels instead of the kept picture.
int apiVideoPictureShow(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                        const uint8_t* pixels, int width, int height);
// Digital zoom: only `part` of the picture, in 1/VELMOR_PART_UNITS of its
// width and height ({0, 0, VELMOR_PART_UNITS, VELMOR_PART_UNITS} is all of it;
// edges may fall between pixels),
// enlarged into rect and clipped to it.  The part is scaled once, straight
// from the decoded picture.  0 also for a part that is empty, reaches outside
// the picture or is smaller than 1/16 of it either way.
enum { VELMOR_PART_UNITS = 65536 };
int apiVideoPictureShowPart(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                            const VelmorRect* part);
int apiVideoPictureShowPart(VELMOR_PICTURE picture, const VelmorSurface* dc, const VelmorRect* rect,
                            const VelmorRect* part, const uint8_t* pixels, int width, int height);
void apiVideoPictureFreeData(VELMOR_PICTURE picture);
// Pictures replaced before they were shown, since the object was created.
int64_t apiVideoPictureGetSkipCount(VELMOR_PICTURE picture);
// 1 when a picture arrived that has not been shown yet.
int apiVideoPictureHasNew(VELMOR_PICTURE picture);
