#pragma once
// The picture of the splash and the wizard: a monitor screen with a response chart, drawn rather than
// loaded so the program needs no picture files beside it.
class QPainter;
class QRect;

namespace nv::setup {

void PaintSetupPicture(QPainter& painter, const QRect& area);

}  // namespace nv::setup
