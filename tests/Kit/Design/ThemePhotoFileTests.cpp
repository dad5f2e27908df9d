#include <gtest/gtest.h>

#include "VelmoranKit/Design/ThemePhotoFile.hpp"

namespace velmoran {
namespace {

TEST(ThemePhotoFile, OnlyThePhotoMakersOwnNames) {
    const std::filesystem::path folder = "/home/u/Themes";
    EXPECT_EQ(ThemePhotoFile::url("photo-1700000000000.jpg", folder), folder / "photo-1700000000000.jpg");
    EXPECT_EQ(ThemePhotoFile::url("photo-source-17.jpg", folder), folder / "photo-source-17.jpg");
    EXPECT_EQ(ThemePhotoFile::url("photo-1.jpg", std::nullopt), std::nullopt);
    for (const char* bad : {"../x", "photo-../../x.jpg", "photo-a/b.jpg", "", "photo-.jpg", "x.jpg", "photo-1.png",
                            "/etc/photo-1.jpg", ".."}) {
        EXPECT_EQ(ThemePhotoFile::url(bad, folder), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace velmoran
