// Decoding, snapshot files and file naming with generated H.264.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "H264TestSource.h"
#include "TempDir.h"
#include "videolib/AnnexB.h"
#include "videolib/FileNames.h"
#include "videolib/H264Decoder.h"
#include "videolib/JpegWriter.h"
#include "videolib/VelmorVideoSDK.h"

namespace fs = std::filesystem;
using videolib_test::EncodeH264;
using videolib_test::TempDir;

namespace {

TEST(H264Decoder, DecodesEveryUnitAndRecoversAtTheNextKeyFrameAfterJunk) {
  // The second test, using the same settings, shows unit 10 as the next key frame after unit 0;
  // the steps below rely on that spacing.
  const auto units = EncodeH264({160, 96, 25, 10}, 30);
  ASSERT_EQ(units.size(), 30u);
  EXPECT_TRUE(units[0]->keyFrame);
  EXPECT_FALSE(videolib::ParameterSets(units[0]->bytes.data(), units[0]->bytes.size()).empty());
  videolib::H264Decoder decoder;
  ASSERT_TRUE(decoder.Ok());
  int pictures = 0;
  // Units 0 to 14 are fed in order, and each must give exactly one picture with its own capture
  // time.
  for (int i = 0; i < 15; ++i) {
    auto p = decoder.Decode(units[i]->bytes.data(), units[i]->bytes.size(), units[i]->captureTimeUs, 0);
    if (p) {
      ++pictures;
      EXPECT_EQ(p->width, 160);
      EXPECT_EQ(p->height, 96);
      EXPECT_EQ(p->captureTimeUs, units[i]->captureTimeUs) << "low delay: one out per one in";
    }
  }
  EXPECT_EQ(pictures, 15);
  // Garbage that looks like slices: nothing comes out, nothing crashes.
  std::vector<uint8_t> junk(4000);
  // Deterministic filler; the first four bytes form an Annex B start code and a NAL header, so the
  // decoder treats the buffer as a unit.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 7919 >> 3);
  junk[0] = 0, junk[1] = 0, junk[2] = 1, junk[3] = 0x65;
  // Results are ignored; the only check is that decoding garbage does not crash and that decoding
  // resumes afterwards.
  for (int i = 0; i < 5; ++i) decoder.Decode(junk.data(), junk.size(), 0, 0);
  // Units up to the next key frame may be refused, the key frame and after decode.
  videolib::PicturePtr last;
  // Units 15 to 19 are skipped, so decoding must restart from a key frame; only the final picture
  // is checked.
  for (int i = 20; i < 30; ++i)
    last = decoder.Decode(units[i]->bytes.data(), units[i]->bytes.size(), units[i]->captureTimeUs, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->captureTimeUs, units[29]->captureTimeUs);
}

TEST(H264Decoder, WaitsForAKeyFrameBeforeFeeding) {
  const auto units = EncodeH264({160, 96, 25, 10}, 12);
  videolib::H264Decoder decoder;
  // Starting at unit 1 skips the opening key frame, so nothing may come out until unit 10.
  for (int i = 1; i < 10; ++i)
    EXPECT_FALSE(decoder.Decode(units[i]->bytes.data(), units[i]->bytes.size(), 0, 0)) << i;
  EXPECT_EQ(decoder.Errors(), 0) << "units before the first key frame are not errors";
  EXPECT_TRUE(decoder.Decode(units[10]->bytes.data(), units[10]->bytes.size(), 0, 0));
}

// A unit padded the way the camera pads a link payload goes to libavcodec by
// reference, and the decoder writes straight into a pooled picture where the
// layout allows; the pictures must be the very pixels the copying path makes.
TEST(H264Decoder, DecodesInPlaceWhereTheLayoutAllowsAndMakesTheSamePictures) {
  struct Case {
    int width, height;
    // The inPlace flag says whether the byReference decoder must avoid any plane copy for this
    // size.
    bool inPlace;  // 1080p is coded as 1088 rows, 160 columns miss the stride alignment
  };
  for (const Case& c : {Case{1280, 720, true}, Case{1920, 1080, false}, Case{160, 96, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto units = EncodeH264({c.width, c.height, 25, 6}, 14);
    videolib::H264Decoder byReference, copying;
    int pictures = 0;
    std::vector<videolib::PicturePtr> kept;  // held pictures must not be written over
    for (const auto& unit : units) {
      // resize zero-fills the 64 added bytes, meeting libavcodec's input padding requirement, so
      // the unit can be passed without a copy.
      auto padded = std::make_shared<videolib::MediaUnit>(*unit);
      padded->offset = 0;
      padded->padding = 64;
      padded->bytes.resize(padded->bytes.size() + padded->padding);
      const videolib::PicturePtr a = byReference.Decode(padded);
      const videolib::PicturePtr b = copying.Decode(unit->bytes.data(), unit->bytes.size(), unit->captureTimeUs, 0);
      ASSERT_EQ(bool(a), bool(b));
      if (!a) continue;
      ++pictures;
      ASSERT_EQ(a->width, b->width);
      ASSERT_EQ(a->height, b->height);
      EXPECT_EQ(0, std::memcmp(a->data.data(), b->data.data(), a->Bytes())) << "picture " << pictures;
      // b is copied but a is kept as-is; the final loop shows that later decodes never write over
      // a held pooled picture.
      auto copy = std::make_shared<videolib::Picture>(*b);
      kept.push_back(a);
      kept.push_back(copy);
    }
    EXPECT_EQ(pictures, 14);
    for (size_t i = 0; i + 1 < kept.size(); i += 2)
      EXPECT_EQ(0, std::memcmp(kept[i]->data.data(), kept[i + 1]->data.data(), kept[i]->Bytes())) << i / 2;
    EXPECT_EQ(byReference.BitstreamCopies(), 0);
    // One bitstream copy per unit for the pointer-and-size overload: 14 units, 14 copies.
    EXPECT_EQ(copying.BitstreamCopies(), 14);
    // Where the layout rules out in-place decoding, every picture costs exactly one plane copy.
    EXPECT_EQ(byReference.PlaneCopies(), c.inPlace ? 0 : pictures);
  }
}

TEST(JpegWriter, WritesAJpegOfThePictureSize) {
  const auto units = EncodeH264({320, 180, 25, 25}, 1);
  videolib::H264Decoder decoder;
  auto picture = decoder.Decode(units[0]->bytes.data(), units[0]->bytes.size(), 0, 0);
  ASSERT_TRUE(picture);
  const fs::path dir = TempDir("jpeg");
  const std::string path = (dir / "shot.jpg").string();
  ASSERT_TRUE(videolib::WriteJpeg(*picture, path));
  // A second write to the same path must fail rather than replace the file.
  EXPECT_FALSE(videolib::WriteJpeg(*picture, path)) << "never overwrites an existing file";
  AVFormatContext* format = nullptr;
  // The file is read back with libavformat to confirm the MJPEG codec and the picture size.
  ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
  ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
  EXPECT_EQ(format->streams[0]->codecpar->codec_id, AV_CODEC_ID_MJPEG);
  EXPECT_EQ(format->streams[0]->codecpar->width, 320);
  EXPECT_EQ(format->streams[0]->codecpar->height, 180);
  avformat_close_input(&format);
  fs::remove_all(dir);
}

TEST(FileNames, UnsafeCharactersAreReplaced) {
  struct Case { const char* name; const char* stem; };
  const Case cases[] = {
      {"Front door", "Front door"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {".hidden", "_hidden"},
      {"", "camera"},
      {"tab\there\nnewline", "tab_here_newline"},
      {"Кухня 客厅", "Кухня 客厅"},
      {"$(rm -rf ~)`x`;&", "_(rm -rf _)_x___"},
  };
  // Going by the table: a leading dot and path, shell and control characters become '_', interior
  // dots, spaces, hyphens and parentheses stay, non-ASCII letters pass through, and an empty name
  // becomes "camera".
  for (const Case& c : cases) EXPECT_EQ(videolib::SafeFileStem(c.name), c.stem) << c.name;
  // Long names are cut on a character boundary.
  std::string longName;
  // Each "é" is two UTF-8 bytes, giving 120 bytes; a result of at most 96 bytes with an even
  // length shows no character was split.
  for (int i = 0; i < 60; ++i) longName += "é";
  const std::string stem = videolib::SafeFileStem(longName);
  EXPECT_LE(stem.size(), 96u);
  EXPECT_EQ(stem.size() % 2, 0u);
}

TEST(FileNames, NamesCarryTheLocalTimeAndNeverCollide) {
  const fs::path dir = TempDir("names");
  // With TZ set to UTC, local time equals UTC, so the expected stem is predictable.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1765574400;  // 2025-12-12 21:20:00 UTC
  const std::string first = videolib::TimedFilePath(dir.string(), "Cam/1", when, ".jpg");
  EXPECT_EQ(first, (dir / "Cam_1_20251212_212000.jpg").string());
  { std::FILE* f = std::fopen(first.c_str(), "w"); std::fclose(f); }
  EXPECT_EQ(videolib::TimedFilePath(dir.string(), "Cam/1", when, ".jpg"),
            (dir / "Cam_1_20251212_212000_2.jpg").string());
  EXPECT_TRUE(videolib::FolderWritable(dir.string()));
  EXPECT_FALSE(videolib::FolderWritable((dir / "missing").string()));
  EXPECT_FALSE(videolib::FolderWritable(first)) << "a file is not a folder";
  fs::remove_all(dir);
}

TEST(SignalLevel, PercentMapsToBars) {
  struct Case { int network, signal, bars; };
  // From the cases: 1–24 gives 1 bar, 25–49 gives 2, 50–74 gives 3, 75–100 gives 4, and values at
  // or below 0 or above 100 give 0.
  const Case cases[] = {{1, -100, 0}, {1, 0, 0}, {1, 1, 1},  {1, 24, 1}, {1, 25, 2},
                        {2, 49, 2},   {2, 50, 3}, {1, 74, 3}, {1, 75, 4}, {1, 100, 4}, {1, 101, 0}};
  for (const Case& c : cases) EXPECT_EQ(apiGetSignalLevel(c.network, c.signal), c.bars) << c.signal;
}

}  // namespace
