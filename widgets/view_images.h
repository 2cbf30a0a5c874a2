#pragma once
// The pictures of the monitor's views: the status images of the test list (0-12 by status, 13 a folder
// row), the method pictures (TestImageList, 16 x 16), the agents' state pictures and the fifteen tray
// images, all drawn here.
#include <QIcon>
#include <QPixmap>
#include <vector>

namespace nv::ui {

constexpr int kFolderRowImage = 13;
constexpr int kMethodPictureCount = 38;
constexpr int kFolderImageIndex = kMethodPictureCount;
constexpr int kTrayImageCount = 15;

// Picture index in TestImageList of method id 0..37: each method its own picture, at its id; folders use
// kFolderImageIndex.
int MethodImageIndex(int methodId);
// 39 pictures: the methods' 0..37 and the folder's 38.
const std::vector<QIcon>& TestImageList();
// Status 0..12, or kFolderRowImage.
const QIcon& StatusImage(int index);
// The pictures of the five information states of a remote agent (0 not tested, 1 checking, 2 operable,
// 3 no answer, 4 bad answer); another number shows state 0's.
QIcon AgentStateImage(int state);
// Image1 .. Image15 (1-based), the tray pictures: 1-5 red, 6-10 blue, 11-15 yellow.
const QPixmap& TrayImage(int number);

}  // namespace nv::ui
