// Local cameras in Camera.db: a real file, reopened as a restart would.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "store/CameraDB.h"
#include "store/StoreTestSupport.h"

namespace {

class LocalCamerasTest : public ::testing::Test {
protected:
    std::string dbFile() const { return folder.file("Camera.db"); }
    static LocalCameraRecord Camera(const std::string& uid, const std::string& account) {
        return LocalCameraRecord{uid, "Porch " + uid, "pa'ss@1", account, "rtsp://10.0.0.5:554/main",
                                 "rtsp://10.0.0.5:554/sub", "admin", ""};
    }

    TempFolder folder;
    std::unique_ptr<CCameraDB> db = std::make_unique<CCameraDB>(dbFile());
};

TEST_F(LocalCamerasTest, SurviveTheCloudListAndARestartForTheirAccountOnly) {
    ASSERT_TRUE(db->SaveDeviceInfo("CLOUD-1", "Cloud", "pw", "52063714", "ann@x", 91, 0, 0));
    ASSERT_TRUE(db->SaveLocalCamera(Camera("lan-1", "ann@x")));
    ASSERT_TRUE(db->SaveLocalCamera(Camera("lan-2", "bob@x")));
    // What a sign-in and a list refresh do to the cloud's cameras.
    ASSERT_TRUE(db->ClearDeviceInfo());
    db.reset();
    db = std::make_unique<CCameraDB>(dbFile());

    const auto ann = db->LoadLocalCameras("ann@x");
    ASSERT_EQ(ann.size(), 1u);
    const LocalCameraRecord expected = Camera("lan-1", "ann@x");
    EXPECT_EQ(ann[0].uid, expected.uid);
    EXPECT_EQ(ann[0].name, expected.name);
    EXPECT_EQ(ann[0].password, expected.password);
    EXPECT_EQ(ann[0].mainUrl, expected.mainUrl);
    EXPECT_EQ(ann[0].secondUrl, expected.secondUrl);
    EXPECT_EQ(ann[0].user, expected.user);
    EXPECT_EQ(db->LoadLocalCameras("bob@x").size(), 1u);
    EXPECT_TRUE(db->LoadLocalCameras("carol@x").empty());
    EXPECT_EQ(ReadOne(dbFile(), "SELECT COUNT(*) FROM deviceInfo WHERE uid='CLOUD-1'"), "0");
    // Kept as the cloud cameras' passwords are: never as plain text.
    EXPECT_EQ(ReadOne(dbFile(), "SELECT COUNT(*) FROM deviceInfo WHERE pwdNew LIKE '%pa''ss%'"), "0");
    EXPECT_EQ(ReadOne(dbFile(), "SELECT isLocal FROM deviceInfo WHERE uid='lan-1'"), "1");
}

TEST_F(LocalCamerasTest, EditUpdatesInPlaceAndRemoveTakesBothRows) {
    EXPECT_TRUE(db->LoadLocalCameras("ann@x").empty());  // no table yet: no error either
    ASSERT_TRUE(db->SaveLocalCamera(Camera("lan-1", "ann@x")));
    LocalCameraRecord edited = Camera("lan-1", "ann@x");
    edited.name = "Garden";
    edited.secondUrl.clear();
    ASSERT_TRUE(db->SaveLocalCamera(edited));
    const auto cameras = db->LoadLocalCameras("ann@x");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].name, "Garden");
    EXPECT_EQ(cameras[0].secondUrl, "");

    ASSERT_TRUE(db->DeleteLocalCamera("lan-1"));
    EXPECT_TRUE(db->LoadLocalCameras("ann@x").empty());
    EXPECT_EQ(ReadOne(dbFile(), "SELECT COUNT(*) FROM deviceInfo"), "0");
    EXPECT_EQ(ReadOne(dbFile(), "SELECT COUNT(*) FROM localCameraUrl"), "0");
}

// A camera saved by a version without ONVIF cameras: its table has no
// deviceUrl.  It reads as a plain RTSP camera before and after the next save
// adds the column, and an ONVIF camera's address survives a restart.
TEST_F(LocalCamerasTest, TableFromBeforeOnvifCamerasKeepsItsRowsAndGainsTheDeviceAddress) {
    ASSERT_TRUE(db->SaveDeviceInfo("CLOUD-1", "Cloud", "pw", "52063714", "ann@x", 91, 0, 0));
    db.reset();
    ExecuteSql(dbFile(),
               "CREATE TABLE localCameraUrl(uid TEXT PRIMARY KEY NOT NULL, mainUrl TEXT NOT NULL,"
               " secondUrl TEXT NOT NULL DEFAULT '', user TEXT NOT NULL DEFAULT '');"
               "INSERT INTO deviceInfo(uid,name,pwdNew,pwdOld,userName,type,isShare,isLocal)"
               " VALUES('lan-old','Old','','','ann@x',0,0,1);"
               "INSERT INTO localCameraUrl VALUES('lan-old','rtsp://10.0.0.9/main','','admin');");
    db = std::make_unique<CCameraDB>(dbFile());
    auto cameras = db->LoadLocalCameras("ann@x");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].mainUrl, "rtsp://10.0.0.9/main");
    EXPECT_EQ(cameras[0].deviceUrl, "");

    LocalCameraRecord onvif = Camera("lan-new", "ann@x");
    onvif.deviceUrl = "http://10.0.0.5:8080/onvif/device_service";
    ASSERT_TRUE(db->SaveLocalCamera(onvif));
    db.reset();
    db = std::make_unique<CCameraDB>(dbFile());
    cameras = db->LoadLocalCameras("ann@x");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].uid, "lan-old");
    EXPECT_EQ(cameras[0].deviceUrl, "");
    EXPECT_EQ(cameras[1].deviceUrl, onvif.deviceUrl);
}

}  // namespace
